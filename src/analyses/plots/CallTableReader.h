#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace tessivar {

// Reads the call-measurement tables written beside the recordings: Mac OS Roman text, one
// call per line, fields at tabs, numbers with the writer's decimal separator. Only the
// columns asked for are looked at, so reading two of 109 columns costs little more than
// finding the line breaks. Used by the call plots; stateless, any thread.
namespace CallTableReader {

// The table's column names in order ("Datei", "Art", ... "X148"), split from the writer's
// own header line so that the two never disagree.
const QStringList &columnNames();
// The position of `name` among columnNames(); -1 when it is none of them.
int columnIndex(const QString &name);

// The number a field begins with: blanks skipped, then the longest prefix that reads as a
// decimal number (sign, digits, a point or comma as decimal separator, exponent); 0 when
// the field does not begin with a number ("Datei", a species name, an empty field).
float leadingNumber(QStringView field);

// The decoded text of the table at `path`; the error names the file and what went wrong.
Result<QString> readText(const QString &path);
// The table's bytes as stored (Mac OS Roman); the error names the file.
Result<QByteArray> readBytes(const QString &path);

// Hands `line` the values of `columns` (in that order) of every line that has a field at
// each of them; shorter lines (a line cut short, an empty line) are passed over. Lines
// break at any line or paragraph separator, so CRLF tables read like LF ones; with
// `skipHeader` the first line is left out. The values stay valid during the call only.
void scan(QStringView text, const QList<int> &columns, bool skipHeader,
          const std::function<void(const float *values)> &line);
// The same over the stored bytes. Mac OS Roman keeps tabs, line breaks, digits, signs and
// separators at their ASCII codes and has no other line break, so scanning the bytes finds
// exactly what scanning the decoded text finds, without decoding a whole survey.
void scan(QByteArrayView table, const QList<int> &columns, bool skipHeader,
          const std::function<void(const float *values)> &line);

// readText() and scan() in one: the values of every complete line, one list per line.
Result<QList<QList<float>>> readColumns(const QString &path, const QList<int> &columns,
                                        bool skipHeader = false);

} // namespace CallTableReader
} // namespace tessivar
