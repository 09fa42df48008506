/*
 * Computes the statistics tab's figures for one value column and formats them as text. compute()
 * walks the rows once. It puts every value into an all-rows list and a BlockAverage, and the night
 * rows' readable values into a second list. ValueSummary::of then sorts each list and reads its
 * quartiles. The box-plot arrays always take their scale ends from the all-rows summary, so both
 * plots share one scale.
 */
#include "analyses/environment/ValueStatistics.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

std::optional<ValueSummary> ValueSummary::of(std::vector<float> &values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Index floor(n × share) stays below n because share is below 1; for n = 5 the quartiles are
    // elements 1, 2 and 3 of the sorted list.
    const auto at = [&](double share) { return values[size_t(std::floor(n * share))]; };
    return ValueSummary{qsizetype(n), values.front(), at(0.25), at(0.5), at(0.75),
                        values.back()};
}

void BlockAverage::add(float value)
{
    m_blockSum += value;
    if (++m_inBlock < BlockSize)
        return;
    const float blockMean = m_blockSum / float(BlockSize);
    const float k = float(m_blocks);
    // Weighs the old mean by k/(k+1) instead of keeping a total: with one block folded at mean 2
    // and a new block mean of 4, the mean becomes 1 + 2 = 3.
    m_mean = m_mean * k / (k + 1) + blockMean / (k + 1);
    ++m_blocks;
    m_blockSum = 0;
    m_inBlock = 0;
}

float BlockAverage::mean() const
{
    if (m_inBlock == 0)
        return m_mean;
    const float folded = float(m_blocks) * float(BlockSize);
    const float r = float(m_inBlock);
    const float blockMean = m_blockSum / r;
    // The partial block counts by its r values against the folded ones: one block of 500 with mean
    // 10 and 250 values with mean 4 give 10 × 500/750 + 4 × 250/750 = 8.
    return m_mean * folded / (folded + r) + blockMean * r / (folded + r);
}

namespace {

std::array<float, 7> box(const ValueSummary &s, const ValueSummary &scale)
{
    return {s.minimum, s.lowerQuartile, s.median, s.upperQuartile, s.maximum, scale.minimum,
            scale.maximum};
}

} // namespace

std::optional<std::array<float, 7>> TableStatistics::allBox() const
{
    if (!all)
        return std::nullopt;
    return box(*all, *all);
}

std::optional<std::array<float, 7>> TableStatistics::nightBox() const
{
    if (!night || !all)
        return std::nullopt;
    return box(*night, *all);
}

namespace ValueStatistics {

TableStatistics compute(const AnalysisRows &rows, qsizetype column, qsizetype first,
                        const SunHoursOfDay &sun, const QTimeZone &zone)
{
    TableStatistics result;
    // A start past the table has nothing to read; that is not a wrong date pattern.
    if (first < rows.size() && (!rows.hasTime(first) || !rows.hasTime(first + 1))) {
        result.dateFormatProblem = true;
        return result;
    }
    std::vector<float> all;
    std::vector<float> night;
    all.reserve(size_t(std::max<qsizetype>(0, rows.size() - first)));
    BlockAverage average;
    RowClock clock(zone);
    NightTest nights(sun);
    // A negative start reads from row 0.
    for (qsizetype row = std::max<qsizetype>(first, 0); rows.reaches(row, column); ++row) {
        const float value = rows.value(row);
        all.push_back(value);
        average.add(value);
        // Rows without a date still count for all rows, but cannot be placed in a night.
        if (!rows.hasTime(row))
            continue;
        if (nights.isNight(clock.at(rows.secs(row))) && rows.numeric(row))
            night.push_back(value);
    }
    result.all = ValueSummary::of(all);
    result.average = average.mean();
    result.night = ValueSummary::of(night);
    return result;
}

QString figure(float value, const QString &decimalSeparator)
{
    QString text = QString::number(double(value), 'f', 2);
    if (decimalSeparator != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

QString averageText(float value)
{
    return QString::asprintf("%.2f", double(value));
}

} // namespace ValueStatistics
} // namespace tessivar
