#pragma once

#include "import/EVFolderRecorderImport.h"
#include "import/ImportSheetModel.h"
#include "import/ui/ImportSheet.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tessivar {

class DocumentListSide;
struct NeighbourServices;

// The sheet of File > Import Recorder Folders…: one project, location and flag for all
// sessions of the run, then a progress page with Cancel while the folders are imported.
// Window-modal on the document window; deletes itself when closed. GUI thread.
class FolderImportSheet : public QDialog {
    Q_OBJECT
public:
    // Asks for the folders, then opens the sheet with `sidebarProject` (the identifier of
    // the one group selected in the sidebar, if any) preselected when it is a project.
    // Null when the folder chooser was cancelled.
    static FolderImportSheet *importSessionsFromFolderRecorder(
        EVDocument &document, QWidget *window, const ImportSheetServices &services,
        const QString &sidebarProject = QString());

    FolderImportSheet(EVDocument &document, const ImportSheetServices &services,
                      QStringList folders, QWidget *parent = nullptr);
    ~FolderImportSheet() override;

    // Chooses the project of that identifier when it is a project, not a folder.
    void selectProject(const QString &identifier);
    // The project pop-up's action: restricts the locations to the project's when no location
    // is chosen yet and "RestrictLocations" is on; otherwise lists them all.
    void chooseProject(int item);
    FolderImportChoices choices() const;

    void startImport();
    bool isImporting() const { return m_import && m_import->isRunning(); }
    // While the import runs, closing the sheet stops it; the sessions saved so far stay.
    void reject() override;

    QComboBox *projectPopup() const { return m_projectPopup; }
    QComboBox *locationsPopup() const { return m_locationPopup; }
    QComboBox *markedPopup() const { return m_markedPopup; }

Q_SIGNALS:
    void importFinished(const tessivar::FolderImportOutcome &outcome);

private:
    void buildWidgets();
    void importDone(const FolderImportOutcome &outcome);

    EVDocument &m_document;
    ImportSheetServices m_services;
    QStringList m_folders;
    QList<ProjectRow> m_projects;
    QList<LocationRow> m_locations;
    std::unique_ptr<DocumentListSide> m_listSide;
    QPointer<EVFolderRecorderImport> m_import;

    QStackedWidget *m_pages = nullptr;
    QComboBox *m_projectPopup = nullptr;
    QComboBox *m_locationPopup = nullptr;
    QComboBox *m_markedPopup = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_stop = nullptr;
};

// Fills the document windows' "Import Recorder Folders…" hook. The services must outlive
// the hook. GUI thread.
void installFolderImportCommand(NeighbourServices &neighbours,
                                const ImportSheetServices &services);

} // namespace tessivar
