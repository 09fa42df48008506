/*
 * Builds and serves the menu items shared by the top-level windows: the Open Recent submenu,
 * Preferences, Quit and the Help menu's About item. Each add method creates its items on the given
 * menu and stores them for the accessors, which return null until then. Choosing a recent
 * database, Preferences or Quit only emits a signal. About shows an informational alert through
 * the user interface service, parented to the window. The Open Recent entries are rebuilt from the
 * recent-documents controller before every opening.
 */
#include "ui/ApplicationMenu.h"

#include "services/RecentDocumentsController.h"
#include "services/UserInterfaceService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace tessivar {

ApplicationMenu::ApplicationMenu(RecentDocumentsController *recent, UserInterfaceService *ui,
                                 QWidget *window)
    : QObject(window), m_recent(recent), m_ui(ui), m_window(window)
{
}

QMenu *ApplicationMenu::addOpenRecentMenu(QMenu *file)
{
    m_openRecent = file->addMenu(tr("Open &Recent"));
    m_openRecent->setObjectName(QStringLiteral("openRecentMenu"));
    // Filled now for the menu bar's first look and again at each opening, so the list
    // follows databases opened in other windows.
    fillOpenRecentMenu();
    connect(m_openRecent, &QMenu::aboutToShow, this, &ApplicationMenu::fillOpenRecentMenu);
    return m_openRecent;
}

QAction *ApplicationMenu::addQuitAction(QMenu *file)
{
    m_preferences = file->addAction(tr("&Preferences…"), this,
                                    &ApplicationMenu::preferencesRequested);
    m_preferences->setObjectName(QStringLiteral("preferences"));
    m_preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_preferences->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    m_quit = file->addAction(tr("&Quit"), this, &ApplicationMenu::quitRequested);
    m_quit->setObjectName(QStringLiteral("quit"));
    // Spelled out: some platform themes bind nothing to the standard Quit key.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    return m_quit;
}

QMenu *ApplicationMenu::addHelpMenu(QMenuBar *bar)
{
    QMenu *help = bar->addMenu(tr("&Help"));
    m_about = help->addAction(aboutTitle(), this, &ApplicationMenu::showAbout);
    m_about->setObjectName(QStringLiteral("about"));
    m_about->setMenuRole(QAction::AboutRole);
    return help;
}

void ApplicationMenu::fillOpenRecentMenu()
{
    // Called before addOpenRecentMenu has created the submenu, this does nothing.
    if (!m_openRecent)
        return;
    // Dropping the previous entries first keeps repeated openings from piling up copies.
    m_openRecent->clear();
    const QList<QUrl> urls = m_recent ? m_recent->recentDocumentURLs() : QList<QUrl>();
    // Two databases of the same name are told apart by their folders.
    QHash<QString, int> names;
    // Names are counted over every URL, remote ones included, so a local file sharing its name
    // with a remote entry still gets its folder.
    for (const QUrl &url : urls)
        ++names[url.fileName()];
    int number = 0;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        QString text = url.fileName();
        if (names.value(text) > 1)
            text = tr("%1 — %2").arg(text, QDir::toNativeSeparators(QFileInfo(path).path()));
        // Ampersands of a file name are shown, not taken as mnemonics.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Only the first nine shown entries get the mnemonics &1 to &9. number counts only local
        // entries, so skipped remote URLs take no digit.
        if (++number < 10)
            text = QStringLiteral("&%1 %2").arg(number).arg(text);
        QAction *action = m_openRecent->addAction(text);
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setStatusTip(action->toolTip());
        // The path is kept as the action's data and captured by value in the lambda, which emits
        // it when the entry is chosen.
        action->setData(path);
        connect(action, &QAction::triggered, this,
                [this, path] { Q_EMIT openRecentRequested(path); });
    }
    // An empty result (no controller, no entries, or only non-local ones) shows a single disabled
    // placeholder.
    if (m_openRecent->isEmpty())
        m_openRecent->addAction(tr("No Recent Databases"))->setEnabled(false);
}

QString ApplicationMenu::aboutTitle()
{
    return tr("About %1").arg(QGuiApplication::applicationDisplayName());
}

QString ApplicationMenu::aboutText()
{
    return tr("%1 version %2\nBat surveys with ultrasound recorders: sessions, recordings "
              "and their identifications.")
        .arg(QGuiApplication::applicationDisplayName(),
             QCoreApplication::applicationVersion());
}

void ApplicationMenu::showAbout()
{
    // Without a user interface service, the About item does nothing.
    if (!m_ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = aboutTitle();
    alert.text = aboutText();
    alert.window = m_window;
    m_ui->alert(alert);
}

} // namespace tessivar
