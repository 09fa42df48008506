#pragma once

#include "mainwindow/document/ui/ChildWindowController.h"
#include "taxa/ui/TaxaServices.h"

#include <QList>
#include <QSet>

class QCheckBox;
class QLineEdit;
class QModelIndex;
class QItemSelection;

namespace tessivar {

class ColorWell;
class EVTaxonOutlineView;
class LegendAccessory;
class NewTaxonSheet;
class Taxon;
class TaxonTreeModel;
class TableFormatAccessory;
class TXTableViewCell;

// The taxon editor of one document: the taxon tree as an outline with tall or compact rows
// and an optional colour preview, the selected taxon's fields and colours, the group and
// genus colour wells (tags 0 and 1), new and deleted taxa, the taxon table, the colour
// legend and species-set files. Every edit is one named step on the document's undo stack.
// Made by the "EVTaxonEditor" window factory and kept for the document's life; GUI thread.
class EVTaxonEditor : public ChildWindowController {
    Q_OBJECT
public:
    EVTaxonEditor(EVDocument *document, const TaxaServices &services,
                  QWidget *parent = nullptr);
    ~EVTaxonEditor() override;

    TaxonTreeModel *taxonController() const { return m_model; }
    EVTaxonOutlineView *taxonOutline() const { return m_outline; }
    TXTableViewCell *cell() const { return m_cell; }
    NewTaxonSheet *myNewTaxonPanel() const { return m_sheet; }
    TableFormatAccessory *tableAccessView() const { return m_tableAccessory; }
    LegendAccessory *legendAccessView() const { return m_legendAccessory; }
    ColorWell *colorWell(int tag) const;

    bool useSmallRowHeight() const { return m_useSmallRowHeight; }
    void setUseSmallRowHeight(bool small);
    bool showColorPreview() const { return m_showColorPreview; }
    void setShowColorPreview(bool shown);

    // The selected taxa in the order they were selected.
    QList<Taxon *> selectedTaxa() const;
    // Selects `taxon` alone (none: clears the selection) and shows it.
    void selectTaxon(const Taxon *taxon);
    QColor windowBackground() const;

    // Actions.
    void colorChanged(int tag, const QColor &color);
    void expandAll();
    void collapseAll();
    void createSpecies();
    void newTaxonAdd();
    void cancelNewTaxon();
    void deleteSpecies();
    void createSpeciesTable();
    void createLegend();
    void exportRawSpeciesSet();
    void importRawSpeciesSet();
    void importInitialSpeciesSet();

private:
    QWidget *buildDetails();
    QWidget *buildButtons();
    void buildMenus();
    void beep() const;
    void showError(const QString &title, const QString &text, bool informational = false);
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void selectionDidChange();
    void fillDetails();
    void editField(QLineEdit *field, int role);
    void restoreTreeState();
    Taxon *currentTaxon() const;

    TaxaServices m_services;
    TaxonTreeModel *m_model = nullptr;
    EVTaxonOutlineView *m_outline = nullptr;
    TXTableViewCell *m_cell = nullptr;
    NewTaxonSheet *m_sheet = nullptr;
    TableFormatAccessory *m_tableAccessory = nullptr;
    LegendAccessory *m_legendAccessory = nullptr;
    QWidget *m_central = nullptr;
    QList<QLineEdit *> m_fields;  // genus, species, name, abbrev, group
    QList<int> m_fieldRoles;
    ColorWell *m_speciesWell = nullptr;
    ColorWell *m_groupWell = nullptr;
    ColorWell *m_genusWell = nullptr;
    QCheckBox *m_smallRows = nullptr;
    QCheckBox *m_preview = nullptr;
    const Taxon *m_sheetReference = nullptr;
    bool m_useSmallRowHeight = false;
    bool m_showColorPreview = false;
    QList<const Taxon *> m_selectionOrder;
    QSet<const Taxon *> m_expanded;
    QList<const Taxon *> m_selectedBeforeReset;
};

} // namespace tessivar
