/*
 * Draws a scale image with a rotated knob image on top, and turns the knob from mouse drags and
 * wheel scrolls. Both input paths end in setAngle(). It asks HeterodyneControls::acceptedAngle
 * whether the new angle stands, then stores it, repaints and emits angleChanged. A drag hands the
 * previous and current mouse points, taken around the widget centre with y negated, to dragAngle;
 * the wheel turns notches into scroll units for scrollAngle. Both images are cached per device
 * pixel ratio and re-rendered only when that ratio changes.
 */
#include "browser/ui/ZPTunerKnob.h"

#include "browser/HeterodyneControls.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <numbers>

namespace tessivar {

namespace HC = HeterodyneControls;

ZPTunerKnob::ZPTunerKnob(const QString &scaleImage, float initialAngle, float scrollStep,
                         QWidget *parent)
    : QWidget(parent), m_scaleImage(scaleImage), m_scrollStep(scrollStep)
{
    setFocusPolicy(Qt::WheelFocus);
    setMinimumSize(90, 90);
    m_angle = initialAngle;
    m_radius = 0.0;
}

void ZPTunerKnob::setAngle(float angle)
{
    // A rejected angle leaves the stored angle, the picture and listeners untouched, with no
    // repaint and no signal.
    const auto accepted = HC::acceptedAngle(angle);
    if (!accepted)
        return;
    m_angle = *accepted;
    update();
    Q_EMIT angleChanged(m_angle);
}

void ZPTunerKnob::setPositionX(double x)
{
    // The 10-point offset is added before dividing, so with a width of 110 an x of 45 gives 55 /
    // 110 = 0.5. A widget not yet laid out (width 0) gets the centre, 0.5, instead of a division
    // by zero.
    m_positionX = width() > 0 ? std::clamp((x + 10.0) / width(), 0.0, 1.0) : 0.5;
}

void ZPTunerKnob::setPositionY(double y)
{
    m_positionY = height() > 0 ? std::clamp((y + 10.0) / height(), 0.0, 1.0) : 0.5;
}

void ZPTunerKnob::setRadius(double r)
{
    // A zero height gives a radius of 0 rather than dividing by zero.
    m_radius = height() > 0 ? std::clamp(r / height(), 0.0, 1.0) : 0.0;
}

QPointF ZPTunerKnob::centre() const
{
    return {width() / 2.0, height() / 2.0};
}

QPixmap ZPTunerKnob::image(const QString &name, QPixmap &cache) const
{
    const qreal ratio = devicePixelRatioF();
    // Re-rendering on a ratio change keeps the SVG sharp on a screen with another ratio; at ratio
    // 2 the side is ceil(82.5 × 2) = 165 pixels.
    if (cache.isNull() || cache.devicePixelRatio() != ratio) {
        QImageReader reader(QStringLiteral(":/heterodyne/%1.svg").arg(name));
        const int side = int(std::ceil(ImageSize * ratio));
        reader.setScaledSize(QSize(side, side));
        cache = QPixmap::fromImage(reader.read());
        cache.setDevicePixelRatio(ratio);
    }
    return cache;
}

void ZPTunerKnob::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centre();
    // The box is centred on the origin, so after translate() both images sit on the widget centre
    // and the rotation below turns the knob about its own middle.
    const QRectF box(-ImageSize / 2, -ImageSize / 2, ImageSize, ImageSize);
    painter.translate(c);
    // The scale is drawn before rotating, so only the knob image turns; an empty source rectangle
    // draws the whole pixmap.
    painter.drawPixmap(box, image(m_scaleImage, m_scaleCache), QRectF());
    // Counter-clockwise on screen, where y grows downwards.
    painter.rotate(-m_angle * 180.0 / std::numbers::pi);
    painter.drawPixmap(box, image(QStringLiteral("knob"), m_knobCache), QRectF());
}

void ZPTunerKnob::mousePressEvent(QMouseEvent *event)
{
    // Each move measures from this point and then advances it, so the first move after a press
    // turns by the angle swept since the press.
    m_mouseDownPoint = event->position();
    m_controlState = 1;
    event->accept();
}

void ZPTunerKnob::mouseMoveEvent(QMouseEvent *event)
{
    // Knobs with the flag ignore moves unless state 1 is set by a press on this widget; the
    // release clears it.
    if (m_dragOnlyWhilePressed && m_controlState != 1)
        return;
    const QPointF c = centre();
    const QPointF p = event->position();
    // Screen y grows downwards; the knob's angles grow counter-clockwise.
    const float next = HC::dragAngle(m_angle, float(c.x()), float(-c.y()),
                                     float(m_mouseDownPoint.x()), float(-m_mouseDownPoint.y()),
                                     float(p.x()), float(-p.y()));
    // The reference advances even when setAngle rejects the angle, so a rejected step is not
    // carried over into the next move.
    m_mouseDownPoint = p;
    setAngle(next);
}

void ZPTunerKnob::mouseReleaseEvent(QMouseEvent *)
{
    m_controlState = 0;
}

void ZPTunerKnob::wheelEvent(QWheelEvent *event)
{
    // One notch of a wheel (120 eighths of a degree) is one unit of scrolling.
    const float units = float(event->angleDelta().y()) / 120.0f;
    // A purely horizontal scroll has no y delta and changes nothing.
    if (units == 0.0f)
        return;
    setAngle(HC::scrollAngle(m_angle, units, m_scrollStep));
    event->accept();
}

} // namespace tessivar
