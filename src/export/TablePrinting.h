#pragma once

#include "base/Result.h"
#include "export/ExportOptions.h"
#include "store/ObjectId.h"

#include <QList>
#include <QPageLayout>
#include <QSizeF>
#include <QStringList>
#include <QVariant>

class QPagedPaintDevice;
class QTextDocument;

namespace tessivar {

class MSTablePrint;
class ObjectContext;
class TablePrintPager;

// The document's Print command as logic: which rows it prints (the copy-and-print preset or
// the default fields, for the list that has the keyboard focus), the table look it prints
// them with, and the page geometry of the text. GUI thread (text layout).
namespace TablePrinting {

enum class FocusedList { None, Sessions, Recordings };

// The field key paths of a "CPPreset" value ({"fields": [{"key", "value"}, ...]}); empty
// when there is no usable preset.
QStringList presetFields(const QVariant &cpPreset);

// What to print: the rows of the focused list with the preset's fields (rows per recording
// when one of them names a recording), or the default fields of that list; no rows when no
// list has the focus. `recordings` are the recordings an export covers.
struct Source {
    FocusedList focus = FocusedList::None;
    QVariant cpPreset;
    QList<ObjectId> selectedSessions;
    QList<ObjectId> recordings;
};
struct Job {
    QStringList fields;       // empty: nothing to print (a blank page)
    bool withRecordings = false;
    QList<ObjectId> records;
};
Job jobFor(const Source &source);
// The job's rows from the export engine; empty for an empty job.
QList<QStringList> rowsFor(ObjectContext &context, const Job &job, const ExportOptions &options);

// The look of the document print: 8-point rows, shaded every second row, bold header.
void setUpDocumentTable(MSTablePrint &table);

// (paper - margins) x scale, in points.
QSizeF printableSize(const QPageLayout &layout, double scale = 1.0);
// Lays `document` out for pages of `size` (points; its units are points from here on) and
// answers the height the text uses.
double layOut(QTextDocument &document, const QSizeF &size);
// Lays the table out for `layout` and writes its pages to a PDF file.
Status printToPdf(TablePrintPager &pager, const QPageLayout &layout, const QString &path);

} // namespace TablePrinting
} // namespace tessivar
