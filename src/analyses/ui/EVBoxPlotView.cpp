/*
 * Draws one box plot from an optional set of values. The setup method converts the seven floats
 * and asks for a repaint. The static paint lays the plot out through BoxPlotGeometry for any size,
 * so other painters can use it too.
 */
#include "analyses/ui/EVBoxPlotView.h"

#include <QPainter>

namespace tessivar {

EVBoxPlotView::EVBoxPlotView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(40, 140);
}

void EVBoxPlotView::setupBoxWithQuartileData(const std::optional<std::array<float, 7>> &values)
{
    m_values = values ? std::optional(BoxPlotValues::fromArray(*values)) : std::nullopt;
    update();
}

void EVBoxPlotView::paint(QPainter &painter, const QSizeF &size, const BoxPlotValues &values)
{
    const BoxPlotGeometry g = BoxPlotGeometry::of(values, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(g.upperWhisker);
    painter.drawLine(g.lowerWhisker);
    painter.setBrush(Qt::white);
    painter.drawRect(g.box);
    // The median is drawn last and in red, so it stays on top of the white box.
    painter.setPen(QPen(Qt::red, 1));
    painter.drawLine(g.median);
    painter.restore();
}

void EVBoxPlotView::paintEvent(QPaintEvent *)
{
    // Without values nothing is drawn.
    if (!m_values)
        return;
    QPainter painter(this);
    paint(painter, QSizeF(size()), *m_values);
}

} // namespace tessivar
