#include "analyses/ui/EVFrequencyPlot.h"

#include "analyses/plots/PixelAlign.h"
#include "ui/ImageBlur.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

constexpr double LineWidth = 1.0;  // pixelAlignStroke(0.5)

// A coordinate through the middle of a pixel, where a 1-px line is sharp.
double aligned(double v)
{
    return PixelAlign::pixelAlignPoint(QPointF(v, v), LineWidth).x();
}

QFont labelFont(double pixels)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
}

// Source-over of one premultiplied colour on a premultiplied pixel.
inline quint32 over(quint32 dst, quint32 src, quint32 srcAlpha)
{
    const quint32 keep = 255 - srcAlpha;
    const auto channel = [&](int shift) {
        const quint32 d = (dst >> shift) & 0xff;
        return ((src >> shift) & 0xff) + (d * keep + 127) / 255;
    };
    return (channel(24) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

} // namespace

EVFrequencyPlot::EVFrequencyPlot(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    m_band = QRectF(0, 0, 0, height());
}

void EVFrequencyPlot::setMaxFreq(double kHz)
{
    m_maxFreq = kHz;
    update();
}

void EVFrequencyPlot::setTimesArray(const QStringList &labels)
{
    m_timesArray = labels;
    update();
}

double EVFrequencyPlot::xScale() const
{
    const qsizetype units = m_timesArray.size() - 1;
    return units > 0 ? double(width()) / double(units) : double(width());
}

double EVFrequencyPlot::yScale() const
{
    return m_maxFreq > 0 ? double(height()) / m_maxFreq : 0.0;
}

void EVFrequencyPlot::setResult(FrequencyPlotResult result)
{
    m_result = std::move(result);
    m_infoText.clear();
    invalidateDots();
}

void EVFrequencyPlot::clearDots()
{
    m_result.dots.clear();
    m_infoText.clear();
    invalidateDots();
}

void EVFrequencyPlot::updateColors(int colorChoice)
{
    for (FrequencyDot &dot : m_result.dots) {
        if (dot.recording >= 0 && dot.recording < m_result.sources.size())
            dot.color = m_result.sources[dot.recording].colors.forChoice(colorChoice);
    }
    invalidateDots();
}

void EVFrequencyPlot::setBlurRadius(double radius)
{
    m_blurRadius = radius;
    invalidateDots();
}

void EVFrequencyPlot::toggleHistoLayer()
{
    m_histogramShown = !m_histogramShown;
    update();
}

void EVFrequencyPlot::zoomOut()
{
    m_zoom = FrequencyPlotZoom();
    invalidateDots();
    Q_EMIT zoomedInChanged(false);
}

void EVFrequencyPlot::invalidateDots()
{
    m_dotsValid = false;
    update();
}

QRectF EVFrequencyPlot::dotFrame(const FrequencyDot &dot) const
{
    const QSizeF built = m_result.layerSize;
    const double kx = built.width() > 0 ? width() / built.width() : 1.0;
    const double ky = built.height() > 0 ? height() / built.height() : 1.0;
    const double left = m_zoom.toView(dot.x * kx, width());
    return {left, dot.y * ky, m_zoom.dotWidth() * m_zoom.scale,
            FrequencyDotLayer::DotHeight};
}

QPointF EVFrequencyPlot::toPlot(QPointF widgetPoint) const
{
    return {widgetPoint.x(), height() - widgetPoint.y()};
}

QRectF EVFrequencyPlot::infoFrame() const
{
    return {20, height() - 20.0, 180, 13};
}

int EVFrequencyPlot::dotAtWidgetPoint(QPointF point) const
{
    const QPointF p = toPlot(point);
    for (std::size_t i = m_result.dots.size(); i-- > 0;) {
        const QRectF f = dotFrame(m_result.dots[i]);
        if (p.x() >= f.left() && p.x() < f.right() && p.y() >= f.top() && p.y() < f.bottom())
            return int(i);
    }
    return -1;
}

QImage EVFrequencyPlot::dotLayer(QSize pixels, double scaleX, double scaleY) const
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int w = image.width();
    const int h = image.height();
    const double viewHeight = height();
    for (const FrequencyDot &dot : m_result.dots) {
        const QRectF f = dotFrame(dot);
        const int x0 = std::max(0, int(std::lround(f.left() * scaleX)));
        const int x1 = std::min(w, std::max(x0 + 1, int(std::lround(f.right() * scaleX))));
        // Plot units grow upwards, image rows downwards.
        const int y0 = std::max(0, int(std::lround((viewHeight - f.bottom()) * scaleY)));
        const int y1 =
            std::min(h, std::max(y0 + 1, int(std::lround((viewHeight - f.top()) * scaleY))));
        if (x0 >= x1 || y0 >= y1)
            continue;
        const quint32 alpha =
            quint32(std::lround(std::clamp(dot.opacity, 0.0f, 1.0f) * float(qAlpha(dot.color))));
        if (alpha == 0)
            continue;
        const quint32 src = qPremultiply(qRgba(qRed(dot.color), qGreen(dot.color),
                                               qBlue(dot.color), int(alpha)));
        for (int y = y0; y < y1; ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = x0; x < x1; ++x)
                row[x] = alpha == 255 ? src : over(row[x], src, alpha);
        }
    }
    const double radius = m_blurRadius * std::max(scaleX, scaleY);
    if (radius > 0)
        return ImageBlur::gaussian(image, radius);
    return image;
}

void EVFrequencyPlot::paintAxis(QPainter &painter, const QSizeF &size) const
{
    const double h = size.height();
    painter.setFont(labelFont(11.5));
    const QFontMetricsF metrics(painter.font());
    QPainterPath lines;
    const qsizetype n = m_timesArray.size();
    if (n >= 2) {
        const QRectF frame = m_zoom.layerFrame(size);
        const double spacing = frame.width() / double(n - 1);
        const double ox = frame.x();
        const double baseline = h - 2.0 - metrics.descent();
        painter.drawText(QPointF(aligned(0) + 1.0 + ox, baseline), m_timesArray.first());
        for (qsizetype i = 1; i < n; ++i) {
            const double x = aligned(double(i) * spacing);
            lines.moveTo(ox + x, 0);
            lines.lineTo(ox + x, h);
            painter.drawText(QPointF(x + 1.0 + ox, baseline), m_timesArray[i]);
        }
    }
    const double perKHz = m_maxFreq > 0 ? h / m_maxFreq : 0.0;
    for (int k = 10; k <= 110; k += 10) {
        // Plot units grow upwards; flipping a whole-pixel height keeps the pixel centre.
        const double y = h - aligned(k * perKHz);
        painter.drawText(QPointF(1.0, y - metrics.descent()),
                         QStringLiteral("%1kHz").arg(k, 3, 10, QLatin1Char('0')));
        lines.moveTo(0, y);
        lines.lineTo(size.width(), y);
    }
    painter.setPen(QPen(Qt::black, LineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(lines);
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, h - 1));
}

void EVFrequencyPlot::paintHistogram(QPainter &painter, const QSizeF &size) const
{
    const double h = size.height();
    const QRectF frame(size.width() - HistogramWidth, 0, HistogramWidth, h);
    painter.save();
    painter.translate(frame.topLeft());
    painter.fillRect(QRectF(0, 0, HistogramWidth, h), Qt::white);
    const double perKHz = m_maxFreq > 0 ? h / m_maxFreq : 0.0;
    const int bands = FrequencyPlotValues::bandCount(m_maxFreq);
    QPainterPath grid;
    for (int i = 0; i < bands; ++i) {
        const double y = h - aligned(i * perKHz);
        grid.moveTo(0, y);
        grid.lineTo(HistogramWidth, y);
    }
    painter.setPen(QPen(Qt::black, 0.1));
    painter.drawPath(grid);
    const int shown = std::min(bands, int(m_result.histogram.size()));
    for (int i = 0; i < shown; ++i) {
        const double v = m_result.histogram[std::size_t(i)];
        if (v <= 0)
            continue;
        const double y = aligned(i * perKHz);
        painter.fillRect(QRectF(0, h - y - perKHz, v * HistogramWidth, perKHz), Qt::black);
    }
    painter.setPen(QPen(Qt::black, LineWidth));
    painter.drawRect(QRectF(0.5, 0.5, HistogramWidth - 1, h - 1));
    painter.restore();
}

void EVFrequencyPlot::paintPlot(QPainter &painter, const QSizeF &size) const
{
    const QTransform t = painter.worldTransform();
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    const QSize pixels(std::max(1, int(std::lround(size.width() * sx))),
                       std::max(1, int(std::lround(size.height() * sy))));

    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    // Band below the axis, the histogram, the dots over both, the label on top.
    if (m_trackingStarted && m_band.width() != 0) {
        const QRectF band = m_band.normalized();
        painter.setPen(QPen(Qt::red, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(band.left(), size.height() - band.bottom(), band.width(),
                                band.height()));
    }
    paintAxis(painter, size);
    if (m_histogramShown)
        paintHistogram(painter, size);
    const bool screen = std::abs(sx - devicePixelRatioF()) < 1e-6
                        && std::abs(sy - devicePixelRatioF()) < 1e-6 && size == QSizeF(this->size());
    if (screen) {
        if (!m_dotsValid || m_cachedDots.size() != pixels) {
            m_cachedDots = dotLayer(pixels, sx, sy);
            m_dotsValid = true;
        }
        painter.drawImage(QRectF(QPointF(0, 0), size), m_cachedDots);
    } else {
        painter.drawImage(QRectF(QPointF(0, 0), size), dotLayer(pixels, sx, sy));
    }
    if (!m_infoText.isEmpty()) {
        const QRectF info = infoFrame();
        const QRectF widgetFrame(info.left(), size.height() - info.bottom(), info.width(),
                                 info.height());
        painter.fillRect(widgetFrame, Qt::white);
        painter.setPen(Qt::black);
        painter.setFont(labelFont(11));
        painter.drawText(widgetFrame, Qt::AlignLeft | Qt::AlignVCenter, m_infoText);
    }
}

void EVFrequencyPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPlot(painter, size());
}

void EVFrequencyPlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The dots keep their place in the night and their frequency: their layer is drawn
    // again at the new size, without a build.
    invalidateDots();
}

void EVFrequencyPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF p = toPlot(event->position());
    // The label lies over the dots: a click on it reaches none of them.
    const bool onLabel = isInfoShown() && infoFrame().contains(p);
    const int dot = onLabel ? -1 : dotAtWidgetPoint(event->position());
    if (dot >= 0) {
        const int recording = m_result.dots[std::size_t(dot)].recording;
        m_infoText = m_result.sources.value(recording).filename;
        Q_EMIT recordingsPicked({recording});
    } else {
        m_infoText.clear();
    }
    if (!zoomedIn()) {
        m_trackingStarted = true;
        m_trackPoint = p;
    }
    update();
}

void EVFrequencyPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_trackingStarted)
        return;
    const QPointF p = toPlot(event->position());
    if (event->modifiers() & Qt::ControlModifier) {
        m_band = QRectF(m_trackPoint, QSizeF(p.x() - m_trackPoint.x(), p.y() - m_trackPoint.y()));
    } else {
        m_band = QRectF(m_trackPoint.x(), 0, p.x() - m_trackPoint.x(), height());
        if (!m_cursorPushed) {
            setCursor(Qt::SizeHorCursor);
            m_cursorPushed = true;
        }
    }
    update();
}

void EVFrequencyPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_trackingStarted || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QRectF band = FrequencyPlotZoom::normalizedBand(m_band);
    const bool dragged = m_band.width() != 0 || m_band.height() != 0;
    if (m_cursorPushed) {
        unsetCursor();
        m_cursorPushed = false;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // A Ctrl-click without a drag keeps the click's own selection.
        if (dragged) {
            QList<int> recordings;
            std::vector<bool> named(std::size_t(m_result.sources.size()), false);
            for (const FrequencyDot &dot : m_result.dots) {
                if (dot.recording < 0 || named[std::size_t(dot.recording)]
                    || !dotFrame(dot).intersects(band))
                    continue;
                named[std::size_t(dot.recording)] = true;
                recordings.append(dot.recording);
            }
            Q_EMIT recordingsPicked(recordings);
        }
    } else if (FrequencyPlotZoom::zoomsIn(band)) {
        m_zoom = FrequencyPlotZoom::forBand(band, width());
        invalidateDots();
        Q_EMIT zoomedInChanged(true);
    }
    m_trackingStarted = false;
    m_trackPoint = QPointF();
    m_band = QRectF(0, 0, 0, height());
    update();
}

} // namespace tessivar
