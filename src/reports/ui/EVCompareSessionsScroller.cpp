/*
 * Paints translucent bands for two lists of row runs over the normal vertical scroll bar, each run
 * scaled from row positions to the bar's height. setMarkers replaces both lists and the row count
 * together and asks for a repaint. paintEvent draws the standard bar first and then the bands on
 * top of it.
 */
#include "reports/ui/EVCompareSessionsScroller.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessivar {

EVCompareSessionsScroller::EVCompareSessionsScroller(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("EVCompareSessionsScroller"));
}

void EVCompareSessionsScroller::setMarkers(const QList<RowRange> &left,
                                           const QList<RowRange> &right, qint64 elementCount)
{
    m_markersLeft = left;
    m_markersRight = right;
    m_elementCount = elementCount;
    update();
}

QRectF EVCompareSessionsScroller::markerRect(const RowRange &range, qint64 elementCount,
                                             const QSizeF &size)
{
    // A zero or negative row count gives an empty rectangle, so the division below never divides
    // by zero.
    if (elementCount <= 0)
        return {};
    const double count = double(elementCount);
    // Example: a run at row 50 of length 10 in 200 rows, on a 400 px bar, is drawn at y =
    // 50/200·400 = 100 with height 10/200·400 = 20.
    return QRectF(0, range.location / count * size.height(), size.width(),
                  range.length / count * size.height());
}

void EVCompareSessionsScroller::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    // Until a positive row count arrives, only the plain bar is drawn.
    if (m_elementCount <= 0)
        return;
    QPainter painter(this);
    // Source-over blending lets the translucent colours show the bar underneath.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto paint = [&](const QList<RowRange> &ranges, const QColor &colour) {
        for (const RowRange &range : ranges) {
            QRectF rect = markerRect(range, m_elementCount, size());
            // A run of one row in a long list still shows as a line.
            if (rect.height() < 1.0)
                rect.setHeight(1.0);
            // Only bands that meet the repainted area are filled.
            if (rect.intersects(event->rect()))
                painter.fillRect(rect, colour);
        }
    };
    QColor orange(255, 128, 0);
    orange.setAlphaF(0.3f);
    QColor blue(0, 0, 255);
    blue.setAlphaF(0.2f);
    paint(m_markersLeft, orange);
    // The right runs are painted last, so blue lies over orange wherever the two overlap.
    paint(m_markersRight, blue);
}

} // namespace tessivar
