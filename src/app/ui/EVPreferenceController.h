#pragma once

#include "app/BackupList.h"
#include "app/ui/PreferenceBinder.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

#include <functional>
#include <optional>

class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolBar;

namespace tessivar {

class ObjectContext;
class Preferences;
class Store;
class UserInterfaceService;

// The preferences window: a toolbar of seven panes (General, Advanced, Keyboard, Export,
// Display, Template, Backup) over the controls of every preference the user sets, the flag
// label names, the quick-key grid, the trigger-threshold and encoding pop-ups, the default
// folders, and the list of backups with restore. One per application, made by the program
// entry; GUI thread only.
class EVPreferenceController : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        Preferences *preferences = nullptr;  // required
        UserInterfaceService *ui = nullptr;  // required
        QString backupFolder;
        // The taxa of the front database, ordered by genus; none while no database is open.
        std::function<std::optional<QStringList>()> documentTaxa;
        // Hands new flag label names to every open database.
        std::function<void(const std::optional<QStringList> &names)> updateFlagsInOpenDocs;
        // Shows a file or folder in the file manager; empty: the button stays disabled.
        std::function<void(const QString &path)> revealFile;
        // The species list read when no database is open; empty: the built-in one.
        QString builtInSpeciesList;
        // Delay before the quick-key grid is filled after showing (ms).
        int quickKeyFillDelayMs = 1000;
    };

    enum PaneTag { General = 1, Advanced = 99, Keyboard = 100, Export = 101, Display = 102,
                   Template = 103, Backup = 104 };

    explicit EVPreferenceController(Services services, QWidget *parent = nullptr);
    ~EVPreferenceController() override;

    // Shows the General pane with every control read afresh.
    void showWindow();
    // Shows the pane of `tag`; any other tag does nothing.
    void switchView(int tag);
    int currentTag() const { return m_currentTag; }
    QWidget *pane(int tag) const;
    QToolBar *prefsToolbar() const { return m_toolbar; }

    // Flag labels: the seven fields, written as "uiLabelNames" and sent to open databases.
    QLineEdit *labelField(int index) const { return m_labels.value(index); }
    void updateLabelDefaults();
    // Quick keys: the grid cell at row, column (5 × 4) and storing its chosen title.
    QComboBox *keyCell(int row, int column) const;
    void fillKeyGrid();
    void selectKeyBinding(int row, int column);
    // The titles the quick-key pop-ups offer: "Delete All" and the taxa.
    QStringList keyTitles();
    bool keyboardNoDocument() const { return m_keyboardNoDocument; }
    // The context of the built-in taxa while no database is open; null before first use,
    // after closing, or when it could not be made (the user was told).
    ObjectContext *localContext() const { return m_localContext.get(); }
    QComboBox *stringEncodings() const { return m_encodings; }
    QComboBox *friendlyThreshold() const { return m_threshold; }
    QComboBox *locationSort() const { return m_locationSort; }
    void chooseEncoding(int item);
    void toggleFriendlyThreshold(int item);
    void updateLocSort(int item);
    void chooseFilePath();
    void chooseSpeciesFile();
    void clearSpeciesFilePath();
    // The identification program: the path field, its chooser, and storing a path after
    // checking that it can be run (empty: none chosen). False, with the user told and the
    // field showing the stored path again, when it cannot.
    QLineEdit *identificationProgramField() const { return m_identificationProgram; }
    void chooseIdentificationProgram();
    bool setIdentificationProgram(const QString &path);

    // Backups: the list, reveal and restore.
    void updateBackups();
    const BackupList &backups() const { return m_backups; }
    QListView *backupTable() const { return m_backupTable; }
    QPushButton *restoreButton() const { return m_restoreButton; }
    QPushButton *revealBackupButton() const { return m_revealBackupButton; }
    // Asks for the folder and the name, then restores the selected backup.
    void restoreBackup();
    // Restores backup `row` into `folder` as `name`; a failure beeps and is told.
    bool restoreBackupTo(int row, const QString &folder, const QString &name);
    void showBackupInFinder();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildGeneralPane();
    QWidget *buildAdvancedPane();
    QWidget *buildKeyboardPane();
    QWidget *buildExportPane();
    QWidget *buildDisplayPane();
    QWidget *buildTemplatePane();
    QWidget *buildBackupPane();
    void addPane(int tag, const QString &title, const QString &icon, QWidget *pane);
    void setFrameForView(QWidget *view);
    void readSpecialControls();
    void updatePathLabels();
    void updateBackupButtons();
    void presentError(const QString &title, const QString &message);

    Services m_services;
    PreferenceBinder m_binder;
    BackupList m_backups;
    QToolBar *m_toolbar;
    QActionGroup *m_paneActions;
    QStackedWidget *m_stack;
    QHash<int, QWidget *> m_panes;
    QHash<int, QString> m_titles;
    int m_currentTag = 0;
    QList<QLineEdit *> m_labels;
    bool m_labelsEdited = false;
    QList<QComboBox *> m_keyCells;  // cell i at row i % 5, column i / 5
    // The taxa offered while no database is open: a scratch store filled from the species
    // list, made once and dropped when the window closes.
    std::unique_ptr<QTemporaryDir> m_localFolder;
    std::shared_ptr<Store> m_localStore;
    std::unique_ptr<ObjectContext> m_localContext;
    void dropLocalContext();
    bool makeLocalContext();
    bool m_keyboardNoDocument = false;
    QComboBox *m_encodings = nullptr;
    QComboBox *m_threshold = nullptr;
    QComboBox *m_locationSort = nullptr;
    QLabel *m_recordingPath = nullptr;
    QLabel *m_speciesFile = nullptr;
    QLineEdit *m_identificationProgram = nullptr;
    QListView *m_backupTable = nullptr;
    QStandardItemModel *m_backupModel = nullptr;
    QPushButton *m_restoreButton = nullptr;
    QPushButton *m_revealBackupButton = nullptr;
};

} // namespace tessivar
