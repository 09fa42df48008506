/*
 * Checks the application menu built on a start window, over preferences in a temporary folder.
 * Open Recent is refilled each time it is about to show, newest first. Entries get numbered
 * mnemonics and doubled ampersands, and a folder is added only where two file names clash.
 * Triggering an entry emits its path. Quit and the single About item are also checked, the About
 * alert naming the version and the start window. Installed on a start window, the menu gives File
 * and Help, with File items in a fixed order.
 */
#include "RecentDocumentsFixture.h"
#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "services/ScriptedUserInterface.h"
#include "ui/ApplicationMenu.h"
#include "ui/StartWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

class ApplicationMenuTest : public test::RecentDocumentsFixture {
protected:
    // Paths are under the fixture's temporary folder, so every run sees an empty recent list.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    void noteOpened(const QString &relative)
    {
        m_recent->noteNewRecentDocumentURL(QUrl::fromLocalFile(path(relative)));
    }
    // Flattens a menu into its texts, with "--" for separators, so a whole menu compares in one
    // EXPECT.
    static QStringList texts(const QMenu *menu)
    {
        QStringList result;
        for (const QAction *action : menu->actions())
            result << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return result;
    }
};

TEST_F(ApplicationMenuTest, OpenRecentListsTheRecentDatabasesNewestFirst)
{
    StartWindow window;
    ApplicationMenu menu(m_recent.get(), &m_ui, &window);
    QMenu file;
    QMenu *recent = menu.addOpenRecentMenu(&file);
    EXPECT_EQ(recent->title(), "Open &Recent");
    // Before anything is noted, the submenu holds a single disabled placeholder.
    EXPECT_EQ(texts(recent), QStringList{"No Recent Databases"});
    EXPECT_FALSE(recent->actions().first()->isEnabled());

    ASSERT_TRUE(QDir(m_dir.path()).mkpath("2023"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("2024"));
    // Noted oldest to newest. The two Bats files share a name, so each is labelled with its native
    // folder, e.g. "&1 Bats.tvr3sql — …/2024". Meadow & Wood is unique and shows only its name,
    // with "&" doubled so it is not read as a mnemonic.
    noteOpened("Meadow & Wood.tvr3sql");
    noteOpened("2023/Bats.tvr3sql");
    noteOpened("2024/Bats.tvr3sql");
    // Filled as it opens, so it follows what was opened since.
    Q_EMIT recent->aboutToShow();
    EXPECT_EQ(texts(recent),
              (QStringList{"&1 Bats.tvr3sql — " + QDir::toNativeSeparators(path("2024")),
                           "&2 Bats.tvr3sql — " + QDir::toNativeSeparators(path("2023")),
                           "&3 Meadow && Wood.tvr3sql"}));

    QSignalSpy requested(&menu, &ApplicationMenu::openRecentRequested);
    // Index 1 is the 2023 Bats entry. The signal carries its local path, not the label.
    recent->actions().at(1)->trigger();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().toString(), path("2023/Bats.tvr3sql"));
}

TEST_F(ApplicationMenuTest, QuitAndAbout)
{
    // Set so the About text can be checked against a known version.
    QCoreApplication::setApplicationVersion("3.0");
    StartWindow window;
    ApplicationMenu menu(m_recent.get(), &m_ui, &window);
    QMenu file;
    QMenuBar bar;
    QAction *quit = menu.addQuitAction(&file);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QSignalSpy quitRequested(&menu, &ApplicationMenu::quitRequested);
    quit->trigger();
    EXPECT_EQ(quitRequested.size(), 1);

    QMenu *help = menu.addHelpMenu(&bar);
    EXPECT_EQ(help->title(), "&Help");
    ASSERT_EQ(help->actions().size(), 1);
    EXPECT_EQ(help->actions().first()->text(), "About Tessivar");
    help->actions().first()->trigger();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, "About Tessivar");
    EXPECT_TRUE(m_ui.alerts().first().text.startsWith("Tessivar version 3.0"))
        << m_ui.alerts().first().text.toStdString();
    // The alert is tied to the start window given to the menu.
    EXPECT_EQ(m_ui.alerts().first().window, &window);
}

TEST_F(ApplicationMenuTest, StartWindowOffersNewOpenRecentAndQuit)
{
    StartWindow window;
    // Heap-allocated, with the window as parent, and handed to the window, which builds its menu
    // bar from it.
    auto *menu = new ApplicationMenu(m_recent.get(), &m_ui, &window);
    window.addApplicationMenu(menu);
    const QList<QAction *> bar = window.menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar.at(0)->text(), "&File");
    EXPECT_EQ(bar.at(1)->text(), "&Help");
    EXPECT_EQ(texts(window.fileMenu()),
              (QStringList{"&New Database…", "&Open…", "Open &Recent", "--", "&Preferences…",
                           "--", "&Quit"}));

    QSignalSpy newRequested(&window, &StartWindow::newDocumentRequested);
    QSignalSpy openRequested(&window, &StartWindow::openDocumentRequested);
    const QList<QAction *> file = window.fileMenu()->actions();
    // New and Open use the platform's standard key sequences.
    EXPECT_EQ(file.at(0)->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(file.at(1)->shortcut(), QKeySequence(QKeySequence::Open));
    // Window shortcuts: the document windows carry the same keys for themselves.
    EXPECT_EQ(file.at(0)->shortcutContext(), Qt::WindowShortcut);
    file.at(0)->trigger();
    file.at(1)->trigger();
    EXPECT_EQ(newRequested.size(), 1);
    EXPECT_EQ(openRequested.size(), 1);
}

} // namespace
