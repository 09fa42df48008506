/*
 * Draws the sun graph and turns mouse presses and drags into moves of the SunBand. Every path that
 * moves the band goes through bandMoved, which copies the band's left edge into the picture,
 * repaints and emits tableIndexChanged when the band reports a first index. The band's geometry
 * depends on the widget width and the number of days, so it is reset for each new picture and each
 * resize.
 */
#include "graphs/ui/EVSunTimesGraph.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessivar {

EVSunTimesGraph::EVSunTimesGraph(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sunGraph"));
    setMinimumSize(400, 240);
}

void EVSunTimesGraph::setPicture(SunGraphPicture picture)
{
    m_picture = std::move(picture);
    m_band.setGeometry(width(), int(m_picture.sunData.size()));
    m_picture.bandLeft = m_band.left();
    update();
}

void EVSunTimesGraph::showToday(const QDate &today)
{
    bandMoved(m_band.placeAt(SunGraphGeometry::todayIndex(today)));
}

void EVSunTimesGraph::bandMoved(std::optional<int> index)
{
    m_picture.bandLeft = m_band.left();
    update();
    if (index)
        Q_EMIT tableIndexChanged(*index);
}

void EVSunTimesGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GraphPainting::paintSunGraph(painter, size(), m_picture);
}

void EVSunTimesGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_band.setGeometry(width(), int(m_picture.sunData.size()));
    m_picture.bandLeft = m_band.left();
}

void EVSunTimesGraph::mousePressEvent(QMouseEvent *event)
{
    bandMoved(m_band.press(event->position().x()));
}

void EVSunTimesGraph::mouseMoveEvent(QMouseEvent *event)
{
    if (m_band.isTracking())
        bandMoved(m_band.drag(event->position().x()));
}

void EVSunTimesGraph::mouseReleaseEvent(QMouseEvent *)
{
    // Release ends tracking; later moves are ignored until the next press.
    m_band.release();
}

} // namespace tessivar
