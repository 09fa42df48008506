#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QMenu;
class QMenuBar;
class QPushButton;
class QStandardItemModel;

namespace tessivar {

class ApplicationMenu;
class RecentDocumentsController;
class UserInterfaceService;

// The window shown at launch while no database is open: the application's icon and name,
// a line that says what is open, the buttons that make a new database or open one, and the
// recent databases with their date and size, to open or to reveal; its menu bar offers the
// same and, once given the application's items, the recent databases, Quit and About.
// Owned by the program entry; GUI thread only.
class StartWindow : public QWidget {
    Q_OBJECT
public:
    explicit StartWindow(QWidget *parent = nullptr);

    // The line under the name, "No database open" at first.
    QString statusText() const;
    void setStatusText(const QString &text);

    QPushButton *newButton() const { return m_newButton; }
    QPushButton *openButton() const { return m_openButton; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *fileMenu() const { return m_fileMenu; }

    // Adds Open Recent, Quit and the Help menu of `menu` (made for this window).
    void addApplicationMenu(ApplicationMenu *menu);

    // Lists the records of `recent` (kept current); `ui` tells of a missing file. Neither is
    // owned; both must outlive this window.
    void setRecentDocuments(RecentDocumentsController *recent, UserInterfaceService *ui);
    // Whether files can be revealed in the file manager; off until a helper is there.
    void setRevealAvailable(bool available);
    QListView *recentList() const { return m_recentList; }
    QPushButton *openRecentButton() const { return m_openRecentButton; }
    QPushButton *revealButton() const { return m_revealButton; }

    // The selected record's file (the first selected); empty when none.
    QString selectedRecentPath() const;
    // Opens the selected record: tells "Database not found" when its file is missing,
    // else asks for it to be opened (openRecentRequested).
    void openDatabase();
    // Reveals the selected record's file (revealRequested), or tells it is missing.
    void showDatabaseInFinder();
    // Brings this window to the front and makes it active.
    void orderFrontMainWindow();
    // Rebuilds the list from the records.
    void reloadRecentDocuments();

Q_SIGNALS:
    void newDocumentRequested();
    void openDocumentRequested();
    void openRecentRequested(const QString &path);
    void revealRequested(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();
    void updateRecentButtons();
    // False after telling the user that the file is missing.
    bool checkExists(const QString &path);

    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_status;
    QPushButton *m_newButton;
    QPushButton *m_openButton;
    QMenuBar *m_menuBar;
    QMenu *m_fileMenu;
    QListView *m_recentList;
    QStandardItemModel *m_recentModel;
    QPushButton *m_openRecentButton;
    QPushButton *m_revealButton;
    RecentDocumentsController *m_recent = nullptr;
    UserInterfaceService *m_ui = nullptr;
    bool m_revealAvailable = false;
};

} // namespace tessivar
