#pragma once

#include "reports/ActivityChartGeometry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tessivar {

// The chart options the properties pop-over edits; defaults of the first showing.
struct ActivityChartOptions {
    bool legendVisible = true;
    bool legendRight = true;
    bool autoMaximum = true;
    QString yAxisMaximum;  // read as an integer when autoMaximum is off
    bool manualYTitel = false;
    QString yAxisTitel;
    bool barBaseVary = false;  // stacked
    bool isTimeLine = false;
};

// The activity report chart as built: its form, series, ranges, axes and legend side, and
// the steps that change them (building, the pop-over's close, the value scale of the
// displayed rows, labels after a resize, zoom and pan). The panel paints what it holds.
// Owned by the chart panel of the report window; GUI thread.
class ActivityChart {
public:
    using Measure = std::function<double(const QString &)>;
    using AxisRange = ActivityChartGeometry::AxisRange;

    // Builds the bar chart of `table`: "Sum s" alone, labels for a view `viewWidth` wide.
    // `displayed` (indices into tableRows) chooses the value-axis title; without it the
    // rows the table marks as displayed.
    void setupGraph(const ActivityReportTable &table, const ActivityChartOptions &options,
                    double viewWidth, const Measure &measure,
                    const std::optional<QList<int>> &displayed = std::nullopt);
    // Builds the time line of the selected sessions' sample dates.
    void setupTimelineGraph(const ActivityReportTable &table,
                            const ActivityChartOptions &options, const QList<QDateTime> &dates,
                            const QTimeZone &zone,
                            const std::optional<QList<int>> &displayed = std::nullopt);
    // Lays the column labels out again (bar form only).
    void setupLabelsForxAxis(const ActivityReportTable &table, double viewWidth,
                             const Measure &measure);
    // The value scale of the displayed rows (indices into tableRows) and the value axis's
    // title: a count row's label, else `measureTitle` (the measure pop-up's entry). None
    // displayed keeps both.
    void applyValueScale(const ActivityReportTable &table, const QList<int> &displayed,
                         const ActivityChartOptions &options, const QString &measureTitle);
    // The pop-over closed: the series for the displayed rows, the value-axis title and the
    // legend side. The caller rebuilds first when the form changed.
    void rebuildPlots(const ActivityReportTable &table, const QList<int> &displayed,
                      const ActivityChartOptions &options);

    // A zoom from press to release (plot units); equal horizontal points are ignored.
    // Answers whether the range changed.
    bool zoomIn(double pressX, double releaseX);
    // The full horizontal range again; the time line's from the sessions selected now.
    void zoomOut(int columnCount, const QList<QDateTime> &dates, const QTimeZone &zone);
    // Moves the horizontal range by `dx` plot units; the vertical one stays.
    void pan(double dx);

    bool isBuilt() const { return m_built; }
    void clear() { *this = ActivityChart(); }
    bool isTimeLine() const { return m_timeLine; }
    bool stacked() const { return m_stacked; }
    const QStringList &plots() const { return m_plots; }
    const ActivityChartGeometry::BarLayout &bars() const { return m_bars; }
    AxisRange xRange() const { return m_xRange; }
    AxisRange yRange() const { return m_yRange; }
    double yMajorInterval() const { return m_yInterval; }
    bool yAutomaticLabels() const { return m_yAutomatic; }
    const std::optional<QString> &yTitle() const { return m_yTitle; }
    const ActivityChartGeometry::ColumnLabelLayout &labels() const { return m_labels; }
    const ActivityChartGeometry::TimeLineLayout &timeLine() const { return m_timeLineLayout; }
    bool legendRight() const { return m_legendRight; }
    bool legendVisible() const { return m_legendVisible; }
    // The plot-area paddings: left, top, right, bottom.
    double paddingLeft() const { return m_timeLine ? 45 : 60; }
    double paddingTop() const { return 10; }
    double paddingRight() const { return m_timeLine ? 10 : 5; }
    double paddingBottom() const;

    // Horizontal location of column `index` (0-based): the index, or its seconds on the
    // time line; nullopt for a time-line column without a date.
    std::optional<double> location(int index) const;

private:
    void setupCommon(const ActivityReportTable &table, const ActivityChartOptions &options,
                     const std::optional<QList<int>> &displayed);
    void setMaximum(double largest, const ActivityChartOptions &options);

    bool m_built = false;
    bool m_timeLine = false;
    bool m_stacked = false;
    bool m_legendRight = true;
    bool m_legendVisible = true;
    bool m_yAutomatic = false;
    QStringList m_plots;
    ActivityChartGeometry::BarLayout m_bars;
    AxisRange m_xRange;
    AxisRange m_yRange;
    double m_yInterval = 1;
    std::optional<QString> m_yTitle;
    ActivityChartGeometry::ColumnLabelLayout m_labels;
    ActivityChartGeometry::TimeLineLayout m_timeLineLayout;
};

} // namespace tessivar

namespace tessivar {

class ObjectContext;
class ObjectId;

// The sample dates of the sessions among `ids` (other entities, deleted sessions and
// sessions without a date are skipped) and the documents' time zone for day counting.
struct ActivityChartSessions {
    QList<QDateTime> dates;
    QTimeZone zone = QTimeZone::systemTimeZone();
};
ActivityChartSessions sessionSampleDates(ObjectContext &context, const QList<ObjectId> &ids);

} // namespace tessivar
