#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRgb>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace tessivar {

// One chart to paint: a plot area with paddings, horizontal and vertical ranges in plot
// units, axes with ticks and labels, background bands, bar series and a legend. Built by a
// chart window from its logic; painted the same way into a widget, an image, a PDF or a
// printer by ChartPainter. A plain value; GUI thread.
struct ChartPicture {
    struct Range {
        double location = 0;
        double length = 1;
        double end() const { return location + length; }
    };
    struct Label {
        double tick = 0;
        QString text;
    };
    struct Bar {
        double location = 0;  // plot units; the bar is centred on location + series offset
        double base = 0;
        double tip = 0;
    };
    struct Series {
        QString name;
        QColor color;
        double width = 0.8;  // plot units
        double offset = 0;
        QList<Bar> bars;
        bool rightScale = false;  // measured against the right-hand axis
    };
    // A polyline through its points in order (plot units), clipped to the plot area.
    struct Line {
        QString name;
        QColor color;
        double width = 2.0;  // pixels
        QList<QPointF> points;
        bool rightScale = false;
    };
    // A second value axis at the right edge: its own vertical range, sharing x.
    struct RightAxis {
        Range range;
        double major = 1;
        int minorTicks = 0;
        QString title;
    };
    // The look of grid lines; an empty dash pattern draws solid lines.
    struct Grid {
        QColor color;
        double width = 0.5;
        QList<qreal> dashes;
    };
    struct Band {
        Range range;
        QColor color;
    };

    QMarginsF padding{60, 10, 5, 30};  // left, top, right, bottom
    Range x;
    Range y;
    // Horizontal axis: fixed labels, or with none, labels at multiples of xMajor through
    // xText.
    QList<Label> xLabels;
    double xMajor = 1;
    int xMinorTicks = 0;
    bool xLabelsTurned = false;
    std::function<QString(double)> xText;
    QString xTitle;
    // The horizontal axis at the lower edge instead of at value 0.
    bool xAxisAtBottom = false;
    double yMajor = 1;
    int yMinorTicks = 0;
    QString yTitle;
    std::optional<RightAxis> rightAxis;
    // Grid lines at the major and minor ticks of both axes (vertical ones at x ticks);
    // without `majorGrid` only faint value lines are drawn.
    std::optional<Grid> majorGrid;
    std::optional<Grid> minorGrid;
    QList<Line> lines;
    QList<Band> bands;
    QList<Series> series;
    bool legendVisible = true;
    bool legendRight = true;
    double fontSize = 12;

    // Scatter charts. One point series: round dots of one size, each in its own colour,
    // painted in one batch per colour (tens of thousands stay fast and print as vectors);
    // ChartView finds the dot under the pointer through a grid.
    struct Points {
        QList<QPointF> positions;  // plot units
        QList<QRgb> colors;        // one per position, alpha included; empty: all `color`
        QColor color = Qt::black;
        double size = 4;           // diameter, pixels
    };
    std::optional<Points> points;
    // A framed text whose lower-left corner sits at a plot position (a picked dot's label).
    struct Note {
        QPointF at;
        QString text;
        QColor border = Qt::blue;
        double borderWidth = 2;
        bool bold = true;
    };
    QList<Note> notes;
    // Value ranges filled across the whole plot area, behind the grid (tolerance bands).
    QList<Band> yBands;
    // Labels of the value axis; empty: whole numbers.
    std::function<QString(double)> yText;

    // Titled charts with a legend of their own: the title centred above the plot area
    // (leave room in the top padding), legend entries for series and lines alike (empty:
    // the bar series' names), and the legend at the lower right corner of the plot area.
    struct LegendEntry {
        QString name;
        QColor color;
    };
    QString title;
    QList<LegendEntry> legendEntries;
    bool legendBottom = false;
};

// Paints ChartPicture and maps between view and plot coordinates. Stateless; GUI thread
// (or any thread with its own painter).
namespace ChartPainter {

void paint(QPainter &painter, const QSizeF &size, const ChartPicture &picture);
// The plot area inside a view of `size`.
QRectF plotArea(const QSizeF &size, const ChartPicture &picture);
// A step of 1, 2 or 5 times a power of ten that cuts `length` into about eight intervals.
double niceStep(double length);
// View point to plot coordinates and back.
QPointF toPlot(const QPointF &view, const QSizeF &size, const ChartPicture &picture);
QPointF toView(const QPointF &plot, const QSizeF &size, const ChartPicture &picture);
// The same against the right-hand axis' range (the picture's y range without one).
QPointF toViewRight(const QPointF &plot, const QSizeF &size, const ChartPicture &picture);

} // namespace ChartPainter
} // namespace tessivar
