/*
 * Holds one YearGraphPicture and repaints it through GraphPainting::paintYearGraph on each update;
 * the mouse handlers edit that picture's selection in place. A press clears any selection,
 * Ctrl-held moves and releases stretch the rectangle from the press point, and a Ctrl release
 * emits it, after which selectionAnswered keeps the rectangle or clears it.
 */
#include "graphs/ui/YearGraphView.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessivar {

YearGraphView::YearGraphView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("yearView"));
    setMinimumSize(500, 300);
}

void YearGraphView::setPicture(YearGraphPicture picture)
{
    m_picture = std::move(picture);
    update();
}

void YearGraphView::selectionAnswered(bool kept)
{
    m_picture.selectionKept = kept;
    if (!kept)
        m_picture.selection = QRectF();
    update();
}

void YearGraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GraphPainting::paintYearGraph(painter, size(), m_picture);
}

void YearGraphView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->position();
    m_picture.selection = QRectF();
    m_picture.selectionKept = false;
    update();
}

void YearGraphView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    m_picture.selection = QRectF(m_pressed, event->position());
    update();
}

void YearGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without Ctrl leaves whatever rectangle is drawn and requests nothing.
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    m_picture.selection = QRectF(m_pressed, event->position());
    update();
    // Normalized so that a drag up or to the left still yields a positive width and height.
    Q_EMIT selectionRequested(m_picture.selection.normalized());
}

} // namespace tessivar
