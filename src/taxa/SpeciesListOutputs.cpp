/*
 * Turns a finished SpeciesListTable into output. rowForm lays the table out as a grid of strings,
 * and exportString and templateVariables both read from that one grid. exportString produces
 * delimited lines, while templateVariables produces the HTML template's values, with image tags in
 * place of numbers when probabilities are on. writeReport renders those values through
 * ReportFolder and copies the image files beside the page.
 */
#include "taxa/SpeciesListOutputs.h"

#include "reports/ActivityReportOutputs.h"
#include "reports/ReportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessivar::SpeciesListOutputs {

namespace {

// A decimal comma is turned into a point before parsing, so "0,59" reads as 0.59. Text that does
// not parse reads as 0, which imageTag shows as absent.
double readNumber(const QString &text, bool decimalComma)
{
    QString plain = text;
    if (decimalComma)
        plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float value = plain.toFloat(&ok);
    return ok ? double(value) : 0.0;
}

} // namespace

QStringList imageFiles()
{
    // These names match the src attributes that imageTag writes, so the copied files are the ones
    // the page refers to.
    return {QStringLiteral("SpeciesList_No.png"), QStringLiteral("SpeciesList_Yes.png"),
            QStringLiteral("SpeciesList_Maybe.png"), QStringLiteral("SpeciesList_Improb.png")};
}

QString cellText(const SpeciesListElement &element, const QString &column,
                 const SpeciesListTextOptions &options)
{
    const bool present = element.isPresent(column);
    if (!options.includeProbs)
        return present ? QStringLiteral("1") : QStringLiteral("0");
    const float p = element.probability(column);
    // A present cell below 0.2 (the -1 or 0 of a presence without a positive probability) is
    // written as "1", so it reads as present rather than as a low probability. A value such as
    // 0.59 is formatted as usual.
    if (double(p) < 0.2 && present)
        return QStringLiteral("1");
    return ActivityReportOutputs::formatNumber(double(p), options.decimalComma);
}

QList<QStringList> rowForm(const SpeciesListTable &table, const SpeciesListTextOptions &options)
{
    const std::vector<const SpeciesListElement *> rows = table.rowOrder();
    QList<QStringList> lines;
    // The corner field is a single space, so the header line has one more field than there are
    // rows.
    QStringList header{QStringLiteral(" ")};
    for (const SpeciesListElement *row : rows)
        header << row->name;
    lines << header;
    for (const SpeciesListColumn &column : table.columns()) {
        QStringList line{column.key};
        for (const SpeciesListElement *row : rows)
            line << cellText(*row, column.key, options);
        lines << line;
    }
    // With transpose on, the grid keeps one line per column. Otherwise it is turned so each row
    // name starts a line. The turn needs every line to have header.size() fields, which holds
    // because each column line has one cell per row.
    if (options.transpose)
        return lines;
    QList<QStringList> turned;
    for (qsizetype i = 0; i < header.size(); ++i) {
        QStringList line;
        for (const QStringList &input : std::as_const(lines))
            line << input.at(i);
        turned << line;
    }
    return turned;
}

QString exportString(const SpeciesListTable &table, const SpeciesListTextOptions &options)
{
    QString text;
    // Each field is quoted as needed for the chosen separator before joining, and every line, the
    // last one too, ends with the line separator.
    for (const QStringList &fields : rowForm(table, options)) {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << ActivityReportOutputs::csvField(field, options.columnSeparator);
        text += quoted.join(options.columnSeparator) + options.lineSeparator;
    }
    return text;
}

QString imageTag(double value)
{
    // A cell written as "1" by cellText parses to 1 and gets the present image; 0.59 gets the
    // improbable one and 0.7 the maybe one.
    if (value < 0.2)
        return QStringLiteral(
            "<img src=\"SpeciesList_No.png\" width=\"16\" height=\"16\" alt=\"absent\" />");
    if (value < 0.6)
        return QStringLiteral("<img src=\"SpeciesList_Improb.png\" width=\"16\" height=\"16\" "
                              "alt=\"Improbable\" />");
    if (value < 0.8)
        return QStringLiteral(
            "<img src=\"SpeciesList_Maybe.png\" width=\"16\" height=\"16\" alt=\"maybe\" />");
    return QStringLiteral(
        "<img src=\"SpeciesList_Yes.png\" width=\"16\" height=\"16\" alt=\"present\" />");
}

QVariantMap templateVariables(const SpeciesListTable &table,
                              const SpeciesListTextOptions &options, const QString &comment)
{
    const QList<QStringList> rows = rowForm(table, options);
    QVariantList data;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList &fields = rows.at(i);
        QStringList line;
        for (qsizetype f = 0; f < fields.size(); ++f) {
            // The first field of each line is a name or key and stays text; without probabilities
            // the "1" and "0" cells stay text too.
            if (f == 0 || !options.includeProbs)
                line << ActivityReportOutputs::htmlEscaped(fields.at(f));
            else
                line << imageTag(readNumber(fields.at(f), options.decimalComma));
        }
        data.append(line);
    }
    QStringList headers;
    for (const QString &field : rows.first())
        headers << ActivityReportOutputs::htmlEscaped(field);
    QVariantMap variables;
    variables.insert(QStringLiteral("headers"), headers);
    variables.insert(QStringLiteral("data"), data);
    variables.insert(QStringLiteral("comment"), ActivityReportOutputs::htmlEscaped(comment));
    return variables;
}

Result<QString> writeReport(const SpeciesListTable &table,
                            const SpeciesListTextOptions &options, const QString &comment,
                            const ReportSources &sources)
{
    LoggingTemplateDelegate delegate;
    auto html = ReportFolder::render(sources.templatePath,
                                     templateVariables(table, options, comment), &delegate);
    // A failed render returns here, before any folder or file is written.
    if (!html)
        return html.error();
    auto written = ReportFolder::writeReport(sources.temporaryRoot, QStringLiteral("SpeciesList"),
                                             QStringLiteral("SpeciesList.html"), *html);
    if (!written)
        return written.error();
    if (options.includeProbs) {
        // A missing image leaves its cells without a picture; the report stands.
        const QString folder = QFileInfo(*written).absolutePath();
        for (const QString &image : imageFiles())
            QFile::copy(QDir(sources.imageFolder).filePath(image), QDir(folder).filePath(image));
    }
    return written;
}

} // namespace tessivar::SpeciesListOutputs
