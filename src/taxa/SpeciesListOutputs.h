#pragma once

#include "base/Result.h"
#include "taxa/SpeciesListTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tessivar {

// What the species list's texts follow: the window's option and the preferences, handed in.
struct SpeciesListTextOptions {
    bool includeProbs = true;
    bool transpose = true;        // "TransposeReport": one line per column
    bool decimalComma = false;    // "CSVDecimalSeparator"
    QString columnSeparator = QStringLiteral(";");
    QString lineSeparator = QStringLiteral("\n");
};

// The species list as delimited text (CSV file or clipboard) and as the HTML report, both
// from one row form of the table. Pure functions but writeReport(); any thread.
namespace SpeciesListOutputs {

// The four images of the cells, as the report folder holds them.
QStringList imageFiles();
// A cell's text: with probabilities "1" for a present row below 0.2, else the probability
// with at most two fraction digits; without, the presence "1" or "0".
QString cellText(const SpeciesListElement &element, const QString &column,
                 const SpeciesListTextOptions &options);
// " " and every row's name, then per column its key and its cells; turned (" " and the
// keys, then per row its name and cells) when `transpose` is off.
QList<QStringList> rowForm(const SpeciesListTable &table, const SpeciesListTextOptions &options);
// The row form as text: fields quoted where they hold the separator, a quote or a line
// break; each line ended by the line separator.
QString exportString(const SpeciesListTable &table, const SpeciesListTextOptions &options);
// The image tag of a cell's value.
QString imageTag(double value);
// "headers", "data" and "comment": texts HTML-escaped, with probabilities each cell the
// image tag of its value.
QVariantMap templateVariables(const SpeciesListTable &table,
                              const SpeciesListTextOptions &options, const QString &comment);

struct ReportSources {
    QString templatePath;  // the species-list template
    QString imageFolder;   // where the four images are
    QString temporaryRoot; // the reports' temporary root
};
// Renders the template and writes <root>/<id>/SpeciesList/SpeciesList.html, replacing the
// folder, with the four images beside it when probabilities are shown. Answers the file's
// path; a template that cannot be read is told by name and nothing is written.
Result<QString> writeReport(const SpeciesListTable &table,
                            const SpeciesListTextOptions &options, const QString &comment,
                            const ReportSources &sources);

} // namespace SpeciesListOutputs
} // namespace tessivar
