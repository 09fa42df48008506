/*
 * Shows the taxon tree from a TaxonTreeModel in a dialog. Its three buttons, a double-click, and
 * Escape or closing all become buttonChosen tags. The button box is not wired to accept or reject,
 * so no button closes the dialog by itself; the receiver decides. prepare reloads the taxa,
 * expands the tree and sizes the panel to it, capped by the screen. updateButtons keeps Add and
 * Replace in step with the selection, model resets and setCanAdd.
 */
#include "browser/ui/SpeciesAddPanel.h"

#include "taxa/TaxonTreeModel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace tessivar {

SpeciesAddPanel::SpeciesAddPanel(ObjectContext &context, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("speciesAddPanel"));
    setWindowTitle(tr("Add Species"));
    // Window-modal: it blocks its parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    resize(300, 360);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Choose the species for the selected recordings:"), this));
    m_taxa = new TaxonTreeModel(&context, this);
    m_outline = new QTreeView(this);
    m_outline->setObjectName(QStringLiteral("taxonOutline"));
    m_outline->setHeaderHidden(true);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setModel(m_taxa);
    layout->addWidget(m_outline, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_replace = buttons->addButton(tr("Replace"), QDialogButtonBox::ActionRole);
    // Add is the default button, so Return picks it when it is enabled.
    m_add = buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    m_add->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_replace->setObjectName(QStringLiteral("replaceButton"));
    m_add->setObjectName(QStringLiteral("addButton"));
    layout->addWidget(buttons);
    // Each of the three buttons emits its own tag; button() maps 0, 1 and CancelTag to Add,
    // Replace and Cancel.
    for (int tag : {0, 1, CancelTag})
        connect(button(tag), &QPushButton::clicked, this, [this, tag] {
            Q_EMIT buttonChosen(tag);
        });

    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SpeciesAddPanel::updateButtons);
    // A model reset drops the selection, so the buttons are checked again.
    connect(m_taxa, &QAbstractItemModel::modelReset, this, &SpeciesAddPanel::updateButtons);
    // A double-click adds where adding is allowed.
    connect(m_outline, &QTreeView::doubleClicked, this, [this] {
        // Checks Add's state, so a double-click while adding is forbidden does nothing.
        if (m_add->isEnabled())
            Q_EMIT buttonChosen(0);
    });
    updateButtons();
}

QPushButton *SpeciesAddPanel::button(int tag) const
{
    // Any tag other than 0 or 1 gives Cancel.
    return tag == 0 ? m_add : tag == 1 ? m_replace : m_cancel;
}

// The reload's return value is ignored. The height is then fitted to whatever the model holds,
// fully expanded.
void SpeciesAddPanel::prepare()
{
    (void)m_taxa->reload();
    m_outline->expandAll();
    // The screen is taken from the parent window when there is one, since the panel shows over it.
    const QScreen *shown = parentWidget() ? parentWidget()->screen() : screen();
    const int screenHeight = shown ? shown->availableGeometry().height() : 0;
    // Laid out first, so that the outline's viewport has its height in this panel.
    layout()->activate();
    // Only the height changes; the width stays as it is.
    resize(width(), fittedHeight(height(), contentHeight(), m_outline->viewport()->height(),
                                 screenHeight));
    updateButtons();
}

int SpeciesAddPanel::fittedHeight(int panelHeight, int contentHeight, int viewportHeight,
                                  int screenHeight)
{
    // The whole panel is measured against the screen, not the tree alone: with the label
    // and the buttons a tree just short of the screen would push the panel past it.
    const int needed = panelHeight + contentHeight - viewportHeight;
    // Example: a panel of 360, a tree of 900 and a viewport of 280 give needed = 980, and on an
    // 800-pixel screen the result is min(980, 750) = 750. A 100-pixel tree in the same viewport
    // shrinks the panel to 180.
    return std::min(needed, screenHeight - ScreenMargin);
}

int SpeciesAddPanel::contentHeight() const
{
    int height = 0;
    // Walks the visible rows top to bottom and adds each row's height. After expandAll, the
    // visible rows are every taxon.
    for (QModelIndex at = m_taxa->index(0, 0); at.isValid(); at = m_outline->indexBelow(at))
        height += m_outline->visualRect(at).height();
    return height;
}

Taxon *SpeciesAddPanel::selectedTaxon() const
{
    const QModelIndexList rows = m_outline->selectionModel()->selectedRows();
    // Selection is single, so the first selected row is the only one; with none selected the
    // result is null.
    return rows.isEmpty() ? nullptr : m_taxa->taxon(rows.first());
}

void SpeciesAddPanel::setCanAdd(bool canAdd)
{
    m_canAdd = canAdd;
    updateButtons();
}

void SpeciesAddPanel::updateButtons()
{
    const bool chosen = selectedTaxon() != nullptr;
    // Replace needs only a chosen taxon; Add also needs the pane's permission.
    m_add->setEnabled(chosen && m_canAdd);
    m_replace->setEnabled(chosen);
}

void SpeciesAddPanel::reject()
{
    // Emits Cancel without calling the base class, so the dialog is not hidden here; the receiver
    // closes it.
    Q_EMIT buttonChosen(CancelTag);
}

} // namespace tessivar
