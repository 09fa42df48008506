#pragma once

#include "reports/ActivityReportTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tessivar {

// The two preferences the report's text forms follow, handed in by the caller.
struct ActivityReportTextOptions {
    bool transpose = true;      // "TransposeReport": one line per report column
    bool decimalComma = false;  // "CSVDecimalSeparator": "," instead of "."
};

// The row form, the text form and the template variables of an activity report table,
// which the CSV file, the clipboard, the printout and the HTML report are made from.
// Numbers carry at most two fraction digits (half to even), no grouping, and the decimal
// separator of the options; the description row's texts are taken as they are. Pure
// functions; any thread.
namespace ActivityReportOutputs {

// `value` with at most 2 fraction digits, trailing zeros dropped ("2.5", "3", "1234.57").
QString formatNumber(double value, bool decimalComma);

// Transposed: " " and every row's label, then per column its heading and its value in
// every row. Plain: "Taxon" and every heading, then per row its label and its value in
// every column. A missing value is an empty field.
QList<QStringList> exportArray(const ActivityReportTable &table,
                               const ActivityReportTextOptions &options);

// `text` as one delimited-text field: in double quotes with its quotes doubled when it holds
// `separator`, a double quote or a line break; otherwise as it is.
QString csvField(const QString &text, const QString &separator);
// The row form as text: fields joined by `separator`, lines by "\n", no line break after
// the last line. In the plain layout every field of a line is followed by the separator;
// in the transposed layout no line ends with one. A field that holds the separator, a
// double quote or a line break is put in double quotes with its quotes doubled, so that
// it stays one field; every other field is written as it is.
QString exportString(const ActivityReportTable &table, const ActivityReportTextOptions &options,
                     const QString &separator);

// The name of a measure number for the HTML report; "activity" for 11 to 15 and anything
// unknown.
QString actType(int measure);

// `text` safe to place in HTML text or a quoted attribute.
QString htmlEscaped(const QString &text);

// The four variables of the HTML report: "headers" (the first line of the row form),
// "data" (its other lines, each a list of texts), "actType" and "comment" (empty when
// none). Every text is HTML-escaped: the engine writes values as they are, and the report
// opens in a web view, where a label or a comment could otherwise carry markup or script.
QVariantMap templateVariables(const ActivityReportTable &table,
                              const ActivityReportTextOptions &options, int measure,
                              const QString &comment);

} // namespace ActivityReportOutputs
} // namespace tessivar
