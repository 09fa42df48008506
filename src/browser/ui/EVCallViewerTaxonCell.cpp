/*
 * Paints a species row the standard way, then overlays its quick key right-aligned.
 */
#include "browser/ui/EVCallViewerTaxonCell.h"

#include <QPainter>

namespace tessivar {

EVCallViewerTaxonCell::EVCallViewerTaxonCell(KeyFor keyFor, QObject *parent)
    : QStyledItemDelegate(parent), m_keyFor(std::move(keyFor))
{
}

void EVCallViewerTaxonCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The base painting comes first, so the key is drawn over the row's background and text.
    QStyledItemDelegate::paint(painter, option, index);
    const QString key = keyText(index);
    if (key.isEmpty())
        return;
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Highlighted-text colour on a selected row keeps the key readable; the placeholder colour
    // dims it elsewhere.
    painter->setPen(selected ? option.palette.highlightedText().color()
                             : option.palette.placeholderText().color());
    // The key is inset 6 pixels from the row's right edge.
    painter->drawText(option.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                      key);
    painter->restore();
}

} // namespace tessivar
