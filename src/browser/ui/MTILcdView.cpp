/*
 * Draws the text as seven-segment cells. HeterodyneControls::lcdCells splits the text into cells,
 * each with an x offset and either a dot flag or a segment mask. Each bit of a mask picks the lit
 * or the dim brush for one fixed segment shape. The setters store a new value and ask for a
 * repaint only when it differs from the old one.
 */
#include "browser/ui/MTILcdView.h"

#include "browser/HeterodyneControls.h"

#include <QPainter>
#include <QPolygonF>

namespace tessivar {

namespace {

// The hexagonal segments in a 50 x 90 cell, y upwards.
QPolygonF vertical(double x, double y)
{
    // Each segment is 10 units across and 38 long, with pointed ends.
    return QPolygonF({{x + 5, y}, {x, y + 5}, {x, y + 33}, {x + 5, y + 38}, {x + 10, y + 33},
                      {x + 10, y + 5}});
}

QPolygonF horizontal(double x, double y)
{
    return QPolygonF({{x, y + 5}, {x + 5, y}, {x + 33, y}, {x + 38, y + 5}, {x + 33, y + 10},
                      {x + 5, y + 10}});
}

struct Segment {
    int bit;
    QPolygonF shape;
};

const std::vector<Segment> &segments()
{
    // Bits map to segments in cell units, y upwards: 0x01 lower left, 0x02 upper left, 0x04 top,
    // 0x08 upper right, 0x10 lower right, 0x20 bottom, 0x40 middle.
    static const std::vector<Segment> all = {
        {0x01, vertical(0, 6)},    {0x02, vertical(0, 46)},   {0x04, horizontal(6, 80)},
        {0x08, vertical(40, 46)},  {0x10, vertical(40, 6)},   {0x20, horizontal(6, 0)},
        {0x40, horizontal(6, 40)},
    };
    return all;
}

} // namespace

MTILcdView::MTILcdView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frequencyDisplay"));
}

void MTILcdView::changed()
{
    // Counted per request, although Qt may fold several update() calls into one paint.
    ++m_redrawRequests;
    update();
}

void MTILcdView::setLitColor(const QColor &color)
{
    if (color == m_litColor)
        return;
    m_litColor = color;
    changed();
}

void MTILcdView::setDimColor(const QColor &color)
{
    if (color == m_dimColor)
        return;
    m_dimColor = color;
    changed();
}

void MTILcdView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed();
}

void MTILcdView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A drawing space 90 units high with y upwards.
    const double scale = height() / 90.0;
    // Only the height sets the scale. An 88 x 44 view gives 44/90, about 0.49 pixels per unit, so
    // a 50-unit cell is about 24 pixels wide.
    painter.translate(0, height());
    painter.scale(scale, -scale);
    for (const HeterodyneControls::LcdCell &cell : HeterodyneControls::lcdCells(m_text)) {
        // A decimal point is always drawn lit, as a circle near the bottom of its cell.
        if (cell.dot) {
            painter.setBrush(m_litColor);
            painter.drawEllipse(QRectF(cell.x + 0.75, 5.75, 8.5, 8.5));
            continue;
        }
        for (const Segment &segment : segments()) {
            // Every segment of a digit cell is drawn, unlit ones in the dim colour, so the whole
            // figure eight stays faintly visible.
            painter.setBrush((cell.mask & segment.bit) ? m_litColor : m_dimColor);
            painter.drawPolygon(segment.shape.translated(cell.x, 0));
        }
    }
}

} // namespace tessivar
