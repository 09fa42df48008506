#pragma once

#include "graphs/NocturnalChartGeometry.h"
#include "graphs/SunYear.h"
#include "graphs/YearlyActivityImage.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimeZone>

class QPainter;

namespace tessivar {

// What the sun-times graph shows: the year's days, their moons and the ten-day band.
struct SunGraphPicture {
    QList<SunDay> sunData;
    QList<MoonMark> moons;
    QList<int> monthLines;  // day-of-year ordinals of the 1st of months 2 to 12
    QTimeZone zone = QTimeZone::systemTimeZone();
    double bandLeft = 0;     // view x of the band's left edge
    bool showBand = true;
};

// What the yearly graph shows, bottom to top: the run bars, the axes, the sun curves and
// moons, the filtered image (below all of them in the sonagram-like look) and the
// selection rectangle; an export adds the legend.
struct YearGraphPicture {
    int year = 0;
    int days = 365;
    QList<SunDay> sunData;
    QList<MoonMark> moons;
    QList<RecorderRun> runs;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QImage image;            // the filtered time-bin or bar image
    bool sonagramLike = false;
    bool plotRunTimes = false;
    QRectF selection;        // view coordinates (y-down); empty: none
    bool selectionKept = false;  // drawn thicker with a shadow once it selected
    // The export's legend: the filtered grey scale, centred near the top, labelled.
    QImage legend;
    QSizeF legendSize{256, 12};
};

// What the nightly chart shows: the window's settings, the series ("All" first, in the
// table's order), the selected series, the title and the shadings' switches.
struct NocturnalChartPicture {
    NocturnalChartSettings settings;
    QList<SpeciesElement> series;
    QString selected;
    QString chartLabel;
    bool showNight = true;
    bool showSampleTime = true;
    bool sessionsSelected = false;  // without series: the warning box
    // The legend box over the chart and its lower left corner in the view, y-up.
    bool showLegend = false;
    QPointF legendCorner{300, 300};
    // A vector file holds the drawing only: no backgrounds, frame or warning box.
    bool vectorExport = false;
};

// The one paint function of each season graph, for the widget, the image file and the PDF
// alike; the drawing is scaled by the painter to any output size. Any thread with its own
// painter.
namespace GraphPainting {

void paintSunGraph(QPainter &painter, const QSizeF &size, const SunGraphPicture &picture);
void paintYearGraph(QPainter &painter, const QSizeF &size, const YearGraphPicture &picture);
// Answers the y maximum in use (the window's maximum panel starts from it).
double paintNocturnalChart(QPainter &painter, const QSizeF &size,
                           const NocturnalChartPicture &picture);
// The legend of the nightly chart: a swatch and the name of every series drawn (hidden ones
// and "All" left out, excluded ones listed), the table's first at the bottom, in a white
// box of legendSize.
QSizeF nocturnalLegendSize(const NocturnalChartPicture &picture);
void paintNocturnalLegend(QPainter &painter, const QSizeF &size,
                          const NocturnalChartPicture &picture);
// Where the legend is drawn in a view of `size` (y-down); empty while it is not shown.
QRectF nocturnalLegendRect(const QSizeF &size, const NocturnalChartPicture &picture);

} // namespace GraphPainting
} // namespace tessivar
