/*
 * Paints a two-line file row. The item's display text is drawn in bold on the first line. Beneath
 * it, in a smaller and fainter font, the date text sits at the left and the size text at the
 * right, both read from the model's custom roles. The size hint keeps the base width and fixes the
 * height to two text lines plus margins.
 */
#include "ui/BackupTableCell.h"

#include <QApplication>
#include <QPainter>

namespace tessivar {

namespace {
constexpr int kMargin = 6;
}

void BackupTableCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString title = opt.text;
    // The display text is cleared before the style draws the item, so the style paints only the
    // background, selection and focus, and the text is drawn below by hand.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorRole text = selected ? QPalette::HighlightedText : QPalette::Text;
    // With kMargin 6, the text area is inset 6 pixels at the sides and 3 at the top and bottom.
    const QRect area = opt.rect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    const QFontMetrics metrics(opt.font);
    const QRect top(area.left(), area.top(), area.width(), metrics.height());
    const QRect bottom(area.left(), top.bottom() + 2, area.width(), metrics.height());

    painter->save();
    QFont bold = opt.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(opt.palette.color(QPalette::Active, text));
    painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(title, Qt::ElideMiddle, top.width()));
    QFont small = opt.font;
    small.setPointSizeF(small.pointSizeF() * 0.9);
    painter->setFont(small);
    QColor secondary = opt.palette.color(QPalette::Active, text);
    // Unselected rows dim the date and size to 65% opacity; selected rows keep the full
    // highlighted-text colour.
    if (!selected)
        secondary.setAlphaF(0.65f);
    painter->setPen(secondary);
    painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(DateRole).toString());
    painter->drawText(bottom, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(SizeRole).toString());
    painter->restore();
}

QSize BackupTableCell::sizeHint(const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics metrics(option.font);
    // The height is two font lines plus 6 plus 4. For example, 16-pixel lines give 16*2+6+4 = 42.
    return QSize(base.width(), metrics.height() * 2 + kMargin + 4);
}

} // namespace tessivar
