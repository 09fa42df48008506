#pragma once

#include "analyses/environment/AnalysisRows.h"
#include "analyses/environment/RowClock.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tessivar {

// Minimum, quartiles and maximum of a list: element floor(n × p) of the sorted list.
struct ValueSummary {
    qsizetype count = 0;
    float minimum = 0;
    float lowerQuartile = 0;
    float median = 0;
    float upperQuartile = 0;
    float maximum = 0;

    // nullopt for an empty list; sorts `values`.
    static std::optional<ValueSummary> of(std::vector<float> &values);
};

// The mean kept in 32-bit floats, folded in blocks of 500 values so that a year of rows
// adds no large sums: each full block's mean is folded into the running mean by its share,
// the partial last block by its share of the values.
class BlockAverage {
public:
    static constexpr int BlockSize = 500;
    void add(float value);
    float mean() const;

private:
    float m_mean = 0;
    qint64 m_blocks = 0;
    float m_blockSum = 0;
    int m_inBlock = 0;
};

// The statistics of a value column over all rows and over the night rows.
struct TableStatistics {
    // The first two rows have no date: the chosen pattern does not fit; nothing computed.
    bool dateFormatProblem = false;
    std::optional<ValueSummary> all;
    float average = 0;
    std::optional<ValueSummary> night;

    // The seven numbers of a box plot: minimum, lower quartile, median, upper quartile,
    // maximum, then the all-rows minimum and maximum as the ends of the shared scale.
    // nullopt without values.
    std::optional<std::array<float, 7>> allBox() const;
    std::optional<std::array<float, 7>> nightBox() const;
};

// The statistics tab's figures. Pure; any thread.
namespace ValueStatistics {

// From row `first` on, up to the first row without the value field (`column`): every row
// counts for the all-rows figures (an unreadable value as 0), rows with a date in the
// night of their day, with a readable value, for the night figures.
TableStatistics compute(const AnalysisRows &rows, qsizetype column, qsizetype first,
                        const SunHoursOfDay &sun, const QTimeZone &zone);

// Texts of the fields: a figure with exactly two fraction digits and `decimalSeparator`,
// the average always with a point, the count as a whole number; "–" where there is no list.
QString figure(float value, const QString &decimalSeparator);
QString averageText(float value);
inline const QString NoFigure = QStringLiteral("\u2013");

} // namespace ValueStatistics
} // namespace tessivar
