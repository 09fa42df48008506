#pragma once

#include "graphs/GraphPainting.h"

#include <QWidget>

class QAction;
class QToolButton;

namespace tessivar {

// The chart view of the nightly activity window: paints the picture its window hands it
// and keeps the y maximum in use. Its legend is shown and hidden by the corner button
// (there while a series is drawn) and the first item of its context menu, and dragged with
// the pointer anywhere over the chart. GUI thread.
class EVNocturnalGraph : public QWidget {
    Q_OBJECT
public:
    explicit EVNocturnalGraph(QWidget *parent = nullptr);

    // The window's picture; the legend's state stays the view's.
    void setPicture(NocturnalChartPicture picture);
    const NocturnalChartPicture &picture() const { return m_picture; }
    double maxYValue() const { return m_maxY; }

    void toggleLegend();
    bool isLegendShown() const { return m_picture.showLegend; }
    QToolButton *legendButton() const { return m_legendButton; }
    QAction *legendAction() const { return m_legendAction; }
    // The legend box in view coordinates; empty while it is not drawn.
    QRectF legendRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeButton();

    NocturnalChartPicture m_picture;
    double m_maxY = 5;
    QToolButton *m_legendButton = nullptr;
    QAction *m_legendAction = nullptr;
    bool m_dragging = false;
    QPointF m_dragFrom;
};

} // namespace tessivar
