/*
 * Turns a computed table into text outputs. `exportArray` builds a grid of strings, either row per
 * taxon or transposed to row per column, and formats numbers through `formatNumber`.
 * `exportString` joins that grid into separated text, quoting fields with `csvField`.
 * `templateVariables` turns the same grid into HTML-escaped headers, data, the measure's name and
 * a comment for a page template. Rows are written in `tableData` order, not in the window's sorted
 * order.
 */
#include "reports/ActivityReportOutputs.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

namespace tessivar::ActivityReportOutputs {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ActivityReport", text);
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString field(const ActivityReportRow &row, const QString &identifier, bool decimalComma)
{
    const QVariant value = row.values.value(identifier);
    // Missing and null values give an empty field. The description row always gives its values as
    // plain text, even when they are numeric.
    if (!value.isValid() || value.isNull())
        return {};
    if (row.sortCol == ActivityReportTable::DescriptionSortKey || !isNumber(value))
        return value.toString();
    return formatNumber(value.toDouble(), decimalComma);
}


} // namespace

QString formatNumber(double value, bool decimalComma)
{
    // NaN and infinities take fixed spellings, because `to_chars` in fixed notation would not give
    // them in the same form.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN")
                                 : (value > 0 ? QStringLiteral("+∞") : QStringLiteral("-∞"));
    // Correctly rounded from the binary value, an exact tie to even, in every locale.
    char buffer[400];
    // The 400-byte buffer fits the widest double in fixed notation (about 309 integer digits) plus
    // the sign, point and two decimals.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (ec != std::errc())
        return QString::number(value);
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // Fixed notation with precision 2 always contains a point, so stripping stops at it. For
    // example, "100.00" becomes "100." and then "100", and "2.50" becomes "2.5".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Small negatives such as -0.001 round to "-0.00", which strips to "-0", so the sign is
    // dropped.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    if (decimalComma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QList<QStringList> exportArray(const ActivityReportTable &table,
                               const ActivityReportTextOptions &options)
{
    QList<QStringList> lines;
    // Transposed, the first line is a single space followed by every taxon label, and each report
    // column becomes one line headed by its header.
    if (options.transpose) {
        QStringList first{QStringLiteral(" ")};
        for (const ActivityReportRow &row : table.tableData)
            first.append(row.taxonCol);
        lines.append(first);
        for (const ActivityReportColumn &column : table.columns) {
            QStringList line{column.header};
            for (const ActivityReportRow &row : table.tableData)
                line.append(field(row, column.identifier, options.decimalComma));
            lines.append(line);
        }
        return lines;
    }
    QStringList first{tr("Taxon")};
    for (const ActivityReportColumn &column : table.columns)
        first.append(column.header);
    lines.append(first);
    for (const ActivityReportRow &row : table.tableData) {
        QStringList line{row.taxonCol};
        for (const ActivityReportColumn &column : table.columns)
            line.append(field(row, column.identifier, options.decimalComma));
        lines.append(line);
    }
    return lines;
}

QString csvField(const QString &text, const QString &separator)
{
    // An empty separator never forces quotes. Any quote, CR or LF does. For example, `a"b` becomes
    // `"a""b"`.
    const bool needsQuotes = (!separator.isEmpty() && text.contains(separator))
                             || text.contains(QLatin1Char('"'))
                             || text.contains(QLatin1Char('\n'))
                             || text.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString exportString(const ActivityReportTable &table, const ActivityReportTextOptions &options,
                     const QString &separator)
{
    QStringList lines;
    for (const QStringList &fields : exportArray(table, options)) {
        QString line;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // In transposed output the separator goes only between fields. Otherwise it follows
            // every field, so each untransposed line ends with one.
            if (i > 0 && options.transpose)
                line += separator;
            line += csvField(fields.at(i), separator);
            if (!options.transpose)
                line += separator;
        }
        lines.append(line);
    }
    // Lines are joined with LF only, with no newline after the last line.
    return lines.join(QLatin1Char('\n'));
}

// Takes the measure as a plain number. Numbers not listed, such as 3 and 7, get the untranslated
// word "activity".
QString actType(int measure)
{
    switch (measure) {
    case 0:
        return tr("seconds");
    case 1:
        return tr("seconds per hour (night)");
    case 2:
        return tr("seconds per hour (sample time)");
    case 4:
        return tr("sequences");
    case 5:
        return tr("sequences per hour (night)");
    case 6:
        return tr("sequences per hour (sample time)");
    case 8:
        return tr("5 second classes");
    case 9:
        return tr("minutes with activity");
    default:
        // The same word in every language.
        return QStringLiteral("activity");
    }
}

QString htmlEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        // Only these five characters are replaced; every other character is copied unchanged.
        switch (c.unicode()) {
        case '&':
            escaped += QStringLiteral("&amp;");
            break;
        case '<':
            escaped += QStringLiteral("&lt;");
            break;
        case '>':
            escaped += QStringLiteral("&gt;");
            break;
        case '"':
            escaped += QStringLiteral("&quot;");
            break;
        case '\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QVariantMap templateVariables(const ActivityReportTable &table,
                              const ActivityReportTextOptions &options, int measure,
                              const QString &comment)
{
    const QList<QStringList> rows = exportArray(table, options);
    const auto escapedLine = [](const QStringList &line) {
        QStringList escaped;
        escaped.reserve(line.size());
        for (const QString &text : line)
            escaped.append(htmlEscaped(text));
        return escaped;
    };
    QVariantList data;
    // The first grid line becomes "headers" and the rest become "data". Both are escaped cell by
    // cell, and an empty grid gives empty headers.
    for (qsizetype i = 1; i < rows.size(); ++i)
        data.append(escapedLine(rows.at(i)));
    QVariantMap variables;
    variables.insert(QStringLiteral("headers"),
                     rows.isEmpty() ? QStringList() : escapedLine(rows.first()));
    variables.insert(QStringLiteral("data"), data);
    variables.insert(QStringLiteral("actType"), htmlEscaped(actType(measure)));
    // A null comment becomes an empty but non-null string, so the template always receives a
    // string value.
    variables.insert(QStringLiteral("comment"),
                     comment.isNull() ? QString(QLatin1String("")) : htmlEscaped(comment));
    return variables;
}

} // namespace tessivar::ActivityReportOutputs
