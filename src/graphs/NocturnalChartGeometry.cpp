/*
 * Lays out the nightly chart once, in the constructor; the accessors then hand out the results.
 * The constructor fixes the bar range (bins m_s to m_s + m_n in steps of m_b) and picks a y
 * maximum from the "All" series or from the user's value. It then builds the "All" bars, the
 * outline of the selected series and the coloured bars of each shown series, stacked or side by
 * side. The label, line and shading methods read only the stored settings and sizes, so they may
 * be called in any order after construction.
 */
#include "graphs/NocturnalChartGeometry.h"

#include "base/LeadingInteger.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tessivar {

NocturnalChartGeometry::NocturnalChartGeometry(const QSizeF &viewSize,
                                               const NocturnalChartSettings &settings,
                                               const QList<SpeciesElement> &series,
                                               const QString &selected)
    : m_view(viewSize),
      m_plot(viewSize.width() - Left - Right, viewSize.height() - Bottom - Top),
      m_settings(settings)
{
    // Hours below 1 count as 1 for the hour width and the bar range, so the divisions below never
    // see zero. `hourLabels` and `hourLines` still read the raw numberOfHours.
    const qint64 hours = std::max<qint64>(settings.numberOfHours, 1);
    m_hw = m_plot.width() / double(hours);
    // The percentage base has 12 one-bin bars starting at bin 0.
    if (settings.percentageBased) {
        m_n = 12;
        m_s = 0;
        m_b = 1;
    } else {
        m_n = int(60 * hours);
        // A range running past the last bin keeps its start (and its labels); the bars
        // past the last bin stay empty.
        m_s = std::max(0, int((settings.startHour - 12) * 60));
        m_b = int(std::max<qint64>(settings.binWidth, 1));
    }
    // m_px is the width of one bin. More than 80 bins get the narrower gap; 12 hours give 720 bins
    // and a gap of 0.75.
    m_px = m_plot.width() / m_n;
    m_gap = m_n > 80 ? 0.75 : 2.0;
    if (series.isEmpty())
        return;

    const SpeciesElement &all = series.first();
    // `provisional` becomes the tallest "All" bar, which yAxisMaximum later rounds up.
    double provisional = m_b;
    // For minutes, the maximum starts at m_b (one minute per bin of a group) and rises with any
    // larger group sum.
    if (settings.selectedValues == 2) {
        // Several sessions can give a group more minutes than it has bins.
        for (int g = m_s; g < m_s + m_n; g += m_b)
            provisional = std::max(provisional, groupSum(all.minutesArray, g));
    } else {
        if (m_b == 1) {
            // With one-bin bars, the tallest bar is the largest single bin, which `count` and
            // `seconds` hold once findMaxValues has run.
            provisional = settings.selectedValues == 0 ? double(all.count) : all.seconds;
        } else {
            provisional = 0;
            for (int g = m_s; g < m_s + m_n; g += m_b)
                provisional = std::max(provisional,
                                       settings.selectedValues == 0
                                           ? groupSum(all.countsArray, g)
                                           : groupSum(all.secondsArray, g));
        }
    }
    // A tallest bar of 23 gives a maximum of 25, so yScale maps 25 to the plot height.
    m_maxY = yAxisMaximum(provisional, settings.hasUserYMax, settings.userYMax);
    const double yScale = m_plot.height() / m_maxY;
    // If several series share the selected name, the last of them is used.
    const SpeciesElement *sel = nullptr;
    for (const SpeciesElement &s : series)
        if (s.name == selected)
            sel = &s;

    // Bar widths are floored to whole points and narrowed by the gap. With a 600-point plot, 720
    // bins and 5 bins per bar, floor(4.17) - 0.75 = 3.25. xOf floors each left edge, then adds the
    // gap and half a point.
    const double barWidth = std::floor(m_b * m_px) - m_gap;
    const auto xOf = [this](int g) { return std::floor((g - m_s) * m_px) + m_gap + 0.5; };
    const auto sumOf = [this](const SpeciesElement &s, int g) {
        switch (m_settings.selectedValues) {
        case 1:
            return groupSum(s.secondsArray, g);
        case 2:
            return groupSum(s.minutesArray, g);
        default:
            return groupSum(s.countsArray, g);
        }
    };
    for (int g = m_s; g < m_s + m_n; g += m_b) {
        // Every group gets an "All" bar with an invalid colour. The outline follows the selected
        // series whenever it is not excluded, even when it is hidden.
        m_allBars.append({QRectF(xOf(g), 0, barWidth, sumOf(all, g) * yScale), QColor()});
        if (sel && !sel->isExcluded)
            m_outline.append(QRectF(xOf(g), 0, barWidth, sumOf(*sel, g) * yScale));
    }

    // Without visible species, no series bars are built; visibleSpecies also divides the bar width
    // among side-by-side bars.
    if (settings.visibleSpecies <= 0)
        return;
    const double sub = barWidth / settings.visibleSpecies;
    // `running` keeps, per bar slot, the stacked height so far. Its size covers every slot of the
    // loop below, whose count is m_n / m_b rounded up; 720 / 5 + 2 = 146 covers 144 slots.
    std::vector<double> running(std::size_t(m_n / m_b + 2), 0.0);
    // `k` numbers the shown series in order, which puts each one's side-by-side bars k sub-widths
    // into the group.
    int k = 0;
    // Index 0 is "All", already drawn above. Hidden or excluded series take no sub-slot and add
    // nothing to the stacks.
    for (int i = 1; i < series.size(); ++i) {
        const SpeciesElement &el = series.at(i);
        if (el.isHidden || el.isExcluded)
            continue;
        for (int g = m_s, slot = 0; g < m_s + m_n; g += m_b, ++slot) {
            const double sum = valueSum(el, g);
            if (settings.stapledBars) {
                double &base = running[std::size_t(slot)];
                // A stacked bar starts at the running base (never below 0) and then raises that
                // base by its own value.
                m_seriesBars.append({QRectF(xOf(g), std::max(base, 0.0) * yScale, barWidth,
                                            sum * yScale),
                                     el.displayColor});
                base += sum;
            } else {
                m_seriesBars.append({QRectF(std::floor((g - m_s) * m_px) + k * sub + m_gap + 0.5,
                                            0, sub, sum * yScale),
                                     el.displayColor});
            }
        }
        ++k;
    }
}

// Sums the m_b bins of the group starting at g and stops at the last bin, so groups reaching past
// bin 1,379 sum fewer bins or none.
double NocturnalChartGeometry::groupSum(const std::vector<double> &values, int g) const
{
    double sum = 0;
    for (int i = g; i < g + m_b && i < SpeciesElement::Bins; ++i)
        sum += values[std::size_t(i)];
    return sum;
}

double NocturnalChartGeometry::groupSum(const std::vector<quint64> &values, int g) const
{
    double sum = 0;
    for (int i = g; i < g + m_b && i < SpeciesElement::Bins; ++i)
        sum += double(values[std::size_t(i)]);
    return sum;
}

double NocturnalChartGeometry::valueSum(const SpeciesElement &series, int g) const
{
    switch (m_settings.selectedValues) {
    case 1:
        return groupSum(series.secondsArray, g);
    case 2: {
        // Minutes of a series: the bins of the group with any sequence.
        double minutes = 0;
        for (int i = g; i < g + m_b && i < SpeciesElement::Bins; ++i)
            minutes += series.countsArray[std::size_t(i)] != 0 ? 1 : 0;
        return minutes;
    }
    default:
        return groupSum(series.countsArray, g);
    }
}

double NocturnalChartGeometry::yAxisMaximum(double x, bool hasUserYMax, const QString &userYMax)
{
    if (hasUserYMax) {
        // A user value counts only when its leading integer is positive; otherwise the computed
        // maximum applies.
        const qint64 user = leadingInteger(userYMax);
        if (user > 0)
            return double(user);
    }
    // Computes 5 - x mod 5 + ceil(x), truncated. 23 gives 2 + 23 = 25, 25 gives 5 + 25 = 30, 0
    // gives 5, and 22.5 gives 2.5 + 23 = 25.5, truncated to 25.
    return std::trunc(5 - std::fmod(x, 5) + std::ceil(x));
}

QList<NocturnalChartGeometry::Label> NocturnalChartGeometry::hourLabels() const
{
    QList<Label> labels;
    // One label per hour edge, numberOfHours + 1 in all, each placed at i hour widths plus 24
    // points.
    for (qint64 i = 0; i <= m_settings.numberOfHours; ++i) {
        QString text;
        if (m_settings.sunsetBased && !m_settings.percentageBased) {
            // h is startHour + i - 15. A start hour of 13 at i = 0 gives h = -2 and the label
            // "-2:00".
            const qint64 h = m_settings.startHour + i - 15;
            text = h < 0 ? QStringLiteral("-%1:00").arg(-h)
                         : QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        } else if (m_settings.percentageBased) {
            // p is 10 * i - 10, so i = 3 gives "  20%". Values below 0 get no zero padding.
            const int p = int(10 * i - 10);
            text = QStringLiteral("  ") + (p < 0 ? QStringLiteral("-%1%").arg(-p)
                                                 : QStringLiteral("%1%").arg(p, 2, 10,
                                                                             QLatin1Char('0')));
        } else {
            qint64 h = m_settings.startHour + i;
            // Clock hours wrap once past midnight: 18 + 8 = 26 becomes 02:00.
            if (h > 23)
                h -= 24;
            text = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        }
        labels.append({QPointF(i * m_hw + 24, 20), text});
    }
    return labels;
}

QList<double> NocturnalChartGeometry::hourLines() const
{
    QList<double> lines;
    // Only the inner hour edges (1 to numberOfHours - 1) get lines; each is shifted by Left into
    // view coordinates and put on a pixel centre.
    for (qint64 i = 1; i < m_settings.numberOfHours; ++i)
        lines.append(std::floor(i * m_hw + Left) + 0.5);
    return lines;
}

QList<double> NocturnalChartGeometry::valueLines() const
{
    // The value axis has five equal steps. The lines mark the four inner steps, and the labels
    // mark all six, from 0 to m_maxY; a maximum of 25 gives 0, 5, ... 25.
    const double step = m_plot.height() / 5;
    QList<double> lines;
    for (int k = 1; k <= 4; ++k)
        lines.append(std::floor(k * step + Bottom) + 0.5);
    return lines;
}

QList<NocturnalChartGeometry::Label> NocturnalChartGeometry::valueLabels() const
{
    const double step = m_plot.height() / 5;
    QList<Label> labels;
    for (int k = 0; k <= 5; ++k)
        labels.append({QPointF(10, k * step + 38),
                       QString::number(m_maxY / 5 * k, 'f', 0)});
    return labels;
}

QString NocturnalChartGeometry::axisTitle() const
{
    switch (m_settings.selectedValues) {
    case 1:
        return QCoreApplication::translate("NightlyActivity", "seconds");
    case 2:
        return QCoreApplication::translate("NightlyActivity", "minutes");
    default:
        return QCoreApplication::translate("NightlyActivity", "sequences");
    }
}

QRectF NocturnalChartGeometry::nightRect() const
{
    if (m_settings.sunsetBased || m_settings.percentageBased)
        return {};
    // The night starts at sunset, measured from the start hour, and lasts 24 - sunset + sunrise
    // hours. Sunset 20.5, sunrise 6 and start hour 18 give an x of 2.5 hour widths and a width of
    // 9.5 hours.
    return {std::floor((m_settings.sunset - m_settings.startHour) * m_hw) + 0.5, 0,
            std::floor((24 - m_settings.sunset + m_settings.sunrise) * m_hw), m_plot.height()};
}

QRectF NocturnalChartGeometry::sampleRect() const
{
    if (m_settings.sunsetBased || m_settings.percentageBased)
        return {};
    // A sample time within one evening ends the same day.
    const double hours = m_settings.sampleEnd > m_settings.sampleStart
                             ? m_settings.sampleEnd - m_settings.sampleStart
                             : 24 - m_settings.sampleStart + m_settings.sampleEnd;
    // A sample from 22 to 2 wraps to 24 - 22 + 2 = 4 hours; equal times give 24 hours. With start
    // hour 18, it begins 4 hour widths in.
    return {std::floor((m_settings.sampleStart - m_settings.startHour) * m_hw) + 0.5, 0,
            std::floor(hours * m_hw), m_plot.height()};
}

} // namespace tessivar
