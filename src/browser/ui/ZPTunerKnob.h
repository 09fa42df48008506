#pragma once

#include <QPixmap>
#include <QWidget>

namespace tessivar {

// A rotary knob of the heterodyne pop-over: a scale image with a knob image above it that
// turns by `angle` (radians, counter-clockwise, 0 up to 5). Dragging around the centre or
// scrolling turns it; an angle of 5 or more (also a turn below 0, which wraps by 6) is
// ignored, so the knob stops at its ends. The artwork is rendered for the screen's pixel
// ratio. GUI thread.
class ZPTunerKnob : public QWidget {
    Q_OBJECT
public:
    static constexpr double ImageSize = 82.5;

    float angle() const { return m_angle; }
    // Values of 5 or more are ignored.
    void setAngle(float angle);
    // The knob's centre as fractions of the width and height, and its radius as a fraction
    // of the height (each clamped to 0 .. 1); from points.
    void setPositionX(double x);
    void setPositionY(double y);
    void setRadius(double r);
    double positionX() const { return m_positionX; }
    double positionY() const { return m_positionY; }
    double radius() const { return m_radius; }
    QSize sizeHint() const override { return {110, 110}; }

Q_SIGNALS:
    void angleChanged(float angle);

protected:
    ZPTunerKnob(const QString &scaleImage, float initialAngle, float scrollStep,
                QWidget *parent);
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    // The frequency knob turns only between its own press and release.
    bool m_dragOnlyWhilePressed = false;

private:
    QPixmap image(const QString &name, QPixmap &cache) const;
    QPointF centre() const;

    QString m_scaleImage;
    float m_scrollStep;
    float m_angle = 0.0f;
    double m_positionX = 0.5;
    double m_positionY = 0.5;
    double m_radius = 0.0;
    QPointF m_mouseDownPoint;
    int m_controlState = 0;
    mutable QPixmap m_scaleCache;
    mutable QPixmap m_knobCache;
};

} // namespace tessivar
