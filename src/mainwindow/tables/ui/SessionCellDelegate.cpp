/*
 * Paints each session row of the session table as one custom cell, reading the date, file code,
 * project, location, recording count and image names from sibling columns and roles of
 * SessionTableModel. paint lets the style draw the item background, then draws the mode icon, a
 * bold date line with an optional flag at its right, a file-code line coloured by folder validity,
 * a project and location line in normal rows, and finally the count badge through paintBadge.
 * badgeRect and the layout constants decide where text may run, so the file-code line stops short
 * of the badge. icon turns names into bundled SVG resources and remembers every lookup in one
 * process-wide cache.
 */
#include "mainwindow/tables/ui/SessionCellDelegate.h"

#include "mainwindow/tables/SessionTableModel.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace tessivar {

namespace {

// Layout in pixels from the cell's top-left corner; text starts after the margin, the icon and an
// 8-pixel gap, so kTextLeft is 6 + 28 + 8 = 42.
constexpr qreal kMargin = 6.0;
constexpr qreal kIconSize = 28.0;
constexpr qreal kTextLeft = kMargin + kIconSize + 8.0;
constexpr qreal kFlagSize = 16.0;
constexpr qreal kBadgeTop = 23.5;
constexpr qreal kBadgeHeight = 14.0;
constexpr qreal kBadgeMinWidth = 22.0;
constexpr qreal kBadgeRightGap = 5.0;

// Reads `role` from column `col` of the same row, so a delegate painting one column can draw data
// held in other columns.
QVariant column(const QModelIndex &index, int col, int role = Qt::DisplayRole)
{
    return index.siblingAtColumn(col).data(role);
}

// The pixel size is truncated to int; family and other attributes are kept from `base`.
QFont sizedFont(const QFont &base, qreal pixels, bool bold)
{
    QFont font(base);
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

// Draws one left-aligned, vertically centred line, elided on the right to fit the rect; it skips
// empty text and zero or negative widths, which a narrow cell produces when nothing is left right
// of kTextLeft.
void drawLine(QPainter *painter, const QRectF &rect, const QFont &font, const QColor &colour,
              const QString &text)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    painter->setFont(font);
    painter->setPen(colour);
    const QString shown =
        QFontMetrics(font).elidedText(text, Qt::ElideRight, int(rect.width()));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

SessionCellDelegate::SessionCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize SessionCellDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &) const
{
    // Width follows the cell when known and falls back to 240; height depends only on the
    // condensed mode (55 or 40).
    return QSize(option.rect.width() > 0 ? option.rect.width() : 240, rowHeight());
}

QFont SessionCellDelegate::badgeFont()
{
    return sizedFont(QApplication::font(), 11, true);
}

QRectF SessionCellDelegate::badgeRect(const QRectF &cell, qint64 count)
{
    // Zero or negative counts give a null rect, which paint uses both to skip the badge and to let
    // the file-code line run to the right edge.
    if (count <= 0)
        return {};
    const qreal textWidth =
        QFontMetricsF(badgeFont()).horizontalAdvance(QString::number(count));
    // Five pixels of padding on each side of the digits, with a floor of 22: digits 14 wide give
    // 24, digits 8 wide give 22 because 18 is below the floor.
    const qreal width = std::max(kBadgeMinWidth, textWidth + 10.0);
    return QRectF(cell.right() - width - kBadgeRightGap, cell.top() + kBadgeTop, width,
                  kBadgeHeight);
}

QIcon SessionCellDelegate::icon(const QString &name)
{
    // Shared by every delegate and holding misses too, so each name is checked with QFile::exists
    // only once.
    static QHash<QString, QIcon> cache;
    if (name.isEmpty())
        return {};
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    bool isFlag = false;
    // A purely numeric name is a flag number: "3" resolves to ":/icons/flag3.svg", while any other
    // name is used directly as the file name.
    const int flag = name.toInt(&isFlag);
    const QString path = isFlag ? QStringLiteral(":/icons/flag%1.svg").arg(flag)
                                : QStringLiteral(":/icons/%1.svg").arg(name);
    const QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    cache.insert(name, icon);
    return icon;
}

QColor SessionCellDelegate::fileCodeColour(bool locationInvalid, bool selected,
                                           const QPalette &palette)
{
    if (locationInvalid)
        return selected ? QColor(255, 149, 0) : QColor(215, 0, 21);
    return palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
}

void SessionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Text and icon are cleared so the style paints only the selection and hover background under
    // the custom drawing.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Counts as focused when either the option or the view widget has focus; this picks the text
    // colour of a selected badge.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus)
        || (widget && widget->hasFocus());
    const QPalette &palette = option.palette;
    const QRectF cell = option.rect;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor dim = selected ? text : palette.color(QPalette::PlaceholderText);
    if (!selected)
        dim = QColor(110, 110, 118);

    // save/restore brackets every font, pen and clip change; the clip keeps elided text and the
    // badge inside this cell.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(option.rect);

    const qreal iconTop = cell.top() + (m_condensed ? 6.0 : 5.0);
    const QIcon mode = icon(column(index, SessionTableModel::DateColumn,
                                   SessionTableModel::SessionTypeImageRole).toString());
    if (!mode.isNull())
        mode.paint(painter, QRectF(cell.left() + kMargin, iconTop, kIconSize, kIconSize)
                                .toRect());

    const qint64 count =
        column(index, SessionTableModel::RecordingsCountColumn, SessionTableModel::ValueRole)
            .toLongLong();
    const QRectF badge = badgeRect(cell, count);
    const qreal right = cell.right() - kBadgeRightGap;
    // Right limit of the file-code line: 4 pixels left of the badge, or of the right gap when
    // there is no badge.
    const qreal lineRight = (badge.isNull() ? right : badge.left()) - 4.0;

    const QFont base = option.font;
    const qreal top = cell.top() + (m_condensed ? 2.0 : 3.0);
    const bool showFlag = !m_condensed;
    const QIcon flag = showFlag ? icon(column(index, SessionTableModel::DateColumn,
                                              SessionTableModel::FlagImageRole).toString())
                                : QIcon();
    // The date line gives up the flag's 16 pixels plus a 4-pixel gap when a flag is shown.
    const qreal dateRight = flag.isNull() ? right : right - kFlagSize - 4.0;
    drawLine(painter, QRectF(cell.left() + kTextLeft, top, dateRight - cell.left() - kTextLeft,
                             18.0),
             sizedFont(base, 13, true), text,
             column(index, SessionTableModel::DateColumn).toString());
    if (!flag.isNull())
        flag.paint(painter, QRectF(right - kFlagSize, top + 1.0, kFlagSize, kFlagSize).toRect());

    const bool invalid = column(index, SessionTableModel::DateColumn,
                                SessionTableModel::FileLocationInvalidRole).toBool();
    drawLine(painter, QRectF(cell.left() + kTextLeft, top + 18.0,
                             lineRight - cell.left() - kTextLeft, 16.0),
             sizedFont(base, 12, false), fileCodeColour(invalid, selected, palette),
             column(index, SessionTableModel::FilecodeColumn).toString());

    // Project and location are joined with a separator; with one missing only the other shows, and
    // with both missing drawLine draws nothing.
    if (!m_condensed) {
        const QString project = column(index, SessionTableModel::ProjectColumn).toString();
        const QString location = column(index, SessionTableModel::LocationColumn).toString();
        QStringList parts;
        if (!project.isEmpty())
            parts << project;
        if (!location.isEmpty())
            parts << location;
        drawLine(painter, QRectF(cell.left() + kTextLeft, top + 34.0,
                                 right - cell.left() - kTextLeft, 15.0),
                 sizedFont(base, 11, false), dim, parts.join(QStringLiteral("  \u00b7  ")));
    }

    // Drawn last so the badge sits on top of any text that reaches it.
    if (!badge.isNull())
        paintBadge(painter, badge, count, selected, focused, palette);
    painter->restore();
}

void SessionCellDelegate::paintBadge(QPainter *painter, const QRectF &rect, qint64 count,
                                     bool selected, bool focused,
                                     const QPalette &palette) const
{
    // Unselected rows get a fixed fill with white digits; selected rows invert to a white fill
    // with highlight-coloured digits when focused and a muted colour otherwise.
    QColor fill(152, 168, 202);
    QColor text(Qt::white);
    if (selected) {
        fill = Qt::white;
        text = focused ? palette.color(QPalette::Active, QPalette::Highlight)
                       : QColor(153, 169, 203);
    }
    QPainterPath path;
    // A radius of 7 on a 14-high rect makes both ends fully round.
    path.addRoundedRect(rect, 7.0, 7.0);
    painter->fillPath(path, fill);
    painter->setFont(badgeFont());
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(count));
}

} // namespace tessivar
