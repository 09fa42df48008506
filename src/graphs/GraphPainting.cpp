/*
 * Paints the sun-times graph, the yearly graph, the nightly chart and the nightly chart's legend
 * onto any QPainter from plain picture structs, and takes all positions and curves from
 * SunGraphGeometry, YearGraphGeometry and NocturnalChartGeometry. Those geometries work in a y-up
 * frame with its origin at the bottom left. flip and flipped turn that frame into the painter's
 * y-down one, and half snaps grid lines onto half points. Each paint function saves the painter on
 * entry and restores it on every return, so the caller's pen, brush, font and clip survive. The
 * three legend functions all go through legendRows, so the legend's size, place and rows always
 * agree.
 */
#include "graphs/GraphPainting.h"

#include "graphs/SunGraphGeometry.h"
#include "graphs/YearGraphGeometry.h"
#include "platform/RectFill.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessivar::GraphPainting {

namespace {

// An 11-pixel Helvetica shared by the hour and month labels of the sun and year graphs; the
// nightly chart and its legend build their own larger fonts.
QFont labelFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(11);
    return font;
}

// The drawing's y-up frame of height `height` to the painter's y-down one.
double flip(double y, double height)
{
    // With height 480, the bottom edge y = 0 becomes 480 and the top edge y = 480 becomes 0.
    return height - y;
}

// Lines sit on half points so that a width of 0.5 or 1 stays sharp.
double half(double v)
{
    // For example 3.7 becomes 3.5 and 4.0 becomes 4.5, so a one-point stroke covers a single pixel
    // row instead of blurring over two.
    return std::floor(v) + 0.5;
}

// Moves each geometry point into the view: x is shifted by dx (the plot's left inset in the yearly
// graph, 0 in the sun graph) and y is flipped.
QPolygonF flipped(const QList<QPointF> &points, double dx, double height)
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const QPointF &p : points)
        polygon.append({p.x() + dx, flip(p.y(), height)});
    return polygon;
}

// rectOf gives a moon's y-up rectangle by day index. Full moons are filled black and the others
// are only outlined. The brush is cleared at the end so that shapes the caller draws next stay
// unfilled.
void drawMoons(QPainter &painter, const QList<MoonMark> &moons,
               const std::function<QRectF(int)> &rectOf, double height, double dx)
{
    painter.setPen(QPen(Qt::black, 1));
    for (const MoonMark &moon : moons) {
        const QRectF r = rectOf(moon.index);
        // The view's top edge is the flipped y-up top, y + height. With r = (10, 100, 8, 8) and
        // height 300, the top lands at 300 − 108 = 192.
        const QRectF shown(r.x() + dx, flip(r.y() + r.height(), height), r.width(), r.height());
        painter.setBrush(moon.full ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        painter.drawEllipse(shown);
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace

// Each day gets a column of width W / entries, and each hour gets a row of height H / 24. The
// entry count is at least 1, so empty sun data cannot divide by zero. For example, W = 730 with
// 365 days gives w = 2, and H = 480 gives h = 20.
void paintSunGraph(QPainter &painter, const QSizeF &size, const SunGraphPicture &picture)
{
    const double W = size.width();
    const double H = size.height();
    const int entries = std::max<int>(1, int(picture.sunData.size()));
    const double w = W / entries;
    const double h = H / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Light at noon, dark blue around midnight.
    QLinearGradient sky(0, H, 0, 0);
    // The gradient runs from the view's bottom (0) to its top (1): pale yellow at both ends and a
    // flat translucent dark blue over the middle third.
    sky.setColorAt(0, QColor::fromRgbF(1, 1, 0.4f, 0.1f));
    sky.setColorAt(1.0 / 3, QColor::fromRgbF(0, 0, 0.502f, 0.22f));
    sky.setColorAt(2.0 / 3, QColor::fromRgbF(0, 0, 0.502f, 0.22f));
    sky.setColorAt(1, QColor::fromRgbF(1, 1, 0.4f, 0.1f));
    // The opaque white goes down first so that the translucent sky has a solid base, also in image
    // exports.
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.fillRect(QRectF(QPointF(0, 0), size), sky);

    // Hour and month lines with their labels.
    const QStringList labels = SunGraphGeometry::hourLabels();
    painter.setFont(labelFont());
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.33f), 0.5));
    // Only the 23 inner hour lines are drawn here; the outer edges are covered by the frame drawn
    // below.
    for (int j = 1; j < 24; ++j) {
        const double y = half(flip(j * h, H));
        painter.drawLine(QPointF(0, y), QPointF(W, y));
    }
    for (int n : picture.monthLines) {
        const double x = half(n * w);
        painter.drawLine(QPointF(x, 0), QPointF(x, H));
    }
    painter.setPen(Qt::black);
    // The labels sit 2 points above each hour line, once at the left edge and once 32 points from
    // the right. This loop expects hourLabels to hold at least 24 entries.
    for (int j = 0; j < 24; ++j) {
        const double y = flip(j * h + 2, H);
        painter.drawText(QPointF(2, y), labels.at(j));
        painter.drawText(QPointF(W - 32, y), labels.at(j));
    }
    painter.setPen(QPen(QColor(0, 0, 0, 84), 1));
    // The frame is inset by half a point so that its one-point stroke stays inside the view.
    painter.drawRect(QRectF(0.5, 0.5, W - 1, H - 1));

    // Sun curves and moons.
    painter.setPen(QPen(QColor::fromRgbF(1, 0, 0, 1), 1));
    painter.drawPolyline(
        flipped(SunGraphGeometry::sunsetCurve(picture.sunData, size, picture.zone), 0, H));
    painter.drawPolyline(
        flipped(SunGraphGeometry::sunriseCurve(picture.sunData, size, picture.zone), 0, H));
    // In the sun graph a moon's rectangle depends only on its day index, the column width and the
    // height, and no x shift is applied.
    drawMoons(
        painter, picture.moons,
        [w, H](int i) { return SunGraphGeometry::moonRect(i, w, H); }, H, 0);

    // The ten-day band.
    if (picture.showBand) {
        painter.setPen(QPen(QColor(0, 0, 0), 1.5));
        painter.setBrush(QColor(255, 255, 255, 40));
        // The band is TableDays columns wide. bandLeft is already a view x, so it is not flipped.
        // The 0.75 inset keeps the 1.5-point pen inside the view.
        painter.drawRect(QRectF(picture.bandLeft, 0.75, SunGraphGeometry::TableDays * w,
                                H - 1.5));
    }
    painter.restore();
}

void paintYearGraph(QPainter &painter, const QSizeF &size, const YearGraphPicture &picture)
{
    const YearGraphGeometry g(size, picture.days);
    const double H = size.height();
    const double W = size.width();
    // Geometry x values are relative to the plot, which begins LeftInset points from the left, so
    // every plot shape is shifted by dx.
    const QRectF plot(YearGraphGeometry::LeftInset, 0, g.plotWidth(), H);
    const double dx = YearGraphGeometry::LeftInset;
    const QColor lineColour = picture.sonagramLike ? QColor::fromRgbF(1, 1, 1, 0.33f)
                                                   : QColor::fromRgbF(0, 0, 0, 0.33f);
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    // The image is scaled without smoothing so that each bin stays a sharp block. It gets a black
    // frame only in the plain look, since the sonagram look shows it bare.
    const auto drawImage = [&] {
        if (picture.image.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(plot, picture.image);
        if (!picture.sonagramLike) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(plot.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    };
    // Layer order depends on the look: in the sonagram look the image goes under everything, and
    // in the plain look it is drawn after the sun curves and moons.
    if (picture.sonagramLike)
        drawImage();

    // Run bars.
    if (picture.plotRunTimes) {
        const QColor fill = picture.sonagramLike ? QColor::fromRgbF(1, 1, 1, 0.1f)
                                                 : QColor::fromRgbF(0, 0, 0, 0.1f);
        for (const RecorderRun &run : picture.runs) {
            // Run rectangles come in plot-relative y-up coordinates, so they are shifted by the
            // inset and flipped by their upper edge.
            const QRectF r = g.runRect(run);
            fillRect(painter,
                     QRectF(r.x() + dx, flip(r.y() + r.height(), H), r.width(), r.height()),
                     fill);
        }
    }

    // Axes.
    painter.setFont(labelFont());
    painter.setPen(QPen(lineColour, 0.5));
    for (const YearGraphGeometry::Label &line : g.hourLines()) {
        const double y = half(flip(line.y, H));
        painter.drawLine(QPointF(0, y), QPointF(W, y));
    }
    const QList<YearGraphGeometry::MonthLine> months = g.monthLines(picture.year);
    // Only month lines at an x of zero or more are drawn.
    for (const YearGraphGeometry::MonthLine &m : months)
        if (m.x >= 0)
            painter.drawLine(QPointF(half(m.x), 0), QPointF(half(m.x), H));
    // The labels stay black: they stand outside the plot, on the view's white.
    painter.setPen(Qt::black);
    for (const YearGraphGeometry::Label &line : g.hourLines()) {
        // As in the sun graph, each hour label stands 2 points above its line, on both sides of
        // the view.
        const double y = flip(line.y + 2, H);
        painter.drawText(QPointF(2, y), line.text);
        painter.drawText(QPointF(W - 32, y), line.text);
    }
    // The month numbers stand inside the plot, over the dark image in the sonagram look.
    painter.setPen(picture.sonagramLike ? Qt::white : Qt::black);
    // Month labels sit on a baseline 2 points above the bottom, at the x given by the geometry.
    for (const YearGraphGeometry::MonthLine &m : months)
        painter.drawText(QPointF(m.labelX, flip(2, H)), m.text);

    // Sun curves and moons.
    painter.setRenderHint(QPainter::Antialiasing);
    // Unlike the red of the sun graph, the yearly graph's curves are drawn in green.
    painter.setPen(QPen(QColor::fromRgbF(0.378f, 0.562f, 0, 1), 1));
    painter.drawPolyline(flipped(g.sunsetCurve(picture.sunData, picture.zone), dx, H));
    painter.drawPolyline(flipped(g.sunriseCurve(picture.sunData, picture.zone), dx, H));
    drawMoons(
        painter, picture.moons, [&g](int i) { return g.moonRect(i); }, H, dx);
    // Antialiasing is switched off again so that an image drawn on top in the plain look stays
    // unsmoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (!picture.sonagramLike)
        drawImage();

    // The legend of an export.
    if (!picture.legend.isNull()) {
        const QSizeF ls = picture.legendSize;
        // The legend is centred horizontally, with its top one sixteenth of the height down. For
        // example, with W = 800, H = 480 and the default 256×12 size, it occupies x 272–528 and y
        // 30–42.
        const QRectF legend(W / 2 - ls.width() / 2, H / 16, ls.width(), ls.height());
        painter.drawImage(legend, picture.legend);
        painter.setPen(Qt::black);
        painter.drawRect(legend);
        painter.setFont(labelFont());
        // The baseline is one legend height below the legend's bottom, plus 2: 42 + 12 + 2 = 56 in
        // the example above. The "30" and ">60" labels are pulled 15 points left of the middle and
        // the right end.
        const double baseline = legend.bottom() + ls.height() + 2;
        painter.drawText(QPointF(legend.x(), baseline), QStringLiteral("1"));
        painter.drawText(QPointF(legend.x() + ls.width() / 2 - 15, baseline),
                         QStringLiteral("30"));
        painter.drawText(QPointF(legend.x() + ls.width() - 15, baseline), QStringLiteral(">60"));
    }

    // The selection rectangle.
    if (!picture.selection.isEmpty()) {
        // The selection is already in view coordinates, so it is only normalized and not flipped.
        const QRectF r = picture.selection.normalized();
        // A kept selection first gets a black two-point shadow offset by (2, 2), so the red frame
        // drawn next lies over it.
        if (picture.selectionKept) {
            painter.setPen(QPen(QColor(0, 0, 0, 255), 2));
            painter.drawRect(r.translated(2, 2));
        }
        painter.setPen(QPen(Qt::red, picture.selectionKept ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    painter.restore();
}

// All chart geometry lives in a y-up plot frame whose origin sits G::Left from the left and
// G::Bottom above the bottom; toView maps a rectangle into the view by flipping its upper edge.
// Both return paths give back the geometry's y maximum.
double paintNocturnalChart(QPainter &painter, const QSizeF &size,
                           const NocturnalChartPicture &picture)
{
    using G = NocturnalChartGeometry;
    const NocturnalChartGeometry g(size, picture.settings, picture.series, picture.selected);
    const double H = size.height();
    const QSizeF plot = g.plotSize();
    // The plot area's y-up frame to the painter's.
    const auto toView = [&](const QRectF &r) {
        return QRectF(G::Left + r.x(), H - G::Bottom - r.y() - r.height(), r.width(),
                      r.height());
    };
    const QRectF plotRect = toView(QRectF(QPointF(0, 0), plot));
    // A vector export leaves out the white page, the plot's faint background and frame, and the
    // warning box.
    const bool vector = picture.vectorExport;
    painter.save();
    if (!vector)
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);

    // Night and sample-time shadings: daylight grey, night white.
    if (picture.showNight && !g.nightRect().isNull()) {
        // The whole plot is greyed first. The night rectangle, clipped to the plot, is then
        // painted white and framed, so daylight is whatever grey remains.
        painter.fillRect(plotRect, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
        const QRectF night = toView(g.nightRect()).intersected(plotRect);
        painter.fillRect(night, Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(night);
    }
    if (picture.showSampleTime && !g.sampleRect().isNull()) {
        // The rectangle is intersected with the plot by hand because the clip is only set later,
        // for the bars.
        const QRectF sample = toView(g.sampleRect()).intersected(plotRect);
        painter.fillRect(sample, QColor::fromRgbF(0.522f, 0.659f, 0.157f, 0.1f));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(sample);
    }

    // Grid, labels and titles.
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(13);
    painter.setFont(font);
    // The grid is collected into one path and stroked once. Hour lines run from the bottom margin
    // up to G::Top in view y. Value lines and label positions come from the geometry with their
    // margins included and are only flipped by H.
    QPainterPath grid;
    for (double x : g.hourLines()) {
        grid.moveTo(x, H - G::Bottom);
        grid.lineTo(x, G::Top);
    }
    for (double y : g.valueLines()) {
        grid.moveTo(G::Left, H - y);
        grid.lineTo(size.width() - G::Right, H - y);
    }
    painter.strokePath(grid, QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 0.5));
    painter.setPen(Qt::black);
    for (const G::Label &label : g.hourLabels())
        painter.drawText(QPointF(label.at.x(), H - label.at.y()), label.text);
    for (const G::Label &label : g.valueLabels())
        painter.drawText(QPointF(label.at.x(), H - label.at.y()), label.text);
    const double titleWidth = painter.fontMetrics().horizontalAdvance(picture.chartLabel);
    // The title is centred with the 13-pixel font's advance, on a baseline 4 points above the
    // bottom.
    painter.drawText(QPointF(size.width() / 2 - titleWidth / 2, H - 4), picture.chartLabel);
    painter.save();
    // The baseline starts 95 points below the top and runs upward.
    painter.translate(20, 95);
    // A quarter turn backwards makes the axis title read upward from (20, 95).
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), g.axisTitle());
    painter.restore();

    // The plot's frame and faint background.
    if (!vector) {
        painter.fillRect(plotRect, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.05f));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(plotRect);
    }

    // With no series there is nothing to plot. At most the warning box is drawn, and the function
    // returns early without bars or a legend, restoring the painter as the full path does.
    if (picture.series.isEmpty()) {
        if (picture.sessionsSelected && !vector) {
            const QRectF box(size.width() / 2 - 150, H / 2 - 75, 300, 150);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(QColor::fromRgbF(0.098f, 0.310f, 0.557f, 0.9f));
            painter.drawRoundedRect(box, 5, 5);
            QFont warning = font;
            warning.setPixelSize(16);
            painter.setFont(warning);
            painter.setPen(Qt::white);
            painter.drawText(box.adjusted(50, 40, -50, -40), Qt::AlignCenter | Qt::TextWordWrap,
                             QCoreApplication::translate(
                                 "NightlyActivity",
                                 "No species information for the selected session."));
        }
        painter.restore();
        return g.maxYValue();
    }

    // Bars and outline are clipped to the plot; the legend is drawn after the clip is lifted, so
    // it may reach past the plot.
    painter.setClipRect(plotRect);
    // Bars and outline are upright rectangles: drawn as on screen, without antialiasing,
    // which would cost a large bitmap export seconds for thousands of them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // "All": light grey bars over an offset translucent copy, their shadow (kept as plain
    // shapes so that a PDF holds no raster image).
    for (const G::Bar &bar : g.allBars())
        fillRect(painter, toView(bar.rect).translated(2, 1), QColor(0, 0, 0, 60));
    for (const G::Bar &bar : g.allBars()) {
        const QRectF r = toView(bar.rect);
        // With no selected values the "All" bars are flat grey. Otherwise each bar shades from
        // darker at its lower left to lighter at its upper right.
        if (picture.settings.selectedValues == 0) {
            painter.fillRect(r, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
        } else {
            QLinearGradient shade(r.bottomLeft(), r.topRight());
            shade.setColorAt(0, QColor::fromRgbF(0.825f, 0.825f, 0.825f));
            shade.setColorAt(1, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
            painter.fillRect(r, shade);
        }
    }
    // Series bars go over the "All" bars in their own display colours.
    for (const G::Bar &bar : g.seriesBars())
        fillRect(painter, toView(bar.rect), bar.color);
    // The outline: plain one-point rectangles, which the raster engine draws as lines.
    QList<QRectF> outline;
    outline.reserve(g.outline().size());
    for (const QRectF &r : g.outline())
        outline.append(toView(r));
    painter.setPen(QPen(QColor::fromRgbF(0.25f, 0.25f, 0.25f), 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is drawn in a single call over the whole prepared list.
    painter.drawRects(outline.constData(), int(outline.size()));
    painter.setClipping(false);
    // The legend is painted in its own frame, moved to its top-left corner, at the size
    // nocturnalLegendRect gives.
    const QRectF legend = nocturnalLegendRect(size, picture);
    if (!legend.isEmpty()) {
        painter.save();
        painter.translate(legend.topLeft());
        paintNocturnalLegend(painter, legend.size(), picture);
        painter.restore();
    }
    painter.restore();
    return g.maxYValue();
}

namespace {

// Index 0 is skipped (the "All" series by the picture's convention), and so are hidden series. The
// pointers refer into picture.series and are only valid while that list is alive and unchanged.
QList<const SpeciesElement *> legendRows(const NocturnalChartPicture &picture)
{
    QList<const SpeciesElement *> rows;
    for (qsizetype i = 1; i < picture.series.size(); ++i)
        if (!picture.series.at(i).isHidden)
            rows.append(&picture.series.at(i));
    return rows;
}

} // namespace

QSizeF nocturnalLegendSize(const NocturnalChartPicture &picture)
{
    // The width is a fixed 175, and the height is 24 per row plus 20; for example, three rows give
    // 92.
    return QSizeF(175, 24.0 * double(legendRows(picture).size()) + 20);
}

QRectF nocturnalLegendRect(const QSizeF &size, const NocturnalChartPicture &picture)
{
    // An empty rectangle means no legend, and paintNocturnalChart tests for exactly that with
    // isEmpty.
    if (!picture.showLegend || legendRows(picture).isEmpty())
        return {};
    const QSizeF legend = nocturnalLegendSize(picture);
    // legendCorner is the lower left corner measured from the view's bottom. With a view height of
    // 500, the default corner (300, 300) and a 92-high legend, the top lands at 500 − 300 − 92 =
    // 108.
    return QRectF(QPointF(picture.legendCorner.x(),
                          size.height() - picture.legendCorner.y() - legend.height()),
                  legend);
}

void paintNocturnalLegend(QPainter &painter, const QSizeF &size,
                          const NocturnalChartPicture &picture)
{
    const double H = size.height();
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // The box is inset by half a point so that its one-point frame stays inside the size given.
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, H - 1));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(14);
    painter.setFont(font);
    int row = 0;
    // Rows counted from the bottom, the legend's y-up frame turned into the painter's.
    for (const SpeciesElement *series : legendRows(picture)) {
        // Row 0 is the bottom row, and each row is 24 points above the last. In a 92-high box, row
        // 0's swatch top is 92 − 10 − 20 = 62 and its 16-high text box begins at 92 − 12 − 16 =
        // 64; row 1's swatch top is 38.
        painter.fillRect(QRectF(20, H - (24.0 * row + 10) - 20, 20, 20), series->displayColor);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(50, H - (24.0 * row + 12) - 16, size.width() - 60, 16),
                         Qt::AlignLeft | Qt::AlignVCenter, series->name);
        ++row;
    }
    painter.restore();
}

} // namespace tessivar::GraphPainting
