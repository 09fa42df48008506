#pragma once

#include <QDialog>

class QPushButton;
class QTreeView;

namespace tessivar {

class ObjectContext;
class Taxon;
class TaxonTreeModel;

// The species-add panel of the recording-details pane: the document's taxon tree, fully
// expanded, and the buttons Add (tag 0), Replace (tag 1) and Cancel (any other tag). A
// button only reports its tag; the pane carries it out and closes the panel. Add and
// Replace wait for a chosen taxon, Add also for the pane's permission. Window-modal over
// the document window; owned by the pane; GUI thread.
class SpeciesAddPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr int CancelTag = 2;
    // Room the panel leaves on a screen too short for the whole tree.
    static constexpr int ScreenMargin = 50;

    SpeciesAddPanel(ObjectContext &context, QWidget *parent = nullptr);

    // Reads the taxa again, expands every node and fits the height to the tree.
    void prepare();
    Taxon *selectedTaxon() const;
    // Whether adding is allowed at all (the pane's canAddSpecies).
    void setCanAdd(bool canAdd);

    // The panel's height for a tree of `contentHeight` shown in `viewportHeight` on a
    // screen `screenHeight` high: changed by what the tree needs more (or less), but never
    // taller than the screen less the margin.
    static int fittedHeight(int panelHeight, int contentHeight, int viewportHeight,
                            int screenHeight);

    QTreeView *taxonOutline() const { return m_outline; }
    QPushButton *button(int tag) const;

Q_SIGNALS:
    void buttonChosen(int tag);

protected:
    // Closing the window is Cancel.
    void reject() override;

private:
    void updateButtons();
    int contentHeight() const;

    TaxonTreeModel *m_taxa = nullptr;
    QTreeView *m_outline = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_canAdd = false;
};

} // namespace tessivar
