/*
 * A push button that paints a colour swatch over its normal face. When clicked, it asks for a
 * colour with QColorDialog, stores the choice and emits colorPicked with the well's tag.
 */
#include "taxa/ui/ColorWell.h"

#include <QColorDialog>
#include <QPainter>

namespace tessivar {

ColorWell::ColorWell(int tag, QWidget *parent) : QPushButton(parent), m_tag(tag)
{
    setMinimumSize(44, 24);
    setProperty("tag", tag);
    connect(this, &QPushButton::clicked, this, &ColorWell::choose);
}

void ColorWell::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // The swatch is inset 6 pixels horizontally and 5 vertically; an invalid colour draws a
    // diagonal line instead of a fill.
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    if (m_color.isValid()) {
        painter.fillRect(swatch, m_color);
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(swatch.bottomLeft(), swatch.topRight());
    }
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void ColorWell::choose()
{
    // A cancelled dialog returns an invalid colour, which leaves the well unchanged and emits
    // nothing.
    const QColor picked = QColorDialog::getColor(m_color.isValid() ? m_color : Qt::white,
                                                 this, toolTip());
    if (!picked.isValid())
        return;
    setColor(picked);
    Q_EMIT colorPicked(m_tag, picked);
}

} // namespace tessivar
