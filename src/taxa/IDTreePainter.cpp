/*
 * Draws an IDTreeScene with QPainter, using Flip to turn the scene's y-up points, rects and lines
 * into the device's y-down ones. paintTree lays down the background, frame, caption and scale bar,
 * then the shadow, boxes with labels, lines, wedges and counts in that order, so later items cover
 * earlier ones. paintPies washes the finished tree white and draws the pies translucently over it.
 * Each function saves and restores the painter around its work.
 */
#include "taxa/IDTreePainter.h"

#include "taxa/IDTreeLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessivar::IDTreePainter {

namespace {

// The layer opacities of the pie overlay: its white wash, and the pies within it.
constexpr double WashOpacity = 0.33;
// Half the wash's opacity: 0.5 × 0.33 = 0.165.
constexpr double PieOpacity = 0.5 * WashOpacity;
constexpr double WedgeRadius = 7;

struct Flip {
    double height;
    QPointF operator()(const QPointF &p) const { return {p.x(), height - p.y()}; }
    // A y-up rect's y is its bottom edge, so its device top is height − y − rect height: in a
    // 400-high view, a rect at y 50 that is 20 tall has its top at 330.
    QRectF operator()(const QRectF &r) const
    {
        return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
    }
    QLineF operator()(const QLineF &l) const { return QLineF((*this)(l.p1()), (*this)(l.p2())); }
};

// A sector in y-down coordinates from an angle counted counter-clockwise in y-up ones:
// the device's counter-clockwise arc is the same turn once the centre is flipped.
QPainterPath sector(const QPointF &centre, double radius, double start, double span)
{
    QPainterPath path(centre);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start,
               span);
    path.closeSubpath();
    return path;
}

// Parallel strokes 5 apart turned ±45° across the box, clipped to it.
void hatch(QPainter &painter, const QRectF &box, bool rising)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(QPen(QColor::fromRgbF(0.5f, 0.6f, 0.5f, 0.6f), 1.0));
    // Steps of 5√2 ≈ 7.07 along x put the 45° strokes 5 apart. Starting h + step before the left
    // edge and running as far past the right edge covers the corners that slanted strokes would
    // otherwise leave bare.
    const double step = 5 * std::sqrt(2.0);  // 5 apart across the strokes
    const double h = box.height();
    for (double x = box.left() - h - step; x < box.right() + h + step; x += step) {
        if (rising)
            painter.drawLine(QPointF(x, box.bottom()), QPointF(x + h, box.top()));
        else
            painter.drawLine(QPointF(x, box.top()), QPointF(x + h, box.bottom()));
    }
    painter.restore();
}

} // namespace

void paintTree(QPainter &painter, const IDTreeScene &scene)
{
    const Flip flip{scene.size.height()};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF view(QPointF(0, 0), scene.size);
    painter.fillRect(view, Qt::white);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawRect(view.adjusted(0.5, 0.5, -0.5, -0.5));

    painter.setFont(IDTreeLayout::captionFont());
    painter.drawText(flip(scene.captionBaseline), scene.caption);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(flip(scene.scaleBar));
    painter.setFont(IDTreeLayout::scaleFont());
    painter.drawText(flip(scene.scaleTextBaseline), scene.scaleText);

    // The shadow: a translucent copy 2 to the right and 2 down, drawn first.
    const QPointF shadowOffset(2, 2);
    const QColor shadow(0, 0, 0, 60);
    painter.setPen(QPen(shadow, 1.0));
    for (const IDTreeScene::Box &box : scene.boxes)
        painter.drawRect(flip(box.rect).translated(shadowOffset));
    for (const QLineF &line : scene.lines)
        painter.drawLine(flip(line).translated(shadowOffset));

    painter.setFont(IDTreeLayout::labelFont());
    for (const IDTreeScene::Box &box : scene.boxes) {
        const QRectF rect = flip(box.rect);
        // A valid fill takes precedence over hatching; a box with neither is only outlined.
        if (box.fill.isValid())
            painter.fillRect(rect, box.fill);
        else if (box.hatch != IDTreeScene::Hatch::None)
            hatch(painter, rect, box.hatch == IDTreeScene::Hatch::Rising);
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        painter.drawText(flip(box.labelBaseline), box.node ? box.node->label : QString());
    }
    painter.setPen(QPen(Qt::black, 0.5));
    for (const QLineF &line : scene.lines)
        painter.drawLine(flip(line));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.449f, 0.616f, 0.072f, 1.0f));
    for (const IDTreeScene::Wedge &wedge : scene.wedges)
        painter.drawPath(sector(flip(wedge.centre), WedgeRadius, 90.0, wedge.fraction * 360.0));

    // Counts: the white box's corner is its bottom left; the text sits 2 in from it.
    for (const IDTreeScene::Count &count : scene.counts) {
        const QRectF box = flip(count.box);
        painter.fillRect(box, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(box.left() + 2, box.bottom() - 2), count.text);
    }
    painter.restore();
}

void paintPies(QPainter &painter, const IDTreeScene &scene)
{
    const Flip flip{scene.size.height()};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The wash and the pies each set their own opacity, so pie colours come through at 0.165 over
    // a tree already dimmed by the wash.
    painter.setOpacity(WashOpacity);
    painter.fillRect(QRectF(QPointF(0, 0), scene.size), Qt::white);
    painter.setOpacity(PieOpacity);
    painter.setPen(Qt::NoPen);
    for (const IDTreeScene::Pie &pie : scene.pies)
        for (const IDTreeScene::Sector &s : pie.sectors) {
            painter.setBrush(s.color);
            painter.drawPath(sector(flip(pie.centre), pie.radius, s.startDegrees,
                                    s.spanDegrees));
        }
    painter.restore();
}

void paint(QPainter &painter, const IDTreeScene &scene)
{
    paintTree(painter, scene);
    // The overlay is painted after the tree so its wash lies over it.
    if (scene.showPieCharts)
        paintPies(painter, scene);
}

} // namespace tessivar::IDTreePainter
