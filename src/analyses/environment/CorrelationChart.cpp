#include "analyses/environment/CorrelationChart.h"

#include <QCoreApplication>

#include <cmath>

namespace tessivar {

using EnvironmentCorrelation::BinCount;

void CorrelationChart::setResults(EnvironmentCorrelation::Outcome outcome,
                                  const QList<QColor> &colors, const QColor &allColor)
{
    m_outcome = std::move(outcome);
    // Colour i belongs to key i: index 0 is "All", the rest follow the caller's list.
    m_colors = {allColor};
    m_colors.append(colors);
    m_legend = m_outcome.keys;
    m_hidden.clear();
    m_band.reset();
    m_ignored = 0;
    m_binWidth = m_outcome.classes.width;
    resetRanges();
    m_yTitle = defaultYTitle(m_bars, m_basis);
}

void CorrelationChart::resetRanges()
{
    m_x = initialXRange(m_outcome.classes.dataMinimum, m_binWidth);
    m_y = yRangeFor(m_bars, maxCount());
}

void CorrelationChart::toggleStyle()
{
    setBarStyle(!m_bars);
}

void CorrelationChart::setBarStyle(bool bars)
{
    // A y title still equal to the old default follows the new style; one the user typed stays.
    const bool defaultTitle = m_yTitle == defaultYTitle(m_bars, m_basis);
    m_bars = bars;
    m_y = yRangeFor(m_bars, maxCount());
    if (defaultTitle)
        m_yTitle = defaultYTitle(m_bars, m_basis);
}

void CorrelationChart::setBasis(EnvironmentCorrelation::Basis basis)
{
    m_basis = basis;
}

void CorrelationChart::setBinWidth(double width)
{
    // Zero, negative, NaN and infinite widths are ignored; the x range is not recomputed here.
    if (width > 0 && std::isfinite(width))
        m_binWidth = width;
}

void CorrelationChart::setXMaximum(double maximum)
{
    const double low = double(m_outcome.classes.dataMinimum);
    // Example: data minimum 2 and maximum 20 give the range {2, 18}; a maximum at or below 2 is
    // ignored.
    if (maximum > low)
        m_x = {low, maximum - low};
}

void CorrelationChart::setYMaximum(double maximum)
{
    if (maximum > 0)
        m_y = {0, maximum};
}

void CorrelationChart::setIgnoredClasses(int count)
{
    // At least one class always stays counted.
    m_ignored = std::clamp(count, 0, BinCount - 1);
}

QList<CorrelationChart::Series> CorrelationChart::series() const
{
    QList<Series> list;
    const qsizetype others = m_outcome.keys.size() - 1;
    // Example: four keys and width 0.5 give three side-by-side bars of 0.5 / 3 ≈ 0.167 each,
    // centred at 0.083, 0.25 and 0.417 from the class edge.
    const double w = others > 0 ? m_binWidth / double(others) : m_binWidth;
    for (qsizetype i = 0; i < m_outcome.keys.size(); ++i) {
        Series s;
        s.key = m_outcome.keys[i];
        // A missing or invalid colour falls back to black.
        s.color = i < m_colors.size() && m_colors[i].isValid() ? m_colors[i] : QColor(Qt::black);
        s.hidden = m_hidden.contains(s.key);
        if (i == 0) {
            // "All" spans the whole class; the others stand side by side inside it.
            s.barWidth = m_binWidth;
            s.barOffset = m_binWidth * 0.5;
        } else {
            s.barWidth = w;
            s.barOffset = (double(i - 1) + 0.5) * w;
        }
        list.append(s);
    }
    return list;
}

void CorrelationChart::setSeriesHidden(const QString &key, bool hidden)
{
    if (!m_outcome.keys.contains(key))
        return;
    if (hidden) {
        if (!m_hidden.contains(key))
            m_hidden.append(key);
        m_legend.removeAll(key);
    } else if (m_hidden.removeAll(key) > 0) {
        m_legend.append(key);
    }
}

void CorrelationChart::setAllColor(const QColor &color)
{
    if (!m_colors.isEmpty())
        m_colors[0] = color;
}

double CorrelationChart::classX(int index) const
{
    // Worked in float, so the edge matches the positions computed the same way when drawn.
    return double(float(m_outcome.classes.dataMinimum) + float(index) * float(m_binWidth));
}

std::optional<double> CorrelationChart::barValue(const QString &key, int index) const
{
    const auto *counts = m_outcome.countsOf(key);
    // Ignored and out-of-range classes give no bar, where the cumulative view gives 0.
    if (!counts || index < m_ignored || index < 0 || index >= BinCount)
        return std::nullopt;
    return double((*counts)[size_t(index)]);
}

double CorrelationChart::cumulativeValue(const QString &key, int index) const
{
    const auto *counts = m_outcome.countsOf(key);
    if (!counts || index < 0 || index >= BinCount)
        return 0;
    qint64 ignored = 0;
    for (int i = 0; i < m_ignored; ++i)
        ignored += (*counts)[size_t(i)];
    qint64 below = 0;
    for (int i = m_ignored; i < index; ++i)
        below += (*counts)[size_t(i)];
    // The entry at BinCount holds the series' total, so the ignored classes come off it. Example:
    // counts 5, 10, … with total 100 and one class ignored: class 2 gives 10 / 95 × 100 ≈ 10.5.
    const qint64 counted = (*counts)[BinCount] - ignored;
    return counted > 0 ? double(below) / double(counted) * 100.0 : 0.0;
}

double CorrelationChart::maxCount() const
{
    // Only the first series ("All") counts.
    const auto *counts = m_outcome.keys.isEmpty() ? nullptr : &m_outcome.counts.front();
    qint64 most = 0;
    if (counts)
        for (int i = 0; i < BinCount; ++i)
            most = std::max(most, (*counts)[size_t(i)]);
    return double(most);
}

CorrelationChart::Range CorrelationChart::initialXRange(qint64 dataMinimum, double width)
{
    // Half-unit classes show the first 40 (20 units): wind rarely goes higher.
    return {double(dataMinimum), std::abs(width - 0.5) < 0.1 ? width * 40 : width * 60};
}

CorrelationChart::Range CorrelationChart::yRangeFor(bool bars, double maxCount)
{
    if (!bars)
        return {0, 100};
    // Rounds up past the next multiple of ten: 37 gives 40, 40 gives 50, 0 gives 10.
    return {0, (std::floor(maxCount / 10) + 1) * 10};
}

bool CorrelationChart::press(double x)
{
    if (m_bars)
        return false;
    // The band always starts at the lowest class's edge; only its length follows the press.
    const double low = double(m_outcome.classes.dataMinimum);
    m_band = Range{low, x - low};
    return true;
}

QString CorrelationChart::defaultYTitle(bool bars, EnvironmentCorrelation::Basis basis)
{
    if (!bars)
        return QCoreApplication::translate("CorrelationChart", "cum. bat activity (%)");
    return basis == EnvironmentCorrelation::Basis::Intervals
               ? QCoreApplication::translate("CorrelationChart",
                                             "10 minute intervals with activity")
               : QCoreApplication::translate("CorrelationChart", "number of sequences");
}

} // namespace tessivar
