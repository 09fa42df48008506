#pragma once

#include "ui/ChartPicture.h"

#include <QPointF>
#include <QWidget>

namespace tessivar {

// The widget of a chart: paints a ChartPicture and turns pointer gestures inside the plot
// area into requests in plot units. Ctrl-drag draws a rubber band and asks to zoom to its
// horizontal span; a Ctrl double click asks to zoom out; Shift-drag pans horizontally.
// The owner changes the picture in answer. GUI thread.
class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);

    const ChartPicture &picture() const { return m_picture; }
    void setPicture(ChartPicture picture);
    bool isZooming() const { return m_zooming; }
    // The rubber band in view coordinates while a zoom drag is in progress.
    QRectF rubberBand() const;

Q_SIGNALS:
    void zoomInRequested(double pressX, double releaseX);
    void zoomOutRequested();
    void panRequested(double dx);
    void resized();
    // A plain press (left button, no modifier) inside the plot area, in plot units.
    void plotPressed(const QPointF &plot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void endZoom();
    // Emits plotPressed for a plain press inside the plot area; false for any other.
    bool pressedInPlot(QMouseEvent *event);
    QPointF clampedToPlot(const QPointF &p) const;

    ChartPicture m_picture;
    bool m_zooming = false;
    bool m_panning = false;
    QPointF m_dragStart;
    QPointF m_dragCurrent;
};

} // namespace tessivar
