/*
 * Draws a ChartPicture into a painter and converts between plot values and view pixels. Each
 * conversion goes through plotArea, the view rectangle minus the picture's padding, and maps the x
 * and y ranges (location plus length) linearly onto it, with y growing upwards; toViewRight does
 * the same on the right axis's range. paint works in layers: first a white background, then,
 * clipped to the plot area, bands, grid, bars, lines and points, then, unclipped, the axes,
 * labels, titles, legend and notes. Point clouds become vector strokes on non-raster devices and a
 * software-stamped image on raster ones.
 */
#include "ui/ChartPicture.h"

#include "platform/RectFill.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessivar::ChartPainter {

namespace {

// Tick positions at multiples of `step` inside [low, high]; at most a few hundred.
QList<double> ticksIn(double low, double high, double step)
{
    // A non-positive or NaN step, or infinite bounds, gives no ticks, which keeps the loop finite;
    // the 500 cap bounds it when the step is tiny against the range.
    QList<double> ticks;
    if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    // The 1e-9 tolerance keeps a bound that is an exact multiple. 1.1 / 0.1 evaluates to
    // 11.000000000000002, whose plain ceiling of 12 would lose the tick at 1.1.
    const double first = std::ceil(low / step - 1e-9) * step;
    // The upper tolerance likewise keeps a last tick that lands a hair above high after repeated
    // additions.
    for (double t = first; t <= high + step * 1e-9 && ticks.size() < 500; t += step)
        ticks.append(t);
    return ticks;
}

} // namespace

// Picks a round step giving about eight intervals: length/8 is rounded up to 1, 2, 5 or 10 times
// its power of ten. For length 300, raw is 37.5 and power is 10, and 5*10 = 50 is the first not
// below raw, so the step is 50. A zero, negative or NaN length gives 1.
double niceStep(double length)
{
    if (!(length > 0))
        return 1;
    const double raw = length / 8;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

QRectF plotArea(const QSizeF &size, const ChartPicture &picture)
{
    const QRectF all(QPointF(0, 0), size);
    // normalized keeps the rectangle upright when the padding exceeds the size, so widths and
    // heights used downstream are not negative.
    return all.marginsRemoved(picture.padding).normalized();
}

QPointF toPlot(const QPointF &view, const QSizeF &size, const ChartPicture &picture)
{
    const QRectF area = plotArea(size, picture);
    // fy counts from the bottom because view y grows downwards while plot y grows upwards. For
    // example, with the area spanning 10 to 210 and the y range 0 to 100, view y 110 gives fy 0.5,
    // which is plot 50. A zero-sized area maps everything to the range's start.
    const double fx = area.width() > 0 ? (view.x() - area.left()) / area.width() : 0;
    const double fy = area.height() > 0 ? (area.bottom() - view.y()) / area.height() : 0;
    return {picture.x.location + fx * picture.x.length,
            picture.y.location + fy * picture.y.length};
}

QPointF toView(const QPointF &plot, const QSizeF &size, const ChartPicture &picture)
{
    const QRectF area = plotArea(size, picture);
    // A zero-length range maps to the area's left or bottom edge rather than dividing by zero.
    const double fx =
        picture.x.length != 0 ? (plot.x() - picture.x.location) / picture.x.length : 0;
    const double fy =
        picture.y.length != 0 ? (plot.y() - picture.y.location) / picture.y.length : 0;
    return {area.left() + fx * area.width(), area.bottom() - fy * area.height()};
}

QPointF toViewRight(const QPointF &plot, const QSizeF &size, const ChartPicture &picture)
{
    // Without a right axis this is plain toView. Otherwise a temporary picture keeps the padding
    // and x range but takes the right axis's range for y.
    if (!picture.rightAxis)
        return toView(plot, size, picture);
    ChartPicture right;
    right.padding = picture.padding;
    right.x = picture.x;
    right.y = picture.rightAxis->range;
    return toView(plot, size, right);
}

namespace {

constexpr double MinGridSpacing = 4;  // pixels

QPen gridPenOf(const ChartPicture::Grid &grid)
{
    QPen pen(grid.color, grid.width);
    // For example, a grid 1.5 wide with dashes {3, 3} gets the pattern {2, 2}. A zero width skips
    // the conversion and leaves the pen solid.
    if (!grid.dashes.isEmpty() && grid.width > 0) {
        // QPen measures dashes in pen widths; the grid's pattern is in pixels.
        QList<qreal> pattern;
        for (qreal d : grid.dashes)
            pattern.append(d / grid.width);
        pen.setDashPattern(pattern);
    }
    return pen;
}

double minorStep(double major, int minorTicks)
{
    // The major step is split into minorTicks+1 parts, so major 10 with 4 minor ticks gives 2. A
    // result of 0 means no minor ticks, which callers test as false.
    return minorTicks > 0 && major > 0 ? major / (minorTicks + 1) : 0;
}

} // namespace

// Scatter charts: value bands, the point series and the notes.
namespace {

void paintValueBands(QPainter &p, const QSizeF &size, const ChartPicture &picture)
{
    const QRectF area = plotArea(size, picture);
    for (const ChartPicture::Band &band : picture.yBands) {
        // Value bands span the full plot width over their value range, and only the y of each
        // conversion is used.
        const double a = toView({0, band.range.location}, size, picture).y();
        const double b = toView({0, band.range.end()}, size, picture).y();
        p.fillRect(QRectF(QPointF(area.left(), a), QPointF(area.right(), b)).normalized(),
                   band.color);
    }
}

// A dot of `color` and `diameter` device pixels, antialiased, premultiplied, with its
// centre at the middle of the image.
QImage dotSprite(QRgb color, double diameter)
{
    // Two extra pixels leave room for the antialiased edge; a 5.5-pixel diameter gives an 8-pixel
    // side.
    const int side = int(std::ceil(diameter)) + 2;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter dot(&sprite);
    dot.setRenderHint(QPainter::Antialiasing);
    dot.setPen(Qt::NoPen);
    dot.setBrush(QColor::fromRgba(color));
    dot.drawEllipse(QPointF(side / 2.0, side / 2.0), diameter / 2, diameter / 2);
    return sprite;
}

// x times a / 255 for each of the four 8-bit channels of x at once.
inline uint byteMul(uint x, uint a)
{
    // Red and blue (bits 0–7 and 16–23) are multiplied together in one word, then alpha and green
    // after shifting down. Each product is divided by about 255 by adding its own high byte and
    // 128 to round, then shifting right by 8.
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Source-over of a premultiplied sprite onto a premultiplied layer at (x, y), clipped.
void stamp(QImage &layer, const QImage &sprite, int x, int y)
{
    // The loop covers only the overlap of sprite and layer, so sprites partly off the layer are
    // cropped and sprites wholly outside draw nothing.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(layer.width(), x + sprite.width());
    const int y1 = std::min(layer.height(), y + sprite.height());
    for (int row = y0; row < y1; ++row) {
        auto *dst = reinterpret_cast<QRgb *>(layer.scanLine(row));
        const auto *src = reinterpret_cast<const QRgb *>(sprite.constScanLine(row - y));
        for (int col = x0; col < x1; ++col) {
            const QRgb s = src[col - x];
            if (qAlpha(s) != 0)
                dst[col] = s + byteMul(dst[col], 255 - qAlpha(s));
        }
    }
}

void paintPoints(QPainter &p, const QSizeF &size, const ChartPicture &picture)
{
    if (!picture.points || picture.points->positions.isEmpty())
        return;
    const ChartPicture::Points &points = *picture.points;
    const QRectF area = plotArea(size, picture);
    const QRgb plain = points.color.rgba();
    // Per-point colours apply by index; points beyond the end of colors use the series' single
    // colour.
    const auto colorOf = [&](qsizetype i) {
        return i < points.colors.size() ? points.colors[i] : plain;
    };
    const QTransform device = p.deviceTransform();
    // The fast path needs the raster engine and a device transform that is at most a scale,
    // because the layer maps plot units to pixels with scale factors only. Rotation or shear takes
    // the vector path.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster
                        && device.type() <= QTransform::TxScale;
    if (!raster) {
        // Printers and PDF get vector dots: one round-capped stroke per colour, where a wide
        // pen's point is a filled disc.
        QHash<QRgb, QList<QPointF>> byColor;
        const double margin = points.size;
        // Dots up to one dot size outside the area are kept, so dots partly over the edge still
        // show; the caller's clip crops them.
        const QRectF visible = area.adjusted(-margin, -margin, margin, margin);
        for (qsizetype i = 0; i < points.positions.size(); ++i) {
            const QPointF v = toView(points.positions[i], size, picture);
            if (visible.contains(v))
                byColor[colorOf(i)].append(v);
        }
        p.setBrush(Qt::NoBrush);
        for (auto it = byColor.cbegin(); it != byColor.cend(); ++it) {
            p.setPen(QPen(QColor::fromRgba(it.key()), points.size, Qt::SolidLine, Qt::RoundCap));
            p.drawPoints(it.value().constData(), int(it.value().size()));
        }
        return;
    }
    // On screen and in bitmaps the dots are stamped into one layer over the plot area at
    // the device's resolution, then drawn in one call: tens of thousands of antialiased
    // ellipses through the painter would take far longer than a frame.
    const double sx = device.m11(), sy = device.m22();
    // The layer has one pixel per device pixel: a 400×300 area at scale 2 gives an 800×600 image.
    const QSize layerSize(int(std::ceil(area.width() * sx)), int(std::ceil(area.height() * sy)));
    if (layerSize.isEmpty())
        return;
    QImage layer(layerSize, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QHash<QRgb, QImage> sprites;
    // The dot diameter in device pixels uses the larger of the two scales.
    const double diameter = points.size * std::max(sx, sy);
    // Plot units straight to layer pixels.
    const double ax = picture.x.length != 0 ? area.width() * sx / picture.x.length : 0;
    // ax and ay turn plot units straight into layer pixels; y is measured up from the layer's
    // bottom, since plot y grows upwards.
    const double ay = picture.y.length != 0 ? area.height() * sy / picture.y.length : 0;
    const double bottom = area.height() * sy;
    const QImage *sprite = nullptr;
    QRgb spriteColor = 0;
    for (qsizetype i = 0; i < points.positions.size(); ++i) {
        const QRgb color = colorOf(i);
        // Neighbouring dots mostly share a colour (the calls of one recording).
        if (!sprite || color != spriteColor) {
            auto found = sprites.find(color);
            if (found == sprites.end())
                found = sprites.insert(color, dotSprite(color, diameter));
            // sprite is taken after any insert, because an insert may move the images held in the
            // hash.
            sprite = &*found;
            spriteColor = color;
        }
        const QPointF &p = points.positions[i];
        const double x = (p.x() - picture.x.location) * ax;
        const double y = bottom - (p.y() - picture.y.location) * ay;
        // Dots whose centre lies more than a diameter outside the layer are skipped; the negated
        // test also drops NaN positions.
        if (!(x > -diameter && y > -diameter && x < layerSize.width() + diameter
              && y < layerSize.height() + diameter))
            continue;
        const int half = sprite->width() / 2;
        // The centre is rounded to the nearest pixel, then moved back by half the sprite so the
        // sprite's middle falls on it.
        stamp(layer, *sprite, int(std::lround(x)) - half, int(std::lround(y)) - half);
    }
    // The layer is drawn over the area in logical coordinates, and the scale-only transform maps
    // it back onto device pixels one to one.
    p.drawImage(area, layer);
}

void paintNotes(QPainter &p, const QSizeF &size, const ChartPicture &picture)
{
    for (const ChartPicture::Note &note : picture.notes) {
        // Each note leaves its font and pens set on the painter; paint's outer save and restore
        // bring them back.
        QFont font = p.font();
        font.setBold(note.bold);
        p.setFont(font);
        const QFontMetricsF metrics(font, p.device());
        const QPointF at = toView(note.at, size, picture);
        const double pad = 3 + note.borderWidth;
        const QSizeF box(metrics.horizontalAdvance(note.text) + 2 * pad,
                         metrics.height() + 2 * pad);
        // The box is anchored by its bottom-left corner at the note's point, so it lies above and
        // to the right of it. Its padding is 3 plus the border width.
        const QRectF frame(QPointF(at.x(), at.y() - box.height()), box);
        p.setPen(QPen(note.border, note.borderWidth));
        p.setBrush(Qt::white);
        p.drawRect(frame);
        p.setPen(Qt::black);
        p.drawText(frame, Qt::AlignCenter, note.text);
    }
}

} // namespace

namespace {

// The chart's title, bold, centred over the plot area.
void paintTitle(QPainter &p, const QSizeF &size, const ChartPicture &picture)
{
    if (picture.title.isEmpty())
        return;
    const QRectF area = plotArea(size, picture);
    QFont font = p.font();
    font.setBold(true);
    font.setPointSizeF(picture.fontSize + 2);
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    const double height = QFontMetricsF(font, p.device()).height();
    // The title sits just above the plot area, but no higher than 2 pixels below the top of the
    // view when the padding is too small.
    p.drawText(QRectF(area.left(), std::max(2.0, area.top() - height - 6), area.width(), height),
               Qt::AlignCenter, picture.title);
    p.restore();
}

} // namespace

void paint(QPainter &p, const QSizeF &size, const ChartPicture &picture)
{
    p.save();
    // The whole view is cleared to white first, so exported pictures have no transparent
    // background.
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    const QRectF area = plotArea(size, picture);
    QFont font = p.font();
    font.setPointSizeF(picture.fontSize);
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    const auto view = [&](double x, double y) { return toView({x, y}, size, picture); };
    // This pen is used for the horizontal grid lines when the picture gives no major grid.
    const QPen gridPen(QColor(0, 0, 0, 50), 0.5);
    const QPen axisPen(Qt::black, 1.0);

    p.save();
    p.setClipRect(area);
    // Bands and bars are upright rectangles: filled without antialiasing, which costs
    // much time over thousands of them and changes nothing visible.
    const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);
    paintValueBands(p, size, picture);
    for (const ChartPicture::Band &band : picture.bands) {
        // Category bands span the whole value range, from y's end at the top to its start at the
        // bottom.
        const QPointF a = view(band.range.location, picture.y.end());
        const QPointF b = view(band.range.end(), picture.y.location);
        fillRect(p, QRectF(a, b).normalized(), band.color);
    }
    // Value grid.
    const double yStep = picture.yMajor > 0 ? picture.yMajor : niceStep(picture.y.length);
    const QList<double> yTicks = ticksIn(picture.y.location, picture.y.end(), yStep);
    // Vertical grid lines and step-based x labels exist only when there are no explicit xLabels
    // and an xText formatter is set.
    const bool xTicksByStep = picture.xLabels.isEmpty() && picture.xText;
    // Grid lines closer than a few pixels would only grey the plot (and cost much time
    // over long ranges): they are left out.
    const auto visibleStep = [&](double step) {
        return step > 0 && picture.x.length > 0
               && step / picture.x.length * area.width() >= MinGridSpacing;
    };
    if (picture.minorGrid) {
        p.setPen(gridPenOf(*picture.minorGrid));
        const double step = minorStep(picture.xMajor, picture.xMinorTicks);
        if (xTicksByStep && visibleStep(step)) {
            for (double t : ticksIn(picture.x.location, picture.x.end(), step))
                p.drawLine(view(t, picture.y.location), view(t, picture.y.end()));
        }
    }
    p.setPen(picture.majorGrid ? gridPenOf(*picture.majorGrid) : gridPen);
    // Horizontal major lines are drawn at every value tick, with the default pen when there is no
    // majorGrid; vertical major lines need majorGrid.
    for (double t : yTicks)
        p.drawLine(view(picture.x.location, t), view(picture.x.end(), t));
    if (picture.majorGrid && xTicksByStep && visibleStep(picture.xMajor)) {
        for (double t : ticksIn(picture.x.location, picture.x.end(), picture.xMajor))
            p.drawLine(view(t, picture.y.location), view(t, picture.y.end()));
    }
    // Bars.
    p.setPen(Qt::NoPen);
    for (const ChartPicture::Series &s : picture.series) {
        for (const ChartPicture::Bar &bar : s.bars) {
            // A series' offset shifts its bars' centres; each bar spans the series width centred
            // there, from base to tip.
            const double centre = bar.location + s.offset;
            const auto at = [&](double x, double y) {
                // Right-scale series are measured on the right axis's range when there is one, and
                // on the main range otherwise.
                return s.rightScale ? toViewRight({x, y}, size, picture) : view(x, y);
            };
            const QPointF a = at(centre - s.width / 2, bar.tip);
            const QPointF b = at(centre + s.width / 2, bar.base);
            fillRect(p, QRectF(a, b).normalized(), s.color);
        }
    }
    // Antialiasing goes back to the caller's setting for the lines and points.
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    // Lines, above the bars.
    p.setBrush(Qt::NoBrush);
    for (const ChartPicture::Line &line : picture.lines) {
        if (line.points.isEmpty())
            continue;
        QPainterPath path;
        for (qsizetype i = 0; i < line.points.size(); ++i) {
            const QPointF v = line.rightScale ? toViewRight(line.points[i], size, picture)
                                              : view(line.points[i].x(), line.points[i].y());
            if (i == 0)
                path.moveTo(v);
            else
                path.lineTo(v);
        }
        p.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    paintPoints(p, size, picture);
    // This ends the plot-area clip, so the axes, labels and legend may lie in the padding.
    p.restore();

    // Axes: the value axis stays at the left edge, the horizontal axis at value 0.
    p.setPen(axisPen);
    p.drawLine(area.bottomLeft(), area.topLeft());
    // Unless xAxisAtBottom is set, the horizontal axis sits at value 0, clamped to the area, so a
    // range without 0 puts it at the top or bottom edge.
    const double axisY = picture.xAxisAtBottom
                             ? area.bottom()
                             : std::clamp(view(0, 0).y(), area.top(), area.bottom());
    p.drawLine(QPointF(area.left(), axisY), QPointF(area.right(), axisY));
    for (double t : yTicks) {
        const double y = view(0, t).y();
        p.drawLine(QPointF(area.left() - 4, y), QPointF(area.left(), y));
        // Without a yText formatter, the labels are whole numbers.
        const QString text = picture.yText ? picture.yText(t) : QString::number(t, 'f', 0);
        // Each label sits in a box 50 wide, ending 8 pixels left of the axis and centred on its
        // tick.
        const QRectF r(area.left() - 58, y - 8, 50, 16);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // A zero minor step skips the minor ticks.
    if (const double step = minorStep(yStep, picture.yMinorTicks)) {
        for (double t : ticksIn(picture.y.location, picture.y.end(), step)) {
            const double y = view(0, t).y();
            p.drawLine(QPointF(area.left() - 2, y), QPointF(area.left(), y));
        }
    }
    if (picture.rightAxis) {
        const ChartPicture::RightAxis &right = *picture.rightAxis;
        p.drawLine(area.bottomRight(), area.topRight());
        const auto rightY = [&](double v) { return toViewRight({0, v}, size, picture).y(); };
        // A right.major of zero or less gives no ticks, since ticksIn refuses it.
        for (double t : ticksIn(right.range.location, right.range.end(), right.major)) {
            const double y = rightY(t);
            p.drawLine(QPointF(area.right(), y), QPointF(area.right() + 4, y));
            p.drawText(QRectF(area.right() + 6, y - 8, 50, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(t, 'f', 0));
        }
        if (const double step = minorStep(right.major, right.minorTicks)) {
            for (double t : ticksIn(right.range.location, right.range.end(), step)) {
                const double y = rightY(t);
                p.drawLine(QPointF(area.right(), y), QPointF(area.right() + 2, y));
            }
        }
        if (!right.title.isEmpty()) {
            p.save();
            // The rotated title goes 40 pixels right of the area, but is pulled in to stay inside
            // the view.
            p.translate(std::min(area.right() + 40, size.width() - metrics.height()),
                        area.center().y());
            p.rotate(90);
            p.drawText(QRectF(-area.height() / 2, -metrics.height(), area.height(),
                              metrics.height()),
                       Qt::AlignCenter, right.title);
            p.restore();
        }
    }
    if (!picture.yTitle.isEmpty()) {
        p.save();
        // Beside the value labels, but never outside the view.
        p.translate(std::max(area.left() - 45, metrics.height()), area.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-area.height() / 2, -metrics.height(), area.height(),
                          metrics.height()),
                   Qt::AlignCenter, picture.yTitle);
        p.restore();
    }

    // Horizontal ticks and labels.
    QList<ChartPicture::Label> labels;
    // Explicit xLabels take precedence; with neither xLabels nor xText there are no labels. Labels
    // outside the x range, beyond a tiny tolerance, are dropped.
    if (!picture.xLabels.isEmpty() || !picture.xText) {
        for (const auto &l : picture.xLabels) {
            if (l.tick >= picture.x.location - 1e-9 && l.tick <= picture.x.end() + 1e-9)
                labels.append(l);
        }
    } else {
        for (double t : ticksIn(picture.x.location, picture.x.end(), picture.xMajor))
            labels.append({t, picture.xText(t)});
        if (picture.xMinorTicks > 0 && picture.xMajor > 0) {
            const double minor = picture.xMajor / (picture.xMinorTicks + 1);
            for (double t : ticksIn(picture.x.location, picture.x.end(), minor)) {
                const double x = view(t, 0).x();
                p.drawLine(QPointF(x, axisY), QPointF(x, axisY + 2));
            }
        }
    }
    double lastLabelRight = -1e9;
    for (const ChartPicture::Label &l : labels) {
        const double x = view(l.tick, 0).x();
        p.drawLine(QPointF(x, axisY), QPointF(x, axisY + 5));
        const double w = metrics.horizontalAdvance(l.text);
        // A label that would overlap the one before is left out; its tick stays.
        if (!picture.xLabelsTurned) {
            // Only upright labels are thinned. For example, after a label ending at 100, one
            // centred at 110 and 30 wide starts at 95, within 104, so it is skipped. Turned labels
            // are all drawn.
            if (x - w / 2 < lastLabelRight + 4)
                continue;
            lastLabelRight = x + w / 2;
        }
        if (picture.xLabelsTurned) {
            p.save();
            p.translate(x, axisY + 10);
            p.rotate(-90);
            // After rotating by −90° about a point 10 below the axis, the text ends at that point
            // and reads bottom to top.
            p.drawText(QPointF(-w, metrics.ascent() / 2 - 1), l.text);
            p.restore();
        } else {
            p.drawText(QPointF(x - w / 2, axisY + 10 + metrics.ascent()), l.text);
        }
    }

    if (!picture.xTitle.isEmpty()) {
        // The axis title goes below the labels, but no lower than the view's bottom edge allows.
        const double y = std::min(axisY + 14 + metrics.height() + 4,
                                  size.height() - metrics.height() - 2);
        p.drawText(QRectF(area.left(), y, area.width(), metrics.height() + 2), Qt::AlignCenter,
                   picture.xTitle);
    }

    // Legend.
    QList<ChartPicture::LegendEntry> entries = picture.legendEntries;
    // Without explicit legend entries, each bar series gives one entry of its name and colour.
    if (entries.isEmpty())
        for (const auto &s : picture.series)
            entries.append({s.name, s.color});
    if (picture.legendVisible && !entries.isEmpty()) {
        double widest = 0;
        for (const auto &e : entries)
            widest = std::max(widest, metrics.horizontalAdvance(e.name));
        const double rowH = metrics.height() + 4;
        const QSizeF box(widest + 36, rowH * entries.size() + 8);
        // legendBottom overrides both top corners and puts the box at the plot area's
        // bottom-right, 10 pixels in.
        QPointF topLeft = picture.legendRight ? QPointF(size.width() - 5 - box.width(), 12)
                                              : QPointF(65, 12);
        if (picture.legendBottom)
            topLeft = QPointF(area.right() - 10 - box.width(), area.bottom() - 10 - box.height());
        const QRectF frame(topLeft, box);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(frame);
        double y = frame.top() + 4;
        for (const auto &e : entries) {
            p.fillRect(QRectF(frame.left() + 6, y + 3, 16, rowH - 8), e.color);
            p.drawText(QPointF(frame.left() + 28, y + metrics.ascent() + 2), e.name);
            y += rowH;
        }
    }
    // The title and notes are drawn last, over the grid, data and legend.
    paintTitle(p, size, picture);
    paintNotes(p, size, picture);
    p.restore();
}

} // namespace tessivar::ChartPainter
