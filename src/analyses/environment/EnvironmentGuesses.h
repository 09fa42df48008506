#pragma once

#include "analyses/environment/EnvironmentTable.h"
#include "base/Result.h"

#include <QStringList>

#include <optional>

namespace tessivar {

// The guesses and choices of the environment window over a loaded table: the line ending,
// the preview's column titles, the date and value columns, the date pattern and the
// decimal separator, and the reading of the starting-line field. Pure functions; any thread.
namespace EnvironmentGuesses {

// The date patterns the window offers, in pop-up order (each read with "ZZZ" appended):
// slashes with minutes, slashes with seconds, dots with minutes, dots with seconds.
QStringList datePatterns();
// The zone offsets the window offers, "-1200" to "+1400", west to east.
QStringList zoneTitles();
// The offset of `zone` at `when` in the form above ("+0100").
QString zoneTitle(int offsetSeconds);

// The pop-up item of the line ending a text most likely uses.
EnvironmentTable::LineEnding lineEndingOf(QStringView text);

// How many non-overlapping, case-insensitive occurrences of `needle` `text` holds.
int countString(QStringView needle, QStringView text);

// The preview's columns: one title per header field, "column N" (1-based) for a field of
// fewer than two characters; at most MaxColumns, `tooWide` when the header has more.
constexpr int MaxColumns = 40;
struct Columns {
    QStringList titles;
    bool tooWide = false;
};
Columns columnTitles(const EnvironmentTable &table, qsizetype headerRow);

// What the guesses choose, as pop-up items: for the column choosers 0 is "choose column"
// and item i is column i - 1; none leaves the pop-up as it was.
struct Guess {
    int dateItem = 0;
    std::optional<int> patternItem;
    int valueItem = 0;
    std::optional<int> decimalItem;  // 0 comma, 1 full stop
};
// The guesses over `titles` (from columnTitles) of a table whose header is at `headerRow`.
// Short rows and missing fields never fail: the guess they would feed is skipped.
Guess guess(const EnvironmentTable &table, qsizetype headerRow, const QStringList &titles,
            bool useStoredValues);
// The date pattern item the shape of the date column's field in the fourth line suggests.
std::optional<int> guessDatePattern(const EnvironmentTable &table, int dateColumn);
// 1 (full stop) when one of the first five values after the header holds ".", else 0.
int guessDecimalItem(const EnvironmentTable &table, qsizetype headerRow, int valueColumn);

// The further analyses of a table need at least this many rows (all lines counted).
constexpr qsizetype AnalysisRows = 50;
inline bool canAnalyse(const EnvironmentTable *table)
{
    return table && table->rowCount() >= AnalysisRows;
}

// The header row of a starting-line text (1-based): refused, naming the line and the
// table's line count, when it is no number, below 1 or past the last line.
Result<qsizetype> headerRow(const QString &startingLine, qsizetype lineCount);

} // namespace EnvironmentGuesses
} // namespace tessivar
