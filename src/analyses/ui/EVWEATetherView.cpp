#include "analyses/ui/EVWEATetherView.h"

#include "analyses/environment/TetherGeometry.h"

#include <QDate>
#include <QPainter>

namespace tessivar {

EVWEATetherView::EVWEATetherView(QWidget *parent)
    : QWidget(parent), m_year(QDate::currentDate().year())
{
    setMinimumSize(400, 240);
    setCells({}, CurtailmentResult().percentageText());
}

void EVWEATetherView::setSunData(std::vector<SunHours> days, int year)
{
    m_sun = std::move(days);
    m_year = year;
    update();
}

void EVWEATetherView::setCells(std::vector<CurtailmentCell> cells, QString percentageText)
{
    m_cells = std::move(cells);
    m_percentage = std::move(percentageText);
    update();
}

void EVWEATetherView::paint(QPainter &painter, const QSizeF &size) const
{
    paint(painter, size, m_sun, m_year, m_cells, m_percentage);
}

void EVWEATetherView::paint(QPainter &painter, const QSizeF &size,
                            const std::vector<SunHours> &sun, int year,
                            const std::vector<CurtailmentCell> &cells,
                            const QString &percentageText)
{
    const TetherGeometry g = TetherGeometry::of(size, sun, year);
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);

    // The field of the cells, pale green, and its frame.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor::fromRgbF(0.378f, 0.562f, 0.0f, 0.1f));
    painter.drawRect(g.cellArea);

    // Cells first, so that the hour lines and curves stay visible over them.
    const std::vector<QRectF> rects = g.cellRects(cells);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    if (!rects.empty())
        painter.drawRects(rects.data(), int(rects.size()));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(0.378f, 0.562f, 0.0f), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(g.sunset);
    painter.drawPolyline(g.sunrise);

    const QColor axis(0, 0, 0, 84);  // black at a third
    painter.setPen(QPen(axis, 0.5));
    painter.drawLines(g.gridLines);
    QFont font = painter.font();
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 170));
    for (const TetherGeometry::Label &label : g.labels)
        painter.drawText(label.baseLeft, label.text);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)));

    font.setPointSizeF(9);
    painter.setFont(font);
    painter.drawText(g.percentageBox, Qt::AlignLeft | Qt::AlignVCenter, percentageText);
    painter.restore();
}

void EVWEATetherView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QSizeF(size()));
}

} // namespace tessivar
