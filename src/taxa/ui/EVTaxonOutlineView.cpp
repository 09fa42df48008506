/*
 * Paints the editor's taxon outline as a QTreeView whose rows and branch area are filled with a
 * tint chosen from each index's DepthRole. In tall rows, the disclosure marks are also drawn
 * shifted up by DisclosureLift. The constructor sets up a header-less, non-editable,
 * extended-selection view with uniform row heights. setTallRows changes only how the branches are
 * drawn, and then repaints.
 */
#include "taxa/ui/EVTaxonOutlineView.h"

#include "taxa/TaxonTints.h"
#include "taxa/TaxonTreeModel.h"

#include <QPainter>

namespace tessivar {

EVTaxonOutlineView::EVTaxonOutlineView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("taxonOutline"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
}

void EVTaxonOutlineView::setTallRows(bool tall)
{
    // Returning early on an unchanged value skips a needless repaint of the whole viewport.
    if (tall == m_tall)
        return;
    m_tall = tall;
    viewport()->update();
}

void EVTaxonOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // When rowColor gives no tint, nothing is filled and the style's own background stays. The
    // fill starts at x 0 and spans the viewport's width, not just option.rect.
    if (const auto tint = TaxonTints::rowColor(index.data(TaxonTreeModel::DepthRole).toInt()))
        painter->fillRect(QRect(0, option.rect.top(), viewport()->width(),
                                option.rect.height()),
                          *tint);
    QTreeView::drawRow(painter, option, index);
}

void EVTaxonOutlineView::drawBranches(QPainter *painter, const QRect &rect,
                                      const QModelIndex &index) const
{
    if (const auto tint = TaxonTints::rowColor(index.data(TaxonTreeModel::DepthRole).toInt()))
        painter->fillRect(rect, *tint);
    if (!m_tall) {
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    // The clip is set before translating, so it stays on this row's branch rect. For a row at y
    // 100 to 155, the mark is drawn as if the row started at y 83, and nothing spills into the row
    // above.
    painter->save();
    painter->setClipRect(rect);
    painter->translate(0, -DisclosureLift);
    QTreeView::drawBranches(painter, rect, index);
    painter->restore();
}

} // namespace tessivar
