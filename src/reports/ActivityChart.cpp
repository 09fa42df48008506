/*
 * Holds the built chart's state and changes it step by step, taking every number from
 * ActivityChartGeometry. A build (setupGraph or setupTimelineGraph) resets the whole object
 * through setupCommon, then lays out the horizontal axis for its form. Every later step (labels,
 * value scale, plots, zoom, zoom out) does nothing until a build has set m_built. The value scale
 * always starts at 0, and its top and interval come from setMaximum. sessionSampleDates gathers
 * from the object store the dates a time-line build needs.
 */
#include "reports/ActivityChart.h"

#include <QRegularExpression>

namespace tessivar {

namespace {

// The leading integer of a text field, 0 when it starts with none (the field's integer
// value).
qint64 integerValue(const QString &text)
{
    // Leading whitespace and one sign are allowed: " 250 px" reads 250, while "abc" matches
    // nothing and reads 0, as do digits too many for toLongLong.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto match = leading.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

double ActivityChart::paddingBottom() const
{
    return m_timeLine ? m_timeLineLayout.bottomPadding : m_labels.bottomPadding;
}

void ActivityChart::setMaximum(double largest, const ActivityChartOptions &options)
{
    // The manual value is read only with the automatic maximum off. For example, a largest of 347
    // rounds to 400 with an interval of 40, and a manual "75" gives 75 with an interval of 8.
    std::optional<qint64> manual;
    if (!options.autoMaximum)
        manual = integerValue(options.yAxisMaximum);
    const double maximum = ActivityChartGeometry::roundedMaximum(largest, manual);
    m_yRange = {0, maximum};
    m_yInterval = ActivityChartGeometry::majorInterval(maximum);
}

void ActivityChart::setupCommon(const ActivityReportTable &table,
                                const ActivityChartOptions &options,
                                const std::optional<QList<int>> &displayed)
{
    *this = ActivityChart();
    // Assigning a fresh chart drops every earlier range, zoom, label layout and title, so no build
    // inherits state from the last one.
    m_built = true;
    m_timeLine = options.isTimeLine;
    m_stacked = options.barBaseVary;
    m_legendRight = options.legendRight;
    m_legendVisible = options.legendVisible;
    m_yTitle = ActivityChartGeometry::valueAxisTitle(
        options.manualYTitel, options.yAxisTitel, table.tableRows,
        displayed.value_or(ActivityChartGeometry::displayedIndices(table.tableRows)));
    // A build starts with the sum row as its only series and scales to that row, whatever rows are
    // ticked; rebuildPlots and applyValueScale change both later.
    m_plots = ActivityChartGeometry::firstPlots();
    setMaximum(ActivityChartGeometry::initialLargest(table), options);
}

void ActivityChart::setupGraph(const ActivityReportTable &table,
                               const ActivityChartOptions &options, double viewWidth,
                               const Measure &measure,
                               const std::optional<QList<int>> &displayed)
{
    ActivityChartOptions bar = options;
    // Forced off in a copy, so setupCommon records the bar form whatever the caller's options say.
    bar.isTimeLine = false;
    setupCommon(table, bar, displayed);
    m_xRange = {0, double(table.columns.size() + 1) - 0.5};
    m_bars = ActivityChartGeometry::barLayout(1, true, false);
    setupLabelsForxAxis(table, viewWidth, measure);
}

void ActivityChart::setupTimelineGraph(const ActivityReportTable &table,
                                       const ActivityChartOptions &options,
                                       const QList<QDateTime> &dates, const QTimeZone &zone,
                                       const std::optional<QList<int>> &displayed)
{
    ActivityChartOptions line = options;
    line.isTimeLine = true;
    setupCommon(table, line, displayed);
    // The count passed on includes the label column and picks the tick spacing; for example, 30
    // data columns make 31, giving ticks every two days.
    m_timeLineLayout =
        ActivityChartGeometry::timeLine(dates, int(table.columns.size()) + 1, zone);
    m_xRange = m_timeLineLayout.range;
    m_bars = ActivityChartGeometry::barLayout(1, true, true);
}

void ActivityChart::setupLabelsForxAxis(const ActivityReportTable &table, double viewWidth,
                                        const Measure &measure)
{
    if (!m_built || m_timeLine)
        return;
    QStringList identifiers;
    for (const ActivityReportColumn &c : table.columns)
        identifiers.append(c.identifier);
    m_labels = ActivityChartGeometry::columnLabels(identifiers, viewWidth, measure);
    // The labels' range replaces the horizontal range, so laying the labels out again after a
    // resize undoes a zoom or pan.
    m_xRange = m_labels.range;
}

void ActivityChart::applyValueScale(const ActivityReportTable &table,
                                    const QList<int> &displayed,
                                    const ActivityChartOptions &options,
                                    const QString &measureTitle)
{
    if (!m_built)
        return;
    const auto largest =
        ActivityChartGeometry::displayedLargest(table, displayed, options.barBaseVary);
    // When no displayed index is valid, the current scale and title stay as they are.
    if (!largest)
        return;
    setMaximum(*largest, options);
    // Once past the check above, a title is always answered: the manual one, a count row's label,
    // or measureTitle.
    if (auto title = ActivityChartGeometry::valueScaleTitle(
            options.manualYTitel, options.yAxisTitel, table.tableRows, displayed, measureTitle))
        m_yTitle = title;
}

void ActivityChart::rebuildPlots(const ActivityReportTable &table, const QList<int> &displayed,
                                 const ActivityChartOptions &options)
{
    if (!m_built)
        return;
    m_stacked = options.barBaseVary;
    m_plots = ActivityChartGeometry::plotsFor(table, displayed);
    // Series and bar layout are rebuilt together, so the layout keeps one offset per series.
    m_bars = ActivityChartGeometry::barLayout(int(m_plots.size()), m_stacked, m_timeLine);
    if (auto title = ActivityChartGeometry::valueAxisTitle(
            options.manualYTitel, options.yAxisTitel, table.tableRows, displayed))
        m_yTitle = title;
    m_legendRight = options.legendRight;
    m_legendVisible = options.legendVisible;
}

bool ActivityChart::zoomIn(double pressX, double releaseX)
{
    const auto range = ActivityChartGeometry::zoomInRange(pressX, releaseX);
    if (!m_built || !range)
        return false;
    m_xRange = *range;
    // Only a new build or clear() resets this flag.
    m_yAutomatic = true;
    return true;
}

void ActivityChart::zoomOut(int columnCount, const QList<QDateTime> &dates,
                            const QTimeZone &zone)
{
    if (!m_built)
        return;
    if (m_timeLine) {
        const auto layout = ActivityChartGeometry::timeLine(dates, columnCount, zone);
        m_timeLineLayout.sessionDates = layout.sessionDates;
        m_timeLineLayout.span = layout.span;
        m_xRange = ActivityChartGeometry::timeLineRange(layout.span);
    } else {
        // For example, 12 columns give location 0 and length 11.5.
        m_xRange = ActivityChartGeometry::barRange(columnCount);
    }
}

void ActivityChart::pan(double dx)
{
    // Nothing bounds the location, so panning can move the data out of view.
    m_xRange.location += dx;
}

std::optional<double> ActivityChart::location(int index) const
{
    // On the time line, the index counts distinct session dates, measured in seconds from the
    // earliest one.
    if (m_timeLine)
        return ActivityChartGeometry::timeLineLocation(m_timeLineLayout, index);
    return double(index);
}

} // namespace tessivar

#include "model/Session.h"
#include "store/ObjectContext.h"

namespace tessivar {

ActivityChartSessions sessionSampleDates(ObjectContext &context, const QList<ObjectId> &ids)
{
    ActivityChartSessions result;
    for (const ObjectId &id : ids) {
        if (id.entityName() != Session::EntityName)
            continue;
        auto object = context.existingObject(id);
        if (!object)
            continue;
        auto *session = dynamic_cast<Session *>(*object);
        if (!session || session->isDeleted() || !session->sampledate().isValid())
            continue;
        // Each kept session overwrites the zone, so the last one wins; with none kept, the zone
        // stays the system time zone.
        result.zone = session->environment().timeZone;
        result.dates.append(session->sampledate());
    }
    return result;
}

} // namespace tessivar
