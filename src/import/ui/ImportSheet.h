#pragma once

#include "import/CardImport.h"
#include "import/ImportSheetModel.h"
#include "import/LogFileReader.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tessivar {

class DocumentListSide;
class EVSDCardHelper;
class EVSWCompare;
class Preferences;
class UserInterfaceService;

// What the import sheet needs of the application.
struct ImportSheetServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;   // "RecordingPath", "RestrictLocations"
    EVSDCardHelper *cards = nullptr;      // null: no card watcher
    std::function<bool()> hasInternet;    // empty: offline
    QUrl makerSite;                       // where the version feed lives
};

// The sheet through which a user imports sessions from a recorder card or a copied card
// folder: the sessions of its log with a tick each, the target folder or linking in
// place, location, project and flag; then the progress page while the card is copied on
// a worker thread. Window-modal on the document window. GUI thread.
class ImportSheet : public QDialog {
    Q_OBJECT
public:
    // The document's importSessionsFromLogfile: reads the card's log (or asks for one
    // when there is no card or `forceIgnoreCard`), and opens the sheet. Null when the
    // import ended before the sheet (cancelled panel, unreadable or defect log).
    static ImportSheet *importSessionsFromLogfile(EVDocument &document, QWidget *window,
                                                  const ImportSheetServices &services,
                                                  bool forceIgnoreCard);

    ImportSheet(EVDocument &document, const ImportSheetServices &services,
                QWidget *parent = nullptr);
    ~ImportSheet() override;

    // Reads and lists the log at `logPath`; false (after telling the user) when it
    // cannot be listed.
    bool analyseLogfile(const QString &logPath, bool fromCard);

    ImportSessionModel *sessions() const { return m_model; }
    void setTargetPath(const QString &path);
    void setNoFileCopy(bool on);
    // The version field's colour: red when not current.
    bool versionShownCurrent() const { return m_versionCurrent; }

    // Buttons: tag 1 imports (when the choices allow it), 0 cancels.
    void closeSheet(int tag);
    void chooseFolder();
    void chooseProject(int item);
    // Chooses the project of that identifier, when it is one (not a folder).
    void selectProject(const QString &identifier);
    void showAllLocations();

    // While the copy runs, closing the sheet (Escape) stops the copy instead: the sessions
    // copied whole are still imported and the sheet closes when they are.
    void reject() override;

Q_SIGNALS:
    void importFinished(const tessivar::CardImportOutcome &outcome);

private:
    void buildWidgets();
    void setupDropDowns();
    void fillLocations(const QString &projectIdentifier);
    void updateImportButton();
    void startImport();
    void importDone(const CardImportOutcome &outcome);
    void showVersion(bool current);

    EVDocument &m_document;
    ImportSheetServices m_services;
    LogAnalysis m_analysis;
    bool m_fileCopyEnabled = false;
    bool m_versionCurrent = true;
    ImportSessionModel *m_model;
    QList<ProjectRow> m_projects;
    QList<LocationRow> m_locations;
    std::unique_ptr<DocumentListSide> m_listSide;
    QPointer<CardImport> m_import;
    EVSWCompare *m_versionCheck = nullptr;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_logLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QTableView *m_table = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QCheckBox *m_selectMarked = nullptr;
    QLineEdit *m_target = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QCheckBox *m_subfolders = nullptr;
    QCheckBox *m_noCopy = nullptr;
    QComboBox *m_locationPopup = nullptr;
    QComboBox *m_projectPopup = nullptr;
    QComboBox *m_markedPopup = nullptr;
    QPushButton *m_importButton = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progressBar = nullptr;
};

} // namespace tessivar
