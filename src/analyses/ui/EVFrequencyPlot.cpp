/*
 * Draws the frequency plot: a white field with time and frequency grid lines, an optional
 * frequency histogram at the right, one small rectangle per call, a red drag band and a file-name
 * label. Plot coordinates grow upwards from the bottom edge, so toPlot and the paint code flip y.
 * The dots are rasterised on the thread pool into an image kept with a generation number and its
 * pixel size; every change bumps the generation, and paintEvent asks for a new layer when the
 * cached one is stale while still drawing the old one stretched. Mouse handling picks dots, zooms
 * on a dragged time band and, with Ctrl, picks every recording in a rectangle.
 */
#include "analyses/ui/EVFrequencyPlot.h"

#include "analyses/plots/PixelAlign.h"
#include "ui/ImageBlur.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // The pixel size is rounded and at least 1, e.g. 11.5 becomes 12.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
}

// Source-over of one premultiplied colour on a premultiplied pixel: the pixel's four
// channels scaled by the rest of the alpha two at a time.
inline quint32 over(quint32 dst, quint32 src, quint32 srcAlpha)
{
    // The red/blue and alpha/green pairs are each scaled by keep/255 in one 32-bit product; adding
    // the high byte back and 0x80 rounds the division by 255. Trace: keep 255 with a channel of
    // 200 gives 51000, plus 199 plus 128 is 51327, shifted to 200, so the pixel is unchanged; keep
    // 0 gives 0 and the source alone.
    const quint32 keep = 255 - srcAlpha;
    quint32 even = (dst & 0x00ff00ffu) * keep;
    even = ((even + ((even >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    quint32 odd = ((dst >> 8) & 0x00ff00ffu) * keep;
    odd = (odd + ((odd >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return src + (even | odd);
}

} // namespace

EVFrequencyPlot::EVFrequencyPlot(QWidget *parent) : QWidget(parent)
{
    // Opaque painting holds because paintLayers fills the whole widget white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    // The band's rest state: zero width and the full height, the same state mouseReleaseEvent
    // restores.
    m_band = QRectF(0, 0, 0, height());
    connect(&m_layerWatcher, &QFutureWatcher<QImage>::finished, this,
            &EVFrequencyPlot::dotLayerDone);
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
    // Pixels per time unit: 9 labels make 8 units, so a width of 800 gives 100; with fewer than
    // two labels the whole width counts as one unit.
    const qsizetype units = m_timesArray.size() - 1;
    return units > 0 ? double(width()) / double(units) : double(width());
}

double EVFrequencyPlot::yScale() const
{
    // Pixels per kHz, e.g. 600 px over 120 kHz gives 5; 0 while no top frequency is set.
    return m_maxFreq > 0 ? double(height()) / m_maxFreq : 0.0;
}

void EVFrequencyPlot::setResult(FrequencyPlotResult result)
{
    m_result = std::move(result);
    // The label named a recording of the previous result, so it is cleared.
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
    // Colours change in place from each dot's source; a dot whose recording index lies outside the
    // sources keeps its colour, and no position changes.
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
    // Results, colours, blur, zoom and size changes all pass through here; the cached layer then
    // no longer matches and the next paintEvent requests a new one.
    ++m_layerGeneration;
    update();
}

bool EVFrequencyPlot::isDotLayerCurrent() const
{
    // Current means the same generation and the same size in device pixels, so a resize or a move
    // to a screen with another pixel ratio also makes the layer stale.
    return m_cachedGeneration == m_layerGeneration
           && m_cachedDots.size() == (QSizeF(size()) * devicePixelRatioF()).toSize();
}

QRectF EVFrequencyPlot::frameOf(const FrequencyDot &dot, QSizeF viewSize, QSizeF builtSize,
                                const FrequencyPlotZoom &zoom)
{
    // Dots were placed for the size at build time and are stretched to the present size: built 800
    // wide and shown 1000 wide, x 400 becomes 500 before the zoom maps it; a zero built size
    // leaves coordinates unscaled.
    const double kx = builtSize.width() > 0 ? viewSize.width() / builtSize.width() : 1.0;
    const double ky = builtSize.height() > 0 ? viewSize.height() / builtSize.height() : 1.0;
    const double left = zoom.toView(dot.x * kx, viewSize.width());
    // The height is the fixed DotHeight in plot units; the width is the zoom's dot width times its
    // scale.
    return {left, dot.y * ky, zoom.dotWidth() * zoom.scale, FrequencyDotLayer::DotHeight};
}

QRectF EVFrequencyPlot::dotFrame(const FrequencyDot &dot) const
{
    return frameOf(dot, size(), m_result.layerSize, m_zoom);
}

EVFrequencyPlot::DotLayerRequest EVFrequencyPlot::layerRequest(QSize pixels, double scaleX,
                                                               double scaleY) const
{
    DotLayerRequest request;
    // The request holds copies of the dots and settings, so the renderer reads nothing of the
    // widget while it runs.
    request.dots = m_result.dots;
    request.viewSize = size();
    request.builtSize = m_result.layerSize;
    request.zoom = m_zoom;
    request.blurRadius = m_blurRadius;
    request.pixels = pixels;
    request.scaleX = scaleX;
    request.scaleY = scaleY;
    request.generation = m_layerGeneration;
    return request;
}

void EVFrequencyPlot::requestDotLayer()
{
    // A layer for this generation already being rendered is not asked for twice; otherwise a new
    // render starts.
    if (m_pendingGeneration == m_layerGeneration && m_layerWatcher.isRunning())
        return;
    const double ratio = devicePixelRatioF();
    DotLayerRequest request =
        layerRequest((QSizeF(size()) * ratio).toSize(), ratio, ratio);
    m_pendingGeneration = request.generation;
    // setFuture makes the watcher follow only the new future, so the result of an earlier render
    // is never delivered.
    m_layerWatcher.setFuture(QtConcurrent::run(
        [request = std::move(request)] { return renderDotLayer(request); }));
}

void EVFrequencyPlot::dotLayerDone()
{
    const QFuture<QImage> future = m_layerWatcher.future();
    if (future.isCanceled() || future.resultCount() == 0)
        return;
    m_cachedDots = future.result();
    // The watcher reports only the future set last, whose generation is m_pendingGeneration.
    m_cachedGeneration = m_pendingGeneration;
    update();
}

QPointF EVFrequencyPlot::toPlot(QPointF widgetPoint) const
{
    return {widgetPoint.x(), height() - widgetPoint.y()};
}

QRectF EVFrequencyPlot::infoFrame() const
{
    // In plot units; flipped in paintLayers, the label spans 7 to 20 px below the widget's top
    // edge, from x 20 to 200.
    return {20, height() - 20.0, 180, 13};
}

int EVFrequencyPlot::dotAtWidgetPoint(QPointF point) const
{
    const QPointF p = toPlot(point);
    // Searches from the last dot back, so where dots overlap the one drawn on top wins; frames are
    // half-open.
    for (std::size_t i = m_result.dots.size(); i-- > 0;) {
        const QRectF f = dotFrame(m_result.dots[i]);
        if (p.x() >= f.left() && p.x() < f.right() && p.y() >= f.top() && p.y() < f.bottom())
            return int(i);
    }
    return -1;
}

// Uses only the request, so it can run on the thread pool and also synchronously for export.
QImage EVFrequencyPlot::renderDotLayer(const DotLayerRequest &request)
{
    const QSize pixels = request.pixels;
    const double scaleX = request.scaleX;
    const double scaleY = request.scaleY;
    // A dot as drawn: its pixel rectangle and premultiplied colour.
    struct Stamp {
        int x0, x1, y0, y1;
        quint32 color;
        quint32 alpha;
    };
    const int w = pixels.width();
    const int h = pixels.height();
    const double viewHeight = request.viewSize.height();

    // Every dot's pixel rectangle and premultiplied colour, worked out in slices side by
    // side; a dot drawn as nothing keeps an empty rectangle.
    std::vector<Stamp> stamps(request.dots.size());
    // Dots are split into slices of 16384 handled in parallel; each task writes only its own
    // stamps.
    const std::size_t slice = 16384;
    QList<std::size_t> slices;
    for (std::size_t first = 0; first < stamps.size(); first += slice)
        slices.append(first);
    QtConcurrent::blockingMap(slices, [&](std::size_t first) {
        const std::size_t end = std::min(stamps.size(), first + slice);
        for (std::size_t i = first; i < end; ++i) {
            const FrequencyDot &dot = request.dots[i];
            const QRectF f = frameOf(dot, request.viewSize, request.builtSize, request.zoom);
            Stamp &s = stamps[i];
            s.x0 = std::max(0, int(std::lround(f.left() * scaleX)));
            // x1 is at least x0 + 1, so a dot narrower than a pixel still covers one column; x1 is
            // clamped to the image width.
            s.x1 = std::min(w, std::max(s.x0 + 1, int(std::lround(f.right() * scaleX))));
            // Plot units grow upwards, image rows downwards.
            s.y0 = std::max(0, int(std::lround((viewHeight - f.bottom()) * scaleY)));
            s.y1 = std::min(
                h, std::max(s.y0 + 1, int(std::lround((viewHeight - f.top()) * scaleY))));
            // The dot's opacity, clamped to 0..1, times its colour's alpha: 0.5 of 255 gives 128.
            s.alpha = quint32(
                std::lround(std::clamp(dot.opacity, 0.0f, 1.0f) * float(qAlpha(dot.color))));
            if (s.x0 >= s.x1 || s.y0 >= s.y1 || s.alpha == 0) {
                // y1 = y0 marks the stamp empty: the strip loop draws no row of it and its colour
                // is never read.
                s.y1 = s.y0;
                continue;
            }
            s.color = qPremultiply(
                qRgba(qRed(dot.color), qGreen(dot.color), qBlue(dot.color), int(s.alpha)));
        }
    });

    // Strips of rows, drawn and blurred side by side; each strip is drawn with the rows the
    // blur reaches beyond it, so that the strips join without a seam, and takes the dots
    // that touch those rows in drawing order.
    const double radius = request.blurRadius * std::max(scaleX, scaleY);
    // Three radii in device pixels, at least 1 when blurring: blur 1.0 at a pixel ratio of 2 gives
    // radius 2 and a reach of 6 rows.
    const int reach = radius > 0 ? std::max(1, int(std::ceil(3 * radius))) : 0;
    // One strip per ideal thread, but no more than h/32 strips, so each has about 32 rows or more;
    // never fewer than one strip.
    const int strips = std::clamp(QThread::idealThreadCount(), 1, std::max(1, h / 32));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    QList<int> indexes;
    for (int i = 0; i < strips; ++i)
        indexes.append(i);
    QtConcurrent::blockingMap(indexes, [&](int index) {
        // Computed in 64 bits; neighbouring strips share their bounds, so together the strips
        // cover rows 0 to h exactly once.
        const int first = int(qint64(h) * index / strips);
        const int last = int(qint64(h) * (index + 1) / strips);
        const int top = std::max(0, first - reach);
        const int bottom = std::min(h, last + reach);
        QImage strip(w, bottom - top, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        // Each strip walks all stamps in dot order, so overlapping dots blend in the same order in
        // every strip.
        for (const Stamp &s : stamps) {
            const int y0 = std::max(s.y0, top);
            const int y1 = std::min(s.y1, bottom);
            for (int y = y0; y < y1; ++y) {
                auto *row = reinterpret_cast<quint32 *>(strip.scanLine(y - top));
                for (int x = s.x0; x < s.x1; ++x)
                    row[x] = s.alpha == 255 ? s.color : over(row[x], s.color, s.alpha);
            }
        }
        if (reach > 0)
            strip = ImageBlur::gaussian(strip, radius)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Only the strip's own rows go to the output; the margin rows served the blur alone.
        for (int y = first; y < last; ++y)
            std::memcpy(out.scanLine(y), strip.constScanLine(y - top), std::size_t(w) * 4);
    });
    return out;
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
        // n labels make n - 1 equal intervals across the zoomed layer frame, shifted by the
        // frame's x.
        const double spacing = frame.width() / double(n - 1);
        const double ox = frame.x();
        const double baseline = h - 2.0 - metrics.descent();
        // The first label stands at the left edge without a line; each later label gets a
        // full-height line.
        painter.drawText(QPointF(aligned(0) + 1.0 + ox, baseline), m_timesArray.first());
        for (qsizetype i = 1; i < n; ++i) {
            const double x = aligned(double(i) * spacing);
            lines.moveTo(ox + x, 0);
            lines.lineTo(ox + x, h);
            painter.drawText(QPointF(x + 1.0 + ox, baseline), m_timesArray[i]);
        }
    }
    const double perKHz = m_maxFreq > 0 ? h / m_maxFreq : 0.0;
    // Lines every 10 kHz from 10 to 110, each at a pixel centre; with 600 px over 120 kHz, 10 kHz
    // lies about 50 px above the bottom. Labels are zero-padded to three digits, as in 010kHz.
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
    // Inset by half a pixel so the 1 px border lies inside the widget.
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, h - 1));
}

void EVFrequencyPlot::paintHistogram(QPainter &painter, const QSizeF &size) const
{
    const double h = size.height();
    // A white strip HistogramWidth wide at the right edge, painted over the axis.
    const QRectF frame(size.width() - HistogramWidth, 0, HistogramWidth, h);
    painter.save();
    painter.translate(frame.topLeft());
    painter.fillRect(QRectF(0, 0, HistogramWidth, h), Qt::white);
    const double perKHz = m_maxFreq > 0 ? h / m_maxFreq : 0.0;
    // Each band is perKHz high, i.e. 1 kHz; bandCount gives how many fit under the top frequency.
    const int bands = FrequencyPlotValues::bandCount(m_maxFreq);
    QPainterPath grid;
    for (int i = 0; i < bands; ++i) {
        const double y = h - aligned(i * perKHz);
        grid.moveTo(0, y);
        grid.lineTo(HistogramWidth, y);
    }
    painter.setPen(QPen(Qt::black, 0.1));
    painter.drawPath(grid);
    // Bands beyond the grid or beyond the histogram data are not drawn.
    const int shown = std::min(bands, int(m_result.histogram.size()));
    for (int i = 0; i < shown; ++i) {
        const double v = m_result.histogram[std::size_t(i)];
        if (v <= 0)
            continue;
        const double y = aligned(i * perKHz);
        // A bar's length is its value times the strip width, so 0.5 fills half; band i spans i to
        // i + 1 kHz above the bottom.
        painter.fillRect(QRectF(0, h - y - perKHz, v * HistogramWidth, perKHz), Qt::black);
    }
    painter.setPen(QPen(Qt::black, LineWidth));
    painter.drawRect(QRectF(0.5, 0.5, HistogramWidth - 1, h - 1));
    painter.restore();
}

void EVFrequencyPlot::paintPlot(QPainter &painter, const QSizeF &size) const
{
    // For export: the dot layer is rendered anew at the painter's scale rather than taken from the
    // cache.
    paintLayers(painter, size, false);
}

void EVFrequencyPlot::paintLayers(QPainter &painter, const QSizeF &size, bool onScreen) const
{
    const QTransform t = painter.worldTransform();
    // The lengths of the transform's axes, so a rotation does not change them: a painter scaled by
    // 2 turns a 1000 by 600 plot into a 2000 by 1200 layer.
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
        // The band is in plot units; its bottom is flipped into a widget top.
        painter.drawRect(QRectF(band.left(), size.height() - band.bottom(), band.width(),
                                band.height()));
    }
    paintAxis(painter, size);
    if (m_histogramShown)
        paintHistogram(painter, size);
    if (onScreen) {
        // The latest layer, stretched while its successor is drawn.
        if (!m_cachedDots.isNull())
            painter.drawImage(QRectF(QPointF(0, 0), size), m_cachedDots);
    } else {
        painter.drawImage(QRectF(QPointF(0, 0), size),
                          renderDotLayer(layerRequest(pixels, sx, sy)));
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
    // The request comes first, yet this paint still draws the older layer; dotLayerDone calls
    // update once the new one arrives.
    if (!isDotLayerCurrent())
        requestDotLayer();
    QPainter painter(this);
    paintLayers(painter, size(), true);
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
    // In plot units, for the label test and as the start of a band.
    const QPointF p = toPlot(event->position());
    // The label lies over the dots: a click on it reaches none of them.
    const bool onLabel = isInfoShown() && infoFrame().contains(p);
    const int dot = onLabel ? -1 : dotAtWidgetPoint(event->position());
    if (dot >= 0) {
        const int recording = m_result.dots[std::size_t(dot)].recording;
        // value() yields a default source, with an empty file name, for an index outside the
        // sources.
        m_infoText = m_result.sources.value(recording).filename;
        Q_EMIT recordingsPicked({recording});
    } else {
        m_infoText.clear();
    }
    // A band starts only while not zoomed in, so a zoomed view neither zooms further nor selects
    // by band.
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
    // With Ctrl the band is a free rectangle; without it the band spans the full height, and the
    // horizontal-resize cursor is set once per drag.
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
            // named marks recordings already listed, so each appears once, in the order its first
            // dot in the band is met; dots with a negative recording index are skipped.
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
        // The zoom comes from the band and the widget width; the layer is redrawn from the same
        // dots, without a build.
        m_zoom = FrequencyPlotZoom::forBand(band, width());
        invalidateDots();
        Q_EMIT zoomedInChanged(true);
    }
    m_trackingStarted = false;
    m_trackPoint = QPointF();
    // The band returns to its rest state from the constructor.
    m_band = QRectF(0, 0, 0, height());
    update();
}

} // namespace tessivar
