#pragma once

#include "analyses/environment/EnvironmentCorrelation.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessivar {

// What the correlation chart shows of one result, independent of drawing: the style
// (bars per class or cumulative curves), the ranges, the series with their bar widths and
// offsets, the values of each class, the lowest classes ignored, hidden series and the
// legend order, and the threshold band of the cumulative view. The window turns it into a
// picture and hands it the user's gestures. GUI thread (a plain value).
class CorrelationChart {
public:
    struct Range {
        double location = 0;
        double length = 1;
        double end() const { return location + length; }
    };
    struct Series {
        QString key;
        QColor color;
        double barWidth = 0;   // value units
        double barOffset = 0;  // from the class's lower edge to the bar's centre
        bool hidden = false;
    };

    // New results: every series visible, no band, no class ignored, ranges and titles
    // anew. `colors` holds one colour per key after the first (the first is `allColor`).
    void setResults(EnvironmentCorrelation::Outcome outcome, const QList<QColor> &colors,
                    const QColor &allColor);
    const EnvironmentCorrelation::Outcome &outcome() const { return m_outcome; }
    bool hasResults() const { return !m_outcome.keys.isEmpty(); }

    bool barStyle() const { return m_bars; }
    // Switches the style; the band stays, the y range follows the style.
    void toggleStyle();
    void setBarStyle(bool bars);

    // The class width of the bars (the settings' "bin width"): moves the bars' x.
    double binWidth() const { return m_binWidth; }
    void setBinWidth(double width);

    Range xRange() const { return m_x; }
    Range yRange() const { return m_y; }
    // The settings' maxima: x from the lowest class's edge, y from 0.
    void setXMaximum(double maximum);
    void setYMaximum(double maximum);

    // Classes below this index are left out (bars) or out of the shares (curves).
    int ignoredClasses() const { return m_ignored; }
    void setIgnoredClasses(int count);

    // Series in drawing order ("All" first), with bar widths and offsets for the style.
    QList<Series> series() const;
    // The keys in the legend: visible series; one shown again goes to the end.
    QStringList legendKeys() const { return m_legend; }
    void setSeriesHidden(const QString &key, bool hidden);
    void setAllColor(const QColor &color);

    // The lower edge of class i, as drawn.
    double classX(int index) const;
    // The bar of class i of a series; none for an ignored class.
    std::optional<double> barValue(const QString &key, int index) const;
    // The share (percent) of the series' counted activity in the classes below class i
    // (ignored classes left out); 0 when nothing is counted.
    double cumulativeValue(const QString &key, int index) const;

    // The largest class of "All"; 0 with none above 0.
    double maxCount() const;
    static Range initialXRange(qint64 dataMinimum, double width);
    static Range yRangeFor(bool bars, double maxCount);

    // A press at `x` (value units) in the cumulative view sets the band from the lowest
    // edge to x, replacing one set before; in bar style it does nothing and answers false.
    bool press(double x);
    std::optional<Range> band() const { return m_band; }

    QString xTitle() const { return m_xTitle; }
    QString yTitle() const { return m_yTitle; }
    void setXTitle(const QString &title) { m_xTitle = title; }
    void setYTitle(const QString &title) { m_yTitle = title; }
    // The y title the style and basis call for.
    static QString defaultYTitle(bool bars, EnvironmentCorrelation::Basis basis);
    void setBasis(EnvironmentCorrelation::Basis basis);
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

private:
    void resetRanges();

    EnvironmentCorrelation::Outcome m_outcome;
    QList<QColor> m_colors;
    QStringList m_legend;
    QStringList m_hidden;
    bool m_bars = false;
    double m_binWidth = 0.5;
    int m_ignored = 0;
    Range m_x;
    Range m_y{0, 100};
    std::optional<Range> m_band;
    EnvironmentCorrelation::Basis m_basis = EnvironmentCorrelation::Basis::Intervals;
    QString m_xTitle;
    QString m_yTitle;
    QString m_title;
};

} // namespace tessivar
