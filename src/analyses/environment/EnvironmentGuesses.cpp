/*
 * Heuristics the environment window uses to preset its choices for a loaded table. They detect the
 * line ending from raw text, build column titles from the header row, pick date and value columns
 * by keywords in those titles, and judge the date pattern by counting ':', '/' and '.' in the date
 * field of the file's fourth line. The decimal separator comes from the first five values after
 * the header. headerRow turns the user's 1-based starting line into a row index.
 */
#include "analyses/environment/EnvironmentGuesses.h"

#include <QCoreApplication>

namespace tessivar::EnvironmentGuesses {

QStringList datePatterns()
{
    // The order matters: guessDatePattern returns indices 0 to 3 into this list.
    return {QStringLiteral("MM/dd/yyyy HH:mm"), QStringLiteral("MM/dd/yyyy HH:mm:ss"),
            QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("dd.MM.yyyy HH:mm:ss")};
}

QString zoneTitle(int offsetSeconds)
{
    // Sign and magnitude are split so the hours and minutes are both padded; e.g. -12600 s gives
    // 210 minutes and "-0330", and 0 gives "+0000".
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QStringList zoneTitles()
{
    // Whole hours, and the half and three-quarter hours zones in use.
    static const int extra[] = {-570, -210, 210, 270, 330, 345, 390, 525, 570, 630, 765};
    QList<int> minutes;
    // The 27 whole-hour offsets from -12 to +14 go in first; the extras, which are in minutes, are
    // sorted in among them.
    for (int h = -12; h <= 14; ++h)
        minutes.append(h * 60);
    for (int m : extra)
        minutes.append(m);
    std::sort(minutes.begin(), minutes.end());
    QStringList titles;
    for (int m : minutes)
        titles.append(zoneTitle(m * 60));
    return titles;
}

EnvironmentTable::LineEnding lineEndingOf(QStringView text)
{
    // CRLF is tested first because a CRLF text also contains a bare '\r'; a text with no line
    // break at all counts as line feed.
    if (text.contains(u"\r\n"))
        return EnvironmentTable::LineEnding::CarriageReturnLineFeed;
    if (text.contains(u'\r'))
        return EnvironmentTable::LineEnding::CarriageReturn;
    return EnvironmentTable::LineEnding::LineFeed;
}

int countString(QStringView needle, QStringView text)
{
    // An empty needle is matched at every position and would never advance the search, so it
    // counts as 0.
    if (needle.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    while ((from = text.indexOf(needle, from, Qt::CaseInsensitive)) >= 0) {
        ++count;
        // Skipping past the whole match keeps matches from overlapping: "aa" in "aaa" counts once.
        from += needle.size();
    }
    return count;
}

Columns columnTitles(const EnvironmentTable &table, qsizetype headerRow)
{
    Columns columns;
    const qsizetype n = table.fieldCount(headerRow);
    for (qsizetype c = 0; c < n; ++c) {
        // The column limit is checked before a field is taken, so tooWide is set only when the
        // header has more than MaxColumns fields.
        if (columns.titles.size() == MaxColumns) {
            columns.tooWide = true;
            break;
        }
        const QStringView field = table.field(headerRow, c);
        // Fields of zero or one character become "column N" with a 1-based N, e.g. the third field
        // gives "column 3".
        columns.titles.append(field.size() < 2
                                  ? QCoreApplication::translate("EnvironmentGuesses",
                                                                "column %1")
                                        .arg(c + 1)
                                  : field.toString());
    }
    return columns;
}

namespace {

int firstTitleContaining(const QStringList &titles, std::initializer_list<QStringView> words)
{
    // Titles are the outer loop, so the leftmost matching column wins whatever word it matched;
    // the titles are lowercased, so the words must be lowercase.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString lower = titles[i].toLower();
        for (QStringView word : words)
            if (lower.contains(word))
                return int(i);
    }
    return -1;
}

// The fourth line of the file, whatever the header row, carries the shape of the dates.
constexpr qsizetype ShapeRow = 3;

} // namespace

std::optional<int> guessDatePattern(const EnvironmentTable &table, int dateColumn)
{
    // Without a fourth line, or without the date column in it, no pattern is suggested.
    if (table.rowCount() < 4 || !table.hasField(ShapeRow, dateColumn))
        return std::nullopt;
    const QStringView field = table.field(ShapeRow, dateColumn);
    const int colons = countString(u":", field);
    const int slashes = countString(u"/", field);
    const int dots = countString(u".", field);
    // E.g. "12/31/2020 23:50" has one colon and two slashes and gives item 0; a date with seconds
    // has two colons.
    if (colons == 1 && slashes == 2)
        return 0;
    if (colons == 2 && slashes == 2)
        return 1;
    if (colons == 1 && dots == 2)
        return 2;
    if (colons == 2 && dots == 2)
        return 3;
    return std::nullopt;
}

int guessDecimalItem(const EnvironmentTable &table, qsizetype headerRow, int valueColumn)
{
    if (valueColumn < 0)
        return 0;
    // Scans at most five rows after the header and stops at the table's end; a missing field reads
    // as empty, so it has no '.'.
    for (qsizetype r = headerRow + 1; r <= headerRow + 5 && r < table.rowCount(); ++r)
        if (table.field(r, valueColumn).contains(u'.'))
            return 1;
    return 0;
}

Guess guess(const EnvironmentTable &table, qsizetype headerRow, const QStringList &titles,
            bool useStoredValues)
{
    Guess g;
    const int date = firstTitleContaining(titles, {u"datum", u"date", u"time", u"zeit"});
    if (date >= 0) {
        // Pop-up items are 1-based because item 0 is "choose column".
        g.dateItem = date + 1;
        if (table.rowCount() < 4 || !table.hasField(ShapeRow, date))
            return g;
        const QStringView field = table.field(ShapeRow, date);
        // A date field with none of ':', '/' or '.' gives no shape to judge, so it returns without
        // a pattern item.
        if (countString(u":", field) + countString(u"/", field) + countString(u".", field)
            == 0)
            return g;
        g.patternItem = guessDatePattern(table, date);
    }
    int value = firstTitleContaining(titles, {u"wind"});
    // "speed" is tried only when no title contains "wind".
    if (value < 0)
        value = firstTitleContaining(titles, {u"speed"});
    if (value >= 0) {
        g.valueItem = value + 1;
        // With stored values the value column is not read from the table, so no decimal separator
        // is guessed.
        if (!useStoredValues)
            g.decimalItem = guessDecimalItem(table, headerRow, value);
    }
    return g;
}

Result<qsizetype> headerRow(const QString &startingLine, qsizetype lineCount)
{
    bool ok = false;
    // Surrounding spaces are trimmed first; "3" with 100 lines gives row 2, while "0", "101" or
    // "abc" are refused.
    const qlonglong line = startingLine.trimmed().toLongLong(&ok);
    if (!ok || line < 1 || line > lineCount)
        return Error(QCoreApplication::translate(
                         "EnvironmentGuesses",
                         "The starting line “%1” is not a line of the table: it has %2 lines.")
                         .arg(startingLine.trimmed())
                         .arg(lineCount));
    return qsizetype(line - 1);
}

} // namespace tessivar::EnvironmentGuesses
