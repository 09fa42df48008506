#pragma once

#include "graphs/SpeciesElement.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tessivar {

// What the nightly chart is drawn from: the window's settings of the moment.
struct NocturnalChartSettings {
    qint64 startHour = 18;     // clock hour; 15 + offset from sunset in the sunset base
    qint64 numberOfHours = 12;
    bool sunsetBased = false;
    bool percentageBased = false;
    qint64 binWidth = 5;       // bins per bar; 0 counts as 1
    int selectedValues = 0;    // 0 sequences, 1 seconds, 2 minutes
    int visibleSpecies = 0;
    bool stapledBars = false;
    bool hasUserYMax = false;
    QString userYMax;
    double sunset = 0;         // hours of the day, for the shadings
    double sunrise = 0;
    double sampleStart = 0;
    double sampleEnd = 0;
};

// The nightly chart laid out in a y-up frame of the plot area (the "Data" area:
// the view inset 40 points left and bottom, 30 right and 20 top): bars, outline, labels
// and shadings. Pure; any thread.
class NocturnalChartGeometry {
public:
    static constexpr double Left = 40;
    static constexpr double Bottom = 40;
    static constexpr double Right = 30;
    static constexpr double Top = 20;

    struct Bar {
        QRectF rect;   // plot coordinates, y-up
        QColor color;
    };
    struct Label {
        QPointF at;    // baseline start, view coordinates, y-up
        QString text;
    };

    // `series`: "All" first, in the table's order; `selected`: the selected series' name.
    NocturnalChartGeometry(const QSizeF &viewSize, const NocturnalChartSettings &settings,
                           const QList<SpeciesElement> &series, const QString &selected);

    int binCount() const { return m_n; }
    int startBin() const { return m_s; }
    int binsPerBar() const { return m_b; }
    double gap() const { return m_gap; }
    double hourWidth() const { return m_hw; }
    double maxYValue() const { return m_maxY; }
    QSizeF plotSize() const { return m_plot; }

    const QList<Bar> &allBars() const { return m_allBars; }
    const QList<QRectF> &outline() const { return m_outline; }
    const QList<Bar> &seriesBars() const { return m_seriesBars; }
    QList<Label> hourLabels() const;
    QList<Label> valueLabels() const;
    QList<double> hourLines() const;   // x, view coordinates
    QList<double> valueLines() const;  // y, view coordinates (y-up)
    QString axisTitle() const;
    // The night (white) and sample-time shadings in plot coordinates; empty outside the
    // clock base.
    QRectF nightRect() const;
    QRectF sampleRect() const;

    // The smallest multiple of 5 above `x`, or the user's maximum when it is a positive
    // number.
    static double yAxisMaximum(double x, bool hasUserYMax, const QString &userYMax);

private:
    double groupSum(const std::vector<double> &values, int g) const;
    double groupSum(const std::vector<quint64> &values, int g) const;
    double valueSum(const SpeciesElement &series, int g) const;

    QSizeF m_view;
    QSizeF m_plot;
    NocturnalChartSettings m_settings;
    int m_n = 0;
    int m_s = 0;
    int m_b = 1;
    double m_px = 0;
    double m_gap = 2;
    double m_hw = 0;
    double m_maxY = 5;
    QList<Bar> m_allBars;
    QList<QRectF> m_outline;
    QList<Bar> m_seriesBars;
};

} // namespace tessivar
