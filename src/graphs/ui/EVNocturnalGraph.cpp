/*
 * Paints the nightly activity chart from a picture its window hands in, and lets the user show,
 * hide and drag the legend. setPicture takes the window's picture but carries over the legend's
 * visibility and corner from the previous one, so what the user did to the legend survives every
 * rebuild. The corner button and the context-menu action both call toggleLegend. The mouse
 * handlers move the legend corner while a left-button drag that began inside legendRect is in
 * progress. Each paint stores the y maximum the painter used.
 */
#include "graphs/ui/EVNocturnalGraph.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace tessivar {

namespace {

// The legend button is a 16-pixel square placed 4 pixels in from the top and right edges;
// placeButton uses both values.
constexpr int ButtonSize = 16;
constexpr int ButtonInset = 4;

} // namespace

EVNocturnalGraph::EVNocturnalGraph(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noctGraph"));
    setMinimumSize(400, 260);
    setMouseTracking(true);
    m_legendAction = new QAction(tr("Show Legend"), this);
    connect(m_legendAction, &QAction::triggered, this, &EVNocturnalGraph::toggleLegend);
    m_legendButton = new QToolButton(this);
    m_legendButton->setObjectName(QStringLiteral("LegendButton"));
    m_legendButton->setIcon(QIcon(QStringLiteral(":/graphs/markers/NoctGraphLegend.svg")));
    m_legendButton->setIconSize(QSize(ButtonSize, ButtonSize));
    m_legendButton->setFixedSize(ButtonSize, ButtonSize);
    m_legendButton->setAutoRaise(true);
    m_legendButton->setToolTip(tr("Show or hide the legend"));
    m_legendButton->hide();
    connect(m_legendButton, &QToolButton::clicked, this, &EVNocturnalGraph::toggleLegend);
    // The button is positioned by hand, so it is placed now and again on every resize to stay in
    // the top-right corner.
    placeButton();
}

void EVNocturnalGraph::setPicture(NocturnalChartPicture picture)
{
    // Without these two copies, every picture from the window would reset the legend to whatever
    // visibility and corner that picture carries.
    picture.showLegend = m_picture.showLegend;
    picture.legendCorner = m_picture.legendCorner;
    m_picture = std::move(picture);
    // The button is hidden while no species series is visible (visibleSpecies is 0).
    m_legendButton->setVisible(m_picture.settings.visibleSpecies > 0);
    update();
}

QRectF EVNocturnalGraph::legendRect() const
{
    return GraphPainting::nocturnalLegendRect(size(), m_picture);
}

void EVNocturnalGraph::toggleLegend()
{
    m_picture.showLegend = !m_picture.showLegend;
    m_legendAction->setText(m_picture.showLegend ? tr("Hide Legend") : tr("Show Legend"));
    // Ends any drag in progress, so a toggle from the menu does not leave the pointer moving a
    // hidden legend.
    m_dragging = false;
    unsetCursor();
    update();
}

void EVNocturnalGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The painter returns the y maximum it chose, so maxYValue is only current after a paint.
    m_maxY = GraphPainting::paintNocturnalChart(painter, size(), m_picture);
}

void EVNocturnalGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

void EVNocturnalGraph::placeButton()
{
    m_legendButton->move(width() - ButtonInset - ButtonSize, ButtonInset);
}

void EVNocturnalGraph::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_legendAction);
    menu.exec(event->globalPos());
}

void EVNocturnalGraph::mousePressEvent(QMouseEvent *event)
{
    // Only a left press inside the drawn legend starts a drag; every other press goes to QWidget.
    if (event->button() == Qt::LeftButton && legendRect().contains(event->position())) {
        m_dragging = true;
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    QWidget::mousePressEvent(event);
}

void EVNocturnalGraph::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // The corner is kept in the chart's y-up frame.
        const QPointF moved = event->position() - m_dragFrom;
        m_dragFrom = event->position();
        // Example: moving the pointer 10 px right and 5 px down shifts the corner by (10, -5),
        // because screen y grows downward.
        m_picture.legendCorner += QPointF(moved.x(), -moved.y());
        update();
        return;
    }
    if (legendRect().contains(event->position()))
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void EVNocturnalGraph::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        // On release the cursor shows whether the pointer is still over the legend.
        setCursor(legendRect().contains(event->position()) ? Qt::OpenHandCursor
                                                           : Qt::ArrowCursor);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EVNocturnalGraph::leaveEvent(QEvent *event)
{
    // Leaving the widget during a drag keeps the closed hand, since the drag lasts until release.
    if (!m_dragging)
        unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace tessivar
