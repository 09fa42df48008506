/*
 * Lays out the tether graph in view coordinates. of() splits the cell area into one column per
 * entry of sun and 24 hour heights, adds the hour and month grid lines with their labels, and
 * traces the sunset and sunrise curves. cellRects places curtailment cells using the same day
 * width and hour height. Heights are reckoned upward from the bottom edge and then flipped, so the
 * graph runs from noon at the top to noon at the bottom.
 */
#include "analyses/environment/TetherGeometry.h"

#include <QDate>

namespace tessivar {

QStringList TetherGeometry::hourTexts()
{
    QStringList texts;
    for (int i = 0; i < 24; ++i)
        texts.append(QString::asprintf("%02d:00", (13 + i) % 24));
    return texts;
}

QList<int> TetherGeometry::monthStarts(int year)
{
    QList<int> days;
    for (int month = 2; month <= 12; ++month)
        days.append(QDate(year, month, 1).dayOfYear());
    return days;
}

TetherGeometry TetherGeometry::of(const QSizeF &size, const std::vector<SunHours> &sun,
                                  int year)
{
    TetherGeometry g;
    const double w = size.width();
    const double h = size.height();
    g.cellArea = QRectF(Left, 0, std::max(0.0, w - Left - RightMargin), h);
    g.hourHeight = h / 24;
    g.dayWidth = sun.empty() ? 0 : g.cellArea.width() / double(sun.size());
    g.percentageBox = QRectF(40, 4, 300, 18);
    // Heights above the bottom edge, as the graph is reckoned, turned into view rows.
    const auto down = [h](double up) { return h - up; };

    const QStringList hours = hourTexts();
    for (int i = 2; i <= 24; ++i) {
        const double y = down((i - 1) * g.hourHeight);
        g.gridLines.append(QLineF(0, y, w, y));
        const QString &text = hours.at(24 - i);
        g.labels.append({QPointF(2, y - 2), text});
        g.labels.append({QPointF(w - 32, y - 2), text});
    }
    // January's label sits 12.5 day widths in, as each later month's label sits past its own start
    // line.
    g.labels.append({QPointF(12.5 * g.dayWidth + Left, down(2)), QStringLiteral("01")});
    const QList<int> months = monthStarts(year);
    for (int i = 0; i < months.size(); ++i) {
        const double d = months.at(i);
        const double x = d * g.dayWidth + Left - 1;
        g.gridLines.append(QLineF(x, 0, x, h));
        g.labels.append({QPointF((d + 12.5) * g.dayWidth + Left, down(2)),
                         QString::asprintf("%02d", i + 2)});
    }

    if (!sun.empty()) {
        const auto addPoint = [&](QPolygonF &line, double x, double up) {
            line.append(QPointF(Left + x, down(up)));
        };
        // The first day also gets a point at x = 0, so both curves start at the left edge; day i
        // then stands at i + 1 day widths.
        if (!sun.front().isNone()) {
            // Sunset hours count from noon, so 36 - 20.5 puts a sunset at 20:30 15.5 hour heights
            // above the bottom. Sunrise falls on the next morning, so 12 - 6.0 puts a sunrise at
            // 06:00 6 heights up.
            addPoint(g.sunset, 0, (36 - sun.front().sunset) * g.hourHeight);
            addPoint(g.sunrise, 0, (12 - sun.front().sunrise) * g.hourHeight);
        }
        for (size_t i = 0; i < sun.size(); ++i) {
            if (sun[i].isNone())
                continue;
            const double x = double(i + 1) * g.dayWidth;
            addPoint(g.sunset, x, (36 - sun[i].sunset) * g.hourHeight);
            addPoint(g.sunrise, x, (12 - sun[i].sunrise) * g.hourHeight);
        }
    }
    return g;
}

std::vector<QRectF> TetherGeometry::cellRects(const std::vector<CurtailmentCell> &cells) const
{
    std::vector<QRectF> rects;
    rects.reserve(cells.size());
    const double cellHeight = hourHeight / 6;
    const double h = cellArea.height();
    for (const CurtailmentCell &cell : cells) {
        const double up = (36 - cell.hours) * hourHeight;
        rects.emplace_back(Left + cell.day * dayWidth, h - up - cellHeight, dayWidth,
                           cellHeight);
    }
    return rects;
}

} // namespace tessivar
