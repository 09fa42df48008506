#pragma once

#include "ui/ChartPicture.h"
#include "ui/ChartPointGrid.h"

#include <QPointF>
#include <QWidget>

namespace tessivar {

// The widget of a chart: paints a ChartPicture and turns pointer gestures inside the plot
// area into requests in plot units. Ctrl-drag draws a rubber band and asks to zoom to its
// horizontal span; a Ctrl double click asks to zoom out; Shift-drag pans horizontally (in
// two-axis mode, both axes: see setTwoAxisMode()).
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

    // Two-axis mode, for scatter charts: the zoom box spans both axes and asks for its
    // rectangle when both sides exceed 3 px, Shift-drag pans both axes, the wheel scales
    // both about the pointer, a plain press reports the dot under it, and Shift and Ctrl
    // show their cursors (open hand, pointing hand).
    void setTwoAxisMode(bool on);
    bool twoAxisMode() const { return m_twoAxis; }
    // The dot of the picture's point series within the hit margin of `pos` (view); -1.
    int pointAt(const QPointF &pos) const;
    static constexpr double HitMargin = 10;  // pixels

Q_SIGNALS:
    void zoomInRequested(double pressX, double releaseX);
    void zoomOutRequested();
    void panRequested(double dx);
    void resized();
    // Two-axis mode: the zoom box (plot units, normalised), a pan by a plot-unit vector,
    // a scaling of both ranges by `factor` about `centre` (plot units), and a plain press:
    // the index of the dot under it, or -1 on empty chart area.
    void zoomBoxRequested(const QRectF &plotRect);
    void panBothRequested(const QPointF &delta);
    void scaleRequested(double factor, const QPointF &centre);
    void pointPressed(int index);
    // A plain press (left button, no modifier) inside the plot area, in plot units.
    void plotPressed(const QPointF &plot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void showModifierCursor(Qt::KeyboardModifiers modifiers);
    void releaseTwoAxisZoom(const QPointF &releasePos);
    void endZoom();
    // Emits plotPressed for a plain press inside the plot area; false for any other.
    bool pressedInPlot(QMouseEvent *event);
    QPointF clampedToPlot(const QPointF &p) const;

    ChartPicture m_picture;
    bool m_zooming = false;
    bool m_panning = false;
    QPointF m_dragStart;
    QPointF m_dragCurrent;
    bool m_twoAxis = false;
    mutable ChartPointGrid m_grid;
    mutable bool m_gridValid = false;
};

} // namespace tessivar
