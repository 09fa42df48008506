#pragma once

#include "graphs/GraphPainting.h"

#include <QWidget>

namespace tessivar {

// The drawing surface of the yearly activity window: the image between run bars, axes,
// sun curves and moons, and the selection rectangle that a Ctrl-drag draws. On release
// with Ctrl it asks its window to select what the rectangle holds. GUI thread.
class YearGraphView : public QWidget {
    Q_OBJECT
public:
    explicit YearGraphView(QWidget *parent = nullptr);

    void setPicture(YearGraphPicture picture);
    const YearGraphPicture &picture() const { return m_picture; }
    YearGraphPicture &picture() { return m_picture; }
    // Shows the selection thick with a shadow (it selected) or hides it (it did not).
    void selectionAnswered(bool kept);

Q_SIGNALS:
    // A Ctrl-drag ended; the rectangle in view coordinates (y-down).
    void selectionRequested(const QRectF &rectangle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    YearGraphPicture m_picture;
    QPointF m_pressed;
};

} // namespace tessivar
