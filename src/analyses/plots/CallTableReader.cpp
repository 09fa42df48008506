#include "analyses/plots/CallTableReader.h"

#include "base/TextCodec.h"
#include "sound/EVCSVExporter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace tessivar::CallTableReader {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CallTableReader", text);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x85 || u == 0x2028
           || u == 0x2029;
}

bool isNumberChar(char16_t u)
{
    return (u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u'e' || u == u'E'
           || u == u'+' || u == u'-';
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
    qsizetype i = 0;
    while (i < field.size() && field[i].isSpace())
        ++i;
    // An ASCII copy of the candidate characters, commas as points; the longest number is
    // then found by from_chars, which never depends on the C locale.
    char buffer[64];
    int n = 0;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) {
        if (field[i] == u'-')
            buffer[n++] = '-';
        ++i;
    }
    // A number begins with a digit or a decimal separator; this keeps words such as
    // "nan…" or "inf…" from reading as numbers.
    if (i >= field.size() || !(field[i].isDigit() || field[i] == u'.' || field[i] == u','))
        return 0.0f;
    for (; i < field.size() && n < int(sizeof buffer) - 1; ++i) {
        const char16_t u = field[i].unicode();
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

Result<QString> readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The call table %1 could not be read: %2.")
                         .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error(tr("The call table %1 could not be read: %2.")
                         .arg(path, file.errorString()));
    return TextCodec::decode(bytes, TextEncoding::MacRoman, path);
}

void scan(QStringView text, const QList<int> &columns, bool skipHeader,
          const std::function<void(const float *values)> &line)
{
    if (columns.isEmpty())
        return;
    const int last = *std::max_element(columns.cbegin(), columns.cend());
    if (last < 0)
        return;
    // Which wanted value each field feeds; a column asked for twice feeds both.
    std::vector<float> values(std::size_t(columns.size()), 0.0f);
    const qsizetype size = text.size();
    const QChar *data = text.data();
    qsizetype pos = 0;
    bool first = true;
    while (pos <= size) {
        qsizetype end = pos;
        while (end < size && !isLineBreak(data[end]))
            ++end;
        if (!(first && skipHeader) && end > pos) {
            // Walk the fields up to the last wanted one.
            qsizetype fieldStart = pos;
            int field = 0;
            bool complete = false;
            while (true) {
                qsizetype fieldEnd = fieldStart;
                while (fieldEnd < end && data[fieldEnd] != u'\t')
                    ++fieldEnd;
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    if (columns[c] == field)
                        values[std::size_t(c)] =
                            leadingNumber(QStringView(data + fieldStart, fieldEnd - fieldStart));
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

Result<QList<QList<float>>> readColumns(const QString &path, const QList<int> &columns,
                                        bool skipHeader)
{
    const Result<QString> text = readText(path);
    if (!text)
        return text.error();
    QList<QList<float>> rows;
    scan(*text, columns, skipHeader, [&](const float *values) {
        rows.append(QList<float>(values, values + columns.size()));
    });
    return rows;
}

} // namespace tessivar::CallTableReader
