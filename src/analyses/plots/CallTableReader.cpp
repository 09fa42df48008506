#include "analyses/plots/CallTableReader.h"

#include "base/TextCodec.h"
#include "sound/EVCSVExporter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace tessivar::CallTableReader {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CallTableReader", text);
}

bool isLineBreak(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x85 || u == 0x2028
           || u == 0x2029;
}

// True for almost every character, and never for a line break: a quick test before
// isLineBreak().
bool surelyNoBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u > u'\r' && u != 0x85 && u < 0x2028;
}

char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

bool isLineBreak(QChar c)
{
    return isLineBreak(c.unicode());
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isNumberChar(char16_t u)
{
    return (u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u'e' || u == u'E'
           || u == u'+' || u == u'-';
}

// The number a field begins with, for fields of QChar (decoded text) or of bytes.
template <typename Char>
float leadingNumberOf(const Char *field, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && isBlank(field[i]))
        ++i;
    // An ASCII copy of the candidate characters, commas as points; the longest number is
    // then found by from_chars, which never depends on the C locale.
    char buffer[64];
    int n = 0;
    if (i < size && (unit(field[i]) == u'+' || unit(field[i]) == u'-')) {
        if (unit(field[i]) == u'-')
            buffer[n++] = '-';
        ++i;
    }
    // A number begins with a digit or a decimal separator; this keeps words such as
    // "nan…" or "inf…" from reading as numbers.
    if (i >= size)
        return 0.0f;
    const char16_t lead = unit(field[i]);
    if (!((lead >= u'0' && lead <= u'9') || lead == u'.' || lead == u','))
        return 0.0f;
    for (; i < size && n < int(sizeof buffer) - 1; ++i) {
        const char16_t u = unit(field[i]);
        if (!isNumberChar(u))
            break;
        buffer[n++] = u == u',' ? '.' : char(u);
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    if (error == std::errc::result_out_of_range)
        return buffer[0] == '-' ? -std::numeric_limits<float>::max()
                                : std::numeric_limits<float>::max();
    if (error != std::errc() || end == buffer)
        return 0.0f;
    return value;
}

// Where the line from `pos` ends: the next line break, or `size`.
qsizetype lineEnd(const QChar *data, qsizetype pos, qsizetype size)
{
    qsizetype end = pos;
    while (end < size && (surelyNoBreak(data[end]) || !isLineBreak(data[end])))
        ++end;
    return end;
}

qsizetype lineEnd(const char *data, qsizetype pos, qsizetype size)
{
    // memchr runs through a line many bytes at a time; each later search only looks
    // before the earliest break found so far.
    qsizetype end = size;
    for (const char c : {'\n', '\r', '\v', '\f'}) {
        if (const void *found = std::memchr(data + pos, c, std::size_t(end - pos)))
            end = static_cast<const char *>(found) - data;
    }
    return end;
}

template <typename Char>
void scanLines(const Char *data, qsizetype size, const QList<int> &columns, bool skipHeader,
               const std::function<void(const float *values)> &line)
{
    if (columns.isEmpty())
        return;
    const int last = *std::max_element(columns.cbegin(), columns.cend());
    if (last < 0)
        return;
    std::vector<float> values(std::size_t(columns.size()), 0.0f);
    qsizetype pos = 0;
    bool first = true;
    while (pos <= size) {
        const qsizetype end = lineEnd(data, pos, size);
        if (!(first && skipHeader) && end > pos) {
            // Walk the fields up to the last wanted one; a column asked for twice feeds
            // both of its values.
            qsizetype fieldStart = pos;
            int field = 0;
            bool complete = false;
            while (true) {
                qsizetype fieldEnd = fieldStart;
                while (fieldEnd < end && unit(data[fieldEnd]) != u'\t')
                    ++fieldEnd;
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    if (columns[c] == field)
                        values[std::size_t(c)] =
                            leadingNumberOf(data + fieldStart, fieldEnd - fieldStart);
                }
                if (field == last) {
                    complete = true;
                    break;
                }
                if (fieldEnd >= end)
                    break;
                fieldStart = fieldEnd + 1;
                ++field;
            }
            if (complete)
                line(values.data());
        }
        first = false;
        pos = end + 1;
    }
}


} // namespace

const QStringList &columnNames()
{
    static const QStringList names = EVCSVExporter::headerLine().split(QLatin1Char('\t'));
    return names;
}

int columnIndex(const QString &name)
{
    return int(columnNames().indexOf(name));
}

float leadingNumber(QStringView field)
{
    return leadingNumberOf(field.data(), field.size());
}

Result<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The call table %1 could not be read: %2.")
                         .arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error(tr("The call table %1 could not be read: %2.")
                         .arg(path, file.errorString()));
    return bytes;
}

Result<QString> readText(const QString &path)
{
    const Result<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return bytes.error();
    return TextCodec::decode(*bytes, TextEncoding::MacRoman, path);
}

void scan(QStringView text, const QList<int> &columns, bool skipHeader,
          const std::function<void(const float *values)> &line)
{
    scanLines(text.data(), text.size(), columns, skipHeader, line);
}

void scan(QByteArrayView table, const QList<int> &columns, bool skipHeader,
          const std::function<void(const float *values)> &line)
{
    scanLines(table.data(), table.size(), columns, skipHeader, line);
}

Result<QList<QList<float>>> readColumns(const QString &path, const QList<int> &columns,
                                        bool skipHeader)
{
    const Result<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return bytes.error();
    QList<QList<float>> rows;
    scan(QByteArrayView(*bytes), columns, skipHeader, [&](const float *values) {
        rows.append(QList<float>(values, values + columns.size()));
    });
    return rows;
}

} // namespace tessivar::CallTableReader
