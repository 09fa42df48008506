#include "ui/ChartView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tessivar {

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(false);
    setMinimumSize(200, 150);
}

void ChartView::setPicture(ChartPicture picture)
{
    m_picture = std::move(picture);
    update();
}

QRectF ChartView::rubberBand() const
{
    if (!m_zooming)
        return {};
    return QRectF(m_dragStart, m_dragCurrent).normalized();
}

QPointF ChartView::clampedToPlot(const QPointF &p) const
{
    const QRectF area = ChartPainter::plotArea(size(), m_picture);
    return {std::clamp(p.x(), area.left(), area.right()),
            std::clamp(p.y(), area.top(), area.bottom())};
}

void ChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ChartPainter::paint(p, size(), m_picture);
    if (m_zooming) {
        p.setPen(QPen(Qt::darkGray, 1.0));
        p.setBrush(QColor(0, 0, 255, 51));
        p.drawRect(rubberBand());
    }
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const bool inside = ChartPainter::plotArea(size(), m_picture).contains(pos);
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        if (!m_zooming && inside) {
            m_zooming = true;
            m_dragStart = m_dragCurrent = pos;
            update();
        }
        return;
    }
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)) {
        m_panning = true;
        m_dragCurrent = pos;
        return;
    }
    if (pressedInPlot(event))
        return;
    QWidget::mousePressEvent(event);
}

bool ChartView::pressedInPlot(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier
        || !ChartPainter::plotArea(size(), m_picture).contains(pos))
        return false;
    Q_EMIT plotPressed(ChartPainter::toPlot(pos, size(), m_picture));
    return true;
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_zooming) {
        m_dragCurrent = clampedToPlot(pos);
        update();
        return;
    }
    if (m_panning) {
        // Dragging right shows what lies left: the range moves against the pointer.
        const double from = ChartPainter::toPlot(m_dragCurrent, size(), m_picture).x();
        const double to = ChartPainter::toPlot(pos, size(), m_picture).x();
        m_dragCurrent = pos;
        if (to != from)
            Q_EMIT panRequested(from - to);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning) {
        m_panning = false;
        return;
    }
    if (!m_zooming) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF end = clampedToPlot(event->position());
    const double x1 = ChartPainter::toPlot(m_dragStart, size(), m_picture).x();
    const double x2 = ChartPainter::toPlot(end, size(), m_picture).x();
    endZoom();
    if (x1 != x2)
        Q_EMIT zoomInRequested(x1, x2);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const bool inside = ChartPainter::plotArea(size(), m_picture).contains(event->position());
    if ((event->modifiers() & Qt::ControlModifier) && inside) {
        endZoom();
        Q_EMIT zoomOutRequested();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ChartView::endZoom()
{
    m_zooming = false;
    m_dragStart = m_dragCurrent = QPointF();
    update();
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

} // namespace tessivar
