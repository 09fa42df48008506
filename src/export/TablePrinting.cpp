/*
 * Holds the Print command's decisions as free functions. jobFor turns the focused list and the
 * preset into fields and record ids, and rowsFor runs the export engine on that job.
 * setUpDocumentTable fixes the printed look. printableSize, layOut and printToPdf handle page
 * geometry in points, and printToPdf lays a pager out before writing it.
 */
#include "export/TablePrinting.h"

#include "export/EVData2CSVExport.h"
#include "export/ExportFieldLists.h"
#include "export/MSTablePrint.h"
#include "export/TablePrintPager.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace tessivar::TablePrinting {

namespace {

constexpr double DocumentFontSize = 8.0;

} // namespace

QStringList presetFields(const QVariant &cpPreset)
{
    // A value that is not a map, lacks "fields" or holds no list gives an empty token list, and so
    // no preset fields.
    const QVariantList tokens = cpPreset.toMap().value(QStringLiteral("fields")).toList();
    return ExportFieldLists::keyPaths(tokens);
}

Job jobFor(const Source &source)
{
    Job job;
    if (source.focus == FocusedList::None)
        return job;
    job.fields = presetFields(source.cpPreset);
    // A preset with fields decides rows per recording from those fields alone, whichever list has
    // the focus. Only without a preset does the focused list choose.
    if (!job.fields.isEmpty()) {
        job.withRecordings = EVData2CSVExport::wantsRecordings(job.fields);
    } else {
        job.withRecordings = source.focus == FocusedList::Recordings;
        job.fields = EVData2CSVExport::defaultFields(job.withRecordings);
    }
    job.records = job.withRecordings ? source.recordings : source.selectedSessions;
    return job;
}

QList<QStringList> rowsFor(ObjectContext &context, const Job &job, const ExportOptions &options)
{
    // An empty job answers no rows without building an engine.
    if (job.fields.isEmpty())
        return {};
    EVData2CSVExport engine(context, options);
    engine.setWithRecordings(job.withRecordings);
    engine.setRecordIds(job.records);
    return engine.exportArrayFromFields(job.fields);
}

void setUpDocumentTable(MSTablePrint &table)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(DocumentFontSize);
    QTextCharFormat rows;
    rows.setFont(font);
    table.setRowTextStyle(rows);
    table.setAlternateRows(true);
    // The header style keeps the constructor's bold system font, so the header stays at system
    // size while the rows become 8 points.
    table.setAlternateRowColor(QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3));
    table.setAlternateRowTextStyle(rows);
}

QSizeF printableSize(const QPageLayout &layout, double scale)
{
    // Example: A4 is about 595 × 842 points; with 36-point margins all round this gives about 523
    // × 770, and twice that with scale 2.
    const QSizeF paper = layout.fullRectPoints().size();
    const QMarginsF margins = layout.marginsPoints();
    return QSizeF((paper.width() - margins.left() - margins.right()) * scale,
                  (paper.height() - margins.top() - margins.bottom()) * scale);
}

double layOut(QTextDocument &document, const QSizeF &size)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // Measuring on the 72-dpi device makes the document's units points.
    if (layout->paintDevice() != pointPaintDevice())
        layout->setPaintDevice(pointPaintDevice());
    // With no document margin, the page size is the text area itself.
    document.setDocumentMargin(0);
    document.setPageSize(size);
    // Asking for the size completes the layout of the whole text.
    return layout->documentSize().height();
}

Status printToPdf(TablePrintPager &pager, const QPageLayout &layout, const QString &path)
{
    pager.layOut(printableSize(layout));
    {
        QPdfWriter writer(path);
        writer.setPageLayout(layout);
        // At 300 dpi, print scales its painter by 300/72.
        writer.setResolution(300);
        writer.setCreator(QCoreApplication::applicationName());
        pager.print(writer);
    }
    // Neither the pager nor the writer reports failure, so a missing or empty file is taken as the
    // failure.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return Error(QCoreApplication::translate("TablePrinting", "“%1” could not be written.")
                         .arg(QDir::toNativeSeparators(path)));
    return {};
}

} // namespace tessivar::TablePrinting
