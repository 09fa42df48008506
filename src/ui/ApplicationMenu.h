#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tessivar {

class RecentDocumentsController;
class UserInterfaceService;

// The items every top-level window carries by the desktop's menu conventions: File ▸ Open
// Recent (the recent databases, newest first), File ▸ Preferences, File ▸ Quit (Ctrl+Q) and
// Help ▸ About Tessivar. Opening, the preferences and quitting are only asked for (signals);
// the program entry decides. Owned by its window; GUI thread only.
class ApplicationMenu : public QObject {
    Q_OBJECT
public:
    // `recent` may be null (the submenu stays empty); `ui` shows the About box. Neither is
    // owned; both must outlive this object.
    ApplicationMenu(RecentDocumentsController *recent, UserInterfaceService *ui,
                    QWidget *window);

    // Appends the "Open Recent" submenu to `file`; it is filled each time it opens.
    QMenu *addOpenRecentMenu(QMenu *file);
    // Appends "Preferences…" (Ctrl+,) and "Quit" (Ctrl+Q) to `file`.
    QAction *addQuitAction(QMenu *file);
    // Appends the Help menu with "About Tessivar" to `bar`.
    QMenu *addHelpMenu(QMenuBar *bar);

    QMenu *openRecentMenu() const { return m_openRecent; }
    QAction *quitAction() const { return m_quit; }
    QAction *preferencesAction() const { return m_preferences; }
    QAction *aboutAction() const { return m_about; }

    // Rebuilds the entries of "Open Recent" from the recent databases.
    void fillOpenRecentMenu();
    // The About box: the application's name and version.
    void showAbout();
    static QString aboutTitle();
    static QString aboutText();

Q_SIGNALS:
    void openRecentRequested(const QString &path);
    void quitRequested();
    void preferencesRequested();

private:
    RecentDocumentsController *m_recent;
    UserInterfaceService *m_ui;
    QWidget *m_window;
    QMenu *m_openRecent = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_preferences = nullptr;
    QAction *m_about = nullptr;
};

} // namespace tessivar
