#pragma once

#include "import/Tessivar2Copy.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tessivar {

class DocumentListSide;
class EVDocument;
struct NeighbourServices;
class Tessivar2Import;
class Tessivar2SessionModel;
class UserInterfaceService;

// The window through which a user brings sessions over from the previous major version's
// database: its sessions listed (date, file code, location, recordings), the selected ones
// imported with a progress bar and Cancel while the copy runs on a worker. Application
// modal; its result is the number of sessions imported. GUI thread.
class EVImportTessivar2 : public QDialog {
    Q_OBJECT
public:
    // The document's importTessivar2Database: asks for the old database (starting at
    // `defaultStore` when it exists), shows the window modally, then reports: the alerts of
    // the copy, and "Import finished" with the count when sessions were imported. Answers
    // that count (0: nothing imported, nothing saved, nothing said).
    static int importTessivar2Database(EVDocument &document, UserInterfaceService &ui,
                                       const QString &defaultStore, QWidget *window = nullptr);

    // Fills the File menu's hook: the default database is the previous version's own,
    // below the user's application data folder.
    static void install(NeighbourServices &neighbours, UserInterfaceService &ui);

    EVImportTessivar2(EVDocument &document, UserInterfaceService &ui,
                      QWidget *parent = nullptr);
    ~EVImportTessivar2() override;

    // Opens and lists the old database at `path`; on failure the problem is shown (an
    // alert, and the window's status line) and the list stays empty.
    bool openStore(const QString &path);
    // The same on a worker; the window stays live and lists the sessions when they are read.
    void readStore(const QString &path);
    Tessivar2SessionModel *sessions() const { return m_model; }
    QTableView *table() const { return m_table; }
    // The import button: the selected old sessions, in list order.
    void startImport();
    int importCount() const;
    // What the copy told at its end (custom taxa, colours), for the report after closing.
    const QList<ImportAlert> &alerts() const { return m_alerts; }
    // While the copy runs, closing stops it instead (nothing of the sessions is kept).
    void reject() override;

private:
    void updateButtons();
    void storeOpened(const QString &error);
    // The problem in the status line and an alert; the list stays empty.
    void showProblem(const QString &message);
    bool listSessions();
    void showProgress(const QString &text, int done, int total);
    void importDone(const Result<Tessivar2Copy::Outcome> &outcome);

    EVDocument &m_document;
    UserInterfaceService &m_ui;
    std::unique_ptr<DocumentListSide> m_listSide;
    Tessivar2Import *m_import = nullptr;
    Tessivar2SessionModel *m_model = nullptr;
    QList<ImportAlert> m_alerts;
    QLabel *m_fileLabel = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

} // namespace tessivar
