#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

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
    double yMajor = 1;
    QString yTitle;
    QList<Band> bands;
    QList<Series> series;
    bool legendVisible = true;
    bool legendRight = true;
    double fontSize = 12;
};

// Paints ChartPicture and maps between view and plot coordinates. Stateless; GUI thread
// (or any thread with its own painter).
namespace ChartPainter {

void paint(QPainter &painter, const QSizeF &size, const ChartPicture &picture);
// The plot area inside a view of `size`.
QRectF plotArea(const QSizeF &size, const ChartPicture &picture);
// View point to plot coordinates and back.
QPointF toPlot(const QPointF &view, const QSizeF &size, const ChartPicture &picture);
QPointF toView(const QPointF &plot, const QSizeF &size, const ChartPicture &picture);

} // namespace ChartPainter
} // namespace tessivar
