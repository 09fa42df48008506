// The document window's menus by the desktop's conventions: File ▸ Open Recent from the
// recent databases, File ▸ Quit, Help ▸ About.
#include "MainWindowTestFixture.h"

#include "app/TessivarAppDelegate.h"
#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "ui/ApplicationMenu.h"
#include "ui/StartWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace tessivar::test {
namespace {

using MainWindowMenusTest = MainWindowFixture;

// Separators are written as "--" so a menu's whole layout can be compared as one list.
QStringList texts(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return result;
}

// Matches the exact text, ampersand included, and gives null when no menu has that title.
QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

TEST_F(MainWindowMenusTest, FileAndHelpFollowTheDesktopConventions)
{
    QSettings store(m_home.file(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&store, m_home.path());
    TessivarAppDelegate delegate(&preferences, &m_ui);
    // Older is noted first and m_path second, so m_path is expected at the top of the recent list.
    delegate.recentDocumentsController()->noteNewRecentDocumentURL(
        QUrl::fromLocalFile(m_home.file(QStringLiteral("Older.tvr3sql"))));
    delegate.recentDocumentsController()->noteNewRecentDocumentURL(
        QUrl::fromLocalFile(m_path));
    // The window is rebuilt with the delegate as its application service, so the menus can reach
    // the recent documents.
    closeWindow();
    m_document = openDocument();
    EVDocumentWindow::Services s = services();
    s.application = &delegate;
    m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);

    QMenuBar *bar = m_window->menuBar();
    QMenu *file = menuTitled(bar, QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    const QStringList items = texts(file);
    EXPECT_EQ(items.mid(0, 3),
              (QStringList{"&New Database…", "&Open…", "Open &Recent"}));
    EXPECT_EQ(items.last(), QStringLiteral("&Quit"));
    EXPECT_EQ(bar->actions().last()->text(), QStringLiteral("&Help"));

    ApplicationMenu *application = m_window->applicationMenu();
    ASSERT_NE(application, nullptr);
    QMenu *recent = application->openRecentMenu();
    // The recent list is expected to fill when the menu is about to show, so the signal is emitted
    // by hand.
    Q_EMIT recent->aboutToShow();
    EXPECT_EQ(texts(recent),
              (QStringList{"&1 Survey.tvr3sql", "&2 Older.tvr3sql"}));
    QSignalSpy openRecent(m_window.get(), &EVDocumentWindow::openRecentRequested);
    // The second entry is Older, and the signal carries its path as a string.
    recent->actions().at(1)->trigger();
    ASSERT_EQ(openRecent.size(), 1);
    EXPECT_EQ(openRecent.first().first().toString(),
              m_home.file(QStringLiteral("Older.tvr3sql")));

    // Quit only asks; the program entry closes every document as closing does.
    QSignalSpy quit(m_window.get(), &EVDocumentWindow::quitRequested);
    EXPECT_EQ(application->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    application->quitAction()->trigger();
    EXPECT_EQ(quit.size(), 1);
    // Quit only emits the request; the document is not closing afterwards.
    EXPECT_EQ(m_document->isClosing(), false);

    application->aboutAction()->trigger();
    ASSERT_FALSE(m_ui.alerts().isEmpty());
    EXPECT_EQ(m_ui.alerts().last().title, QStringLiteral("About Tessivar"));
    // The About alert has to include the application's version string.
    EXPECT_TRUE(m_ui.alerts().last().text.contains(QCoreApplication::applicationVersion()));
    closeWindow();  // before the delegate goes
}

// The start window and every document window carry the same keys; each window's keys work
// in that window alone, never ambiguous with another's.
TEST_F(MainWindowMenusTest, KeysOfTheActiveWindowAreNotAmbiguous)
{
    StartWindow start;
    // The start window gets its own ApplicationMenu with no document, carrying the same keys.
    start.addApplicationMenu(new ApplicationMenu(nullptr, &m_ui, &start));
    start.show();
    QSignalSpy startNew(&start, &StartWindow::newDocumentRequested);
    QSignalSpy startQuit(start.findChild<ApplicationMenu *>(), &ApplicationMenu::quitRequested);
    QSignalSpy windowNew(m_window.get(), &EVDocumentWindow::newDocumentRequested);
    QSignalSpy windowQuit(m_window.get(), &EVDocumentWindow::quitRequested);

    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // The keys go to the active document window: its signals fire once each, and the start
    // window's do not fire.
    QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(windowQuit.size(), 1);
    EXPECT_EQ(windowNew.size(), 1);
    EXPECT_EQ(startQuit.size(), 0);
    EXPECT_EQ(startNew.size(), 0);

    start.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&start));
    // Once the start window is active, its quit fires and the document window's count stays at 1.
    QTest::keyClick(&start, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(startQuit.size(), 1);
    EXPECT_EQ(windowQuit.size(), 1);
}

} // namespace
} // namespace tessivar::test
