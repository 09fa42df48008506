#pragma once

#include "base/Result.h"
#include "taxa/TaxonTree.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

// The taxon tree printed as a table of abbreviation, common name, scientific name and
// group, in the order of TaxonTree::depthFirst with the first cell indented by level: an
// HTML page, an RTF document of our own writing, or that RTF under ".doc" (word
// processors open it as a Word document). Stateless; any thread.
namespace TaxonTable {

enum class Format { Html = 0, Rtf = 1, Word = 2 };

struct Row {
    int level = 1;
    QString abbrev;
    QString name;
    QString genus;
    QString species;
    QString group;
};

// The rows of the context's taxa (GUI thread: reads records).
Result<QList<Row>> rows(ObjectContext &context);

QString html(const QList<Row> &rows);
QByteArray rtf(const QList<Row> &rows);

// "html", "rtf" or "doc".
QString extension(Format format);
// The format an extension picks ("html", "rtf", "doc" in any case); none for others.
std::optional<Format> formatForFileName(const QString &fileName);
// `fileName` with its extension replaced by the format's.
QString fileNameForFormat(const QString &fileName, Format format);

// Writes the table in `format` to `path` whole or not at all; the error names the file
// and the reason.
Status write(const QString &path, Format format, const QList<Row> &rows);

} // namespace TaxonTable
} // namespace tessivar
