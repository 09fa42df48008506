/*
 * Splits a text into rows and fields once, storing each field as a span into the kept text, and
 * reads date and value columns from those fields on demand. split builds m_fields, which holds one
 * span per field, and m_rowStarts, which holds each row's first field index plus a closing entry,
 * so a row's fields are the range between two consecutive starts. columns parses a whole reading
 * into times and numbers and caches the results under a mutex, so several threads can share one
 * table.
 */
#include "analyses/environment/EnvironmentTable.h"

#include "analyses/environment/DateReader.h"

#include <charconv>

namespace tessivar {
namespace {

// Readings kept per table: the window switches between a few choices and back.
constexpr size_t CachedReadings = 4;

} // namespace

QString EnvironmentTable::lineSeparator(LineEnding ending)
{
    // Any value the switch does not return for, LineFeed included, falls through to "\n".
    switch (ending) {
    case LineEnding::CarriageReturnLineFeed: return QStringLiteral("\r\n");
    case LineEnding::CarriageReturn: return QStringLiteral("\r");
    case LineEnding::LineFeed: break;
    }
    return QStringLiteral("\n");
}

std::shared_ptr<const EnvironmentTable> EnvironmentTable::split(QString text, LineEnding ending,
                                                                QChar fieldSeparator)
{
    // The table owns m_text, so the spans and the QStringViews built from them stay valid as long
    // as the shared table lives.
    auto table = std::shared_ptr<EnvironmentTable>(new EnvironmentTable);
    table->m_text = std::move(text);
    const QString lineSep = lineSeparator(ending);
    const QStringView all(table->m_text);
    const qsizetype size = all.size();
    // The reserves are size estimates that only spare reallocations; the vectors still grow past
    // them.
    table->m_rowStarts.reserve(size_t(size / 32 + 2));
    table->m_fields.reserve(size_t(size / 8 + 2));
    qsizetype lineStart = 0;
    while (true) {
        // E.g. "a;b\nc" with '\n' and ';' gives m_rowStarts [0, 2, 3] and fields (0,1), (2,1),
        // (4,1); an empty text gives one row with one empty field.
        qsizetype lineEnd = all.indexOf(lineSep, lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = size;
        table->m_rowStarts.push_back(qsizetype(table->m_fields.size()));
        qsizetype fieldStart = lineStart;
        for (qsizetype i = lineStart; i < lineEnd; ++i) {
            if (all[i] == fieldSeparator) {
                table->m_fields.push_back({fieldStart, i - fieldStart});
                fieldStart = i + 1;
            }
        }
        table->m_fields.push_back({fieldStart, lineEnd - fieldStart});
        if (last)
            break;
        // A trailing separator leaves an empty last row, which still gets one empty field.
        lineStart = lineEnd + lineSep.size();
    }
    // This closing entry lets fieldCount take every row's size as a difference, the last row
    // included.
    table->m_rowStarts.push_back(qsizetype(table->m_fields.size()));
    return table;
}

qsizetype EnvironmentTable::fieldCount(qsizetype row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_rowStarts[size_t(row) + 1] - m_rowStarts[size_t(row)];
}

QStringView EnvironmentTable::field(qsizetype row, qsizetype column) const
{
    if (!hasField(row, column))
        return {};
    const Span span = m_fields[size_t(m_rowStarts[size_t(row)] + column)];
    return QStringView(m_text).mid(span.start, span.length);
}

QStringList EnvironmentTable::row(qsizetype row) const
{
    QStringList fields;
    const qsizetype n = fieldCount(row);
    fields.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        fields.append(field(row, c).toString());
    return fields;
}

QString EnvironmentTable::dateText(qsizetype row, int dateColumn, bool timeInExtraColumn) const
{
    QString text = field(row, dateColumn).toString();
    if (timeInExtraColumn) {
        text += QLatin1Char(' ');
        text += field(row, dateColumn + 1);
    }
    return text;
}

std::optional<float> EnvironmentTable::readNumber(QStringView text, QChar decimalSeparator)
{
    char buffer[64];
    size_t n = 0;
    bool digit = false;
    bool separator = false;
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    qsizetype end = text.size();
    while (end > i && text[end - 1].isSpace())
        --end;
    if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        // from_chars refuses a leading '+', so '+' is dropped and only '-' is copied into the
        // buffer.
        if (text[i] == QLatin1Char('-'))
            buffer[n++] = '-';
        ++i;
    }
    for (; i < end; ++i) {
        const QChar c = text[i];
        // One slot is kept spare, so overlong input fails instead of overrunning the 64-byte
        // buffer.
        if (n + 1 >= sizeof buffer)
            return std::nullopt;
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            buffer[n++] = char(c.unicode());
            digit = true;
        } else if (c == decimalSeparator && !separator) {
            buffer[n++] = '.';
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    float value = 0;
    // from_chars is locale-independent and also fails on values out of float range; the whole
    // buffer must be consumed.
    const auto result = std::from_chars(buffer, buffer + n, value);
    if (result.ec != std::errc() || result.ptr != buffer + n)
        return std::nullopt;
    return value;
}

std::shared_ptr<const TableColumns> EnvironmentTable::columns(const TableReading &reading) const
{
    // The lock is held through the whole parse, so a second caller asking for the same reading
    // waits and then gets the cached result.
    std::lock_guard lock(m_cacheMutex);
    for (const auto &[cachedReading, cached] : m_cache)
        if (cachedReading == reading)
            return cached;

    auto columns = std::make_shared<TableColumns>();
    const qsizetype rows = rowCount();
    // Every row gets an entry, with NoTime and a hasValue of 0 where nothing reads, so indices
    // match table rows.
    columns->msecs.assign(size_t(rows), TableColumns::NoTime);
    columns->values.assign(size_t(rows), 0.0f);
    columns->hasValue.assign(size_t(rows), 0);
    // The pattern gets "ZZZ" appended and each date text gets the zone appended, so every date is
    // read in the chosen zone.
    const DateReader reader(reading.datePattern + QStringLiteral("ZZZ"));
    QString dateText;
    for (qsizetype r = 0; r < rows; ++r) {
        if (reading.dateColumn >= 0 && hasField(r, reading.dateColumn)) {
            dateText.clear();
            dateText += field(r, reading.dateColumn);
            if (reading.timeInExtraColumn) {
                dateText += QLatin1Char(' ');
                dateText += field(r, reading.dateColumn + 1);
            }
            dateText += reading.zone;
            if (const auto msecs = reader.read(dateText))
                columns->msecs[size_t(r)] = *msecs;
        }
        if (reading.valueColumn >= 0 && hasField(r, reading.valueColumn)) {
            if (const auto value = readNumber(field(r, reading.valueColumn),
                                              reading.decimalSeparator)) {
                columns->values[size_t(r)] = *value;
                columns->hasValue[size_t(r)] = 1;
            }
        }
    }
    // Eviction is by insertion order, since a cache hit does not move its entry; callers keep
    // their shared pointers after eviction.
    if (m_cache.size() >= CachedReadings)
        m_cache.erase(m_cache.begin());
    m_cache.emplace_back(reading, columns);
    return columns;
}

} // namespace tessivar
