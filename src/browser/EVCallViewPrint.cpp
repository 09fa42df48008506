/*
 * Builds a one-page PDF of the call display. pageRect and printPixelPerMS scale the view's height
 * onto the page, and startAt picks the left edge. paint draws the frame, the kHz grid, the 5 ms
 * bar, the call points and the labels. writePdf runs paint through a QPdfWriter onto a QSaveFile.
 * The layout is only read: columns are placed by their frame x, and points by the given
 * pixelPerMS.
 */
#include "browser/EVCallViewPrint.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QBuffer>

namespace tessivar::EVCallViewPrint {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EVCallViewPrint", text);
}

Status failed(const QString &path, const QString &reason)
{
    return Error(tr("The calls could not be saved to “%1”: %2.").arg(path, reason));
}

QFont printFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(11.5);
    return font;
}

} // namespace

QSizeF pageRect(const QSizeF &imageable, double callViewHeight)
{
    if (!(callViewHeight > 0.0))
        return {};
    // Example: an imageable area of 500 x 750 points and a view 300 high give 500 x 750 / 300 =
    // 1250 wide and 750 / 1.5 = 500 high. A zero, negative or NaN height gives an empty size,
    // which writePdf refuses.
    return {imageable.width() * imageable.height() / callViewHeight,
            imageable.height() / 1.5};
}

double printPixelPerMS(double displayPixelPerMS, double rectHeight, double callViewHeight)
{
    // Example: at 10 px/ms, a rectangle 500 high and a view 300 high give 10 x 500 / 300 ≈ 16.7
    // points per ms.
    return callViewHeight > 0.0 ? displayPixelPerMS * (rectHeight / callViewHeight) : 0.0;
}

double startAt(double visibleLeft)
{
    return visibleLeft - 30.0;
}

int paint(QPainter &painter, const QSizeF &size, const CallDisplayLayout &layout,
          double pixelPerMS, double startAt)
{
    const double w = size.width();
    const double h = size.height();
    // The page height spans 0 to 150 kHz, so at h = 600 one kHz is 4 points.
    const double k = h / 150.0; // points per kHz
    // y grows downwards here; frequencies are measured from the bottom edge.
    const auto yOf = [h](double up) { return h - up; };
    const QRectF frame(48.0, 0.0, w - 48.0, h - 15.0 * k);
    painter.save();
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawRect(frame);

    QPainterPath grid;
    // The nine lines mark 15 to 135 kHz every 15 kHz and cross the full width, label margin
    // included.
    for (int i = 1; i <= 9; ++i) {
        grid.moveTo(0.0, yOf(i * 15.0 * k));
        grid.lineTo(w, yOf(i * 15.0 * k));
    }
    painter.setPen(QPen(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.33f), 0.75));
    painter.drawPath(grid);
    painter.setFont(printFont());
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(printFont());
    for (int i = 1; i <= 9; ++i)
        painter.drawText(QPointF(3.0, yOf(i * 15.0 * k + 2.0)),
                         QStringLiteral("%1 kHz").arg(15 * i));

    // The 5 ms bar and its label near the top left.
    const double bar = 5.0 * pixelPerMS;
    painter.fillRect(QRectF(52.0, 27.0, bar, 3.0), Qt::black);
    painter.drawText(QPointF(bar * 0.5 + 52.0 - 10.0, 25.0 - metrics.descent()),
                     QStringLiteral("5 ms"));

    // Calls whose column starts within the printed stretch, at the print scale.
    const auto &items = layout.items();
    QList<int> printed;
    std::vector<QRectF> squares;
    painter.save();
    painter.setClipRect(frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.33f));
    for (int i = 0; i < int(items.size()); ++i) {
        const double o = items[size_t(i)].frame.x();
        // The test uses the column's left edge in display coordinates. A column starting just
        // before startAt is dropped whole; one starting near the right edge is kept and clipped by
        // the frame.
        if (o < startAt || o > startAt + w)
            continue;
        // Calls with no points are still counted and get their labels.
        printed.append(i);
        const BrowserCall &call = layout.calls()[size_t(i)];
        if (call.pointCount() == 0)
            continue;
        // A 1 x 1 square stroked 1 point wide covers 2 x 2 points: filled squares draw the
        // same, and a PDF writes them as one rectangle each instead of a stroke's outline.
        squares.clear();
        for (int p = 0; p < call.pointCount(); ++p) {
            const double t = call.points[size_t(p) * 2];
            const double f = call.points[size_t(p) * 2 + 1];
            squares.emplace_back(o + pixelPerMS * t - startAt - 0.5, yOf(f * k) - 1.5, 2.0, 2.0);
        }
        painter.drawRects(squares.data(), int(squares.size()));
    }
    painter.restore();

    // Interval and call labels in grey.
    painter.setPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.8f));
    painter.setFont(QFont());
    for (int i : printed) {
        const auto &item = items[size_t(i)];
        const double o = item.frame.x();
        if (item.hasInterval)
            painter.drawText(QRectF(o - startAt + 10.0, 2.0, 30.0, 16.0), Qt::AlignCenter,
                             item.intervalText);
        if (item.hasSpecies)
            painter.drawText(QRectF(o - startAt, h - 36.0, item.frame.width() + 10.0, 34.0),
                             Qt::AlignHCenter | Qt::AlignTop, item.speciesText);
    }
    painter.restore();
    return int(printed.size());
}

Status writePdf(const QString &path, const QString &title, const QSizeF &size,
                const CallDisplayLayout &layout, double pixelPerMS, double startAt)
{
    // Pages under one point either way are refused, including the empty size pageRect returns for
    // a view height that isn't positive.
    if (size.width() < 1.0 || size.height() < 1.0)
        return Error(tr("The calls could not be saved to “%1”: the page is empty.").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessivar 2"));
        // At 72 dpi one device unit is one point, so paint's sizes are in points.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(size, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        if (!painter.isActive())
            return Error(tr("The calls could not be saved to “%1”.").arg(path));
        paint(painter, size, layout, pixelPerMS, startAt);
    }
    if (!file.commit())
        return failed(path, file.errorString());
    return {};
}

} // namespace tessivar::EVCallViewPrint
