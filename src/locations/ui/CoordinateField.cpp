/*
 * Shows a stored decimal coordinate text in one of two display formats and puts a button at the
 * end of the field that opens a menu of those formats. setStoredValue keeps the raw text in
 * m_stored and writes only a formatted copy into the line edit. setFormat renders that same stored
 * text again, so switching formats never changes the stored value. The menu only emits
 * formatChosen; the field's own format changes only when a caller then calls setFormat.
 */
#include "locations/ui/CoordinateField.h"

#include "locations/DegreeFloatConverter.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>

namespace tessivar {

namespace {

// A degree sign over a small down arrow: the button that opens the format menu.
QIcon formatButtonIcon()
{
    // A 32 by 32 transparent pixmap, so only the glyph and the arrow are visible on the button.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(80, 80, 80));
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    // The text box is 22 pixels wide and raised by 4, which leaves x 20 to 30 free for the arrow
    // below.
    painter.drawText(QRect(0, -4, 22, 32), Qt::AlignCenter, QStringLiteral("°"));
    painter.setBrush(QColor(80, 80, 80));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({QPointF(20, 14), QPointF(30, 14), QPointF(25, 21)}));
    return QIcon(pixmap);
}

} // namespace

CoordinateField::CoordinateField(QWidget *parent) : QLineEdit(parent)
{
    QAction *formats = addAction(formatButtonIcon(), QLineEdit::TrailingPosition);
    formats->setObjectName(QStringLiteral("showFormatterOptions"));
    formats->setToolTip(tr("Coordinate format"));
    connect(formats, &QAction::triggered, this, &CoordinateField::showFormatMenu);
}

void CoordinateField::setStoredValue(const QString &decimalText)
{
    m_stored = decimalText;
    if (m_stored.isEmpty()) {
        setText(QString());
        return;
    }
    bool ok = false;
    // Text that is not a number, for example "abc", is shown exactly as stored.
    const double v = m_stored.toDouble(&ok);
    if (!ok)
        setText(m_stored);
    else if (m_format == Format::Degrees)
        setText(DegreeFloatConverter::stringForValue(v, locale()));
    else
        setText(DegreeFloatConverter::storageText(v));
}

void CoordinateField::setFormat(Format format)
{
    // The same format returns early, so the text is not rendered again.
    if (format == m_format)
        return;
    m_format = format;
    setStoredValue(m_stored);
}

void CoordinateField::showFormatMenu()
{
    QMenu menu(this);
    QAction *decimal = menu.addAction(tr("Decimal Degrees"));
    QAction *degrees = menu.addAction(tr("Degrees, Minutes, Seconds"));
    decimal->setCheckable(true);
    degrees->setCheckable(true);
    decimal->setChecked(m_format == Format::Decimal);
    degrees->setChecked(m_format == Format::Degrees);
    // exec blocks until the menu closes and returns null when it is dismissed, so no signal is
    // emitted then; the menu opens under the field, 20 pixels from its right edge.
    QAction *chosen = menu.exec(mapToGlobal(QPoint(width() - 20, height())));
    if (chosen == decimal)
        emit formatChosen(Format::Decimal);
    else if (chosen == degrees)
        emit formatChosen(Format::Degrees);
}

} // namespace tessivar
