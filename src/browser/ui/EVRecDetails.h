#pragma once

#include "browser/ui/BrowserServices.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace tessivar {

class EVDocument;
class RecordingSpeciesModel;
class SpeciesAddPanel;
class Species;

// The recording-details pane under a document window's recordings table: the species rows
// of the one selected recording, buttons to add a species from the taxon tree (up to
// three), replace one or, for several recordings, all of them, and remove one, and links to
// the recordings' files and the call browser. Made by the "EVRecDetails" window factory
// when the pane opens, dropped when it closes; follows the document's recording selection.
// GUI thread.
class EVRecDetails : public QWidget {
    Q_OBJECT
public:
    static inline const QString LayoutName = QStringLiteral("EVRecDetails");
    static inline const QString CallViewAction = QStringLiteral("showFileBrowser");

    EVRecDetails(EVDocument *document, const BrowserServices &services,
                 QWidget *parent = nullptr);
    ~EVRecDetails() override;

    // Adding by hand: one recording with fewer than three species rows.
    bool canAddSpecies() const;

    // Opens the species-add panel over the pane's window; returns at once.
    void addSpecies();
    // Carries out a panel button (0 Add, 1 Replace, other: nothing) and closes the panel.
    void panelButton(int tag);
    // Removes the selected species row and saves; a failed save is shown, the removal stays.
    void removeSelectedSpecies();
    void showInFinder();
    void openWithQuorrin();
    void showCallView();

    RecordingSpeciesModel *speciesModel() const { return m_model; }
    QTableView *speciesTable() const { return m_table; }
    // Null until the panel was first opened.
    SpeciesAddPanel *speciesAddPanel() const { return m_panel; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *openWithButton() const { return m_openWith; }
    QPushButton *callViewButton() const { return m_callView; }

private:
    void buildButtons();
    void updateControls();
    Species *selectedSpecies() const;
    void closePanel();
    void forceTableRedisplay();

    QPointer<EVDocument> m_document;
    BrowserServices m_services;
    RecordingSpeciesModel *m_model = nullptr;
    QLabel *m_title = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_openWith = nullptr;
    QPushButton *m_callView = nullptr;
    SpeciesAddPanel *m_panel = nullptr;
};

} // namespace tessivar
