#include "ui/ChartView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessivar {

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(false);
    setMinimumSize(200, 150);
}

void ChartView::setPicture(ChartPicture picture)
{
    m_picture = std::move(picture);
    m_gridValid = false;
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
    const bool plainInPlot = pressedInPlot(event);
    if (m_twoAxis && event->button() == Qt::LeftButton) {
        Q_EMIT pointPressed(pointAt(pos));
        return;
    }
    if (plainInPlot)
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
    if (m_twoAxis)
        showModifierCursor(event->modifiers());
    if (m_zooming) {
        m_dragCurrent = clampedToPlot(pos);
        update();
        return;
    }
    if (m_panning) {
        // Dragging right shows what lies left: the range moves against the pointer.
        const QPointF from = ChartPainter::toPlot(m_dragCurrent, size(), m_picture);
        const QPointF to = ChartPainter::toPlot(pos, size(), m_picture);
        m_dragCurrent = pos;
        if (m_twoAxis) {
            if (to != from)
                Q_EMIT panBothRequested(from - to);
        } else if (to.x() != from.x()) {
            Q_EMIT panRequested(from.x() - to.x());
        }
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
    if (m_twoAxis) {
        releaseTwoAxisZoom(event->position());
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
    m_gridValid = false;
    Q_EMIT resized();
}

} // namespace tessivar

// Two-axis mode.
namespace tessivar {

namespace {

// A zoom box must be wider and taller than this, or it would give a range of nothing.
constexpr double MinZoomBoxSide = 3;  // pixels
constexpr double WheelStep = 1.1;     // scale per wheel notch

} // namespace

void ChartView::setTwoAxisMode(bool on)
{
    m_twoAxis = on;
    // The pointer's shape follows the modifier keys, so moves without a button count.
    setMouseTracking(on);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (!on)
        unsetCursor();
}

int ChartView::pointAt(const QPointF &pos) const
{
    if (!m_picture.points)
        return -1;
    if (!m_gridValid) {
        QList<QPointF> view;
        view.reserve(m_picture.points->positions.size());
        for (const QPointF &p : m_picture.points->positions)
            view.append(ChartPainter::toView(p, size(), m_picture));
        m_grid.build(view, ChartPainter::plotArea(size(), m_picture), HitMargin);
        m_gridValid = true;
    }
    return m_grid.nearest(pos);
}

void ChartView::releaseTwoAxisZoom(const QPointF &releasePos)
{
    // The box as drawn: from the press to the release, held inside the plot area.
    const QPointF end = clampedToPlot(releasePos);
    const QPointF start = m_dragStart;
    endZoom();
    if (std::abs(end.x() - start.x()) <= MinZoomBoxSide
        || std::abs(end.y() - start.y()) <= MinZoomBoxSide)
        return;
    const QPointF a = ChartPainter::toPlot(start, size(), m_picture);
    const QPointF b = ChartPainter::toPlot(end, size(), m_picture);
    Q_EMIT zoomBoxRequested(QRectF(a, b).normalized());
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    if (!m_twoAxis || event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // Rolling away from the user zooms in: the ranges shrink about the pointer.
    const double notches = event->angleDelta().y() / 120.0;
    const double factor = std::pow(WheelStep, -notches);
    Q_EMIT scaleRequested(factor, ChartPainter::toPlot(event->position(), size(), m_picture));
    event->accept();
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    if (m_twoAxis)
        showModifierCursor(event->modifiers());
    QWidget::keyPressEvent(event);
}

void ChartView::keyReleaseEvent(QKeyEvent *event)
{
    if (m_twoAxis)
        showModifierCursor(event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void ChartView::enterEvent(QEnterEvent *event)
{
    if (m_twoAxis)
        showModifierCursor(QGuiApplication::queryKeyboardModifiers());
    QWidget::enterEvent(event);
}

void ChartView::showModifierCursor(Qt::KeyboardModifiers modifiers)
{
    // Shift wins over Ctrl here, though a press with both starts a zoom box.
    if (modifiers & Qt::ShiftModifier)
        setCursor(Qt::OpenHandCursor);
    else if (modifiers & Qt::ControlModifier)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

} // namespace tessivar
