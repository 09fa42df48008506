/*
 * Checks the start window's recent list and the window menu. Each noted document becomes a row,
 * newest first; noting one again moves it to the top without a duplicate. Rows carry size and date
 * roles. Open and reveal buttons depend on the selection and on whether revealing is available. A
 * missing file raises an alert and emits nothing, and its record stays. The window menu is
 * attached to two bars, settles after a delay into fixed items plus the windows, with a child
 * indented under its parent, and drops a hidden window.
 */
#include "RecentDocumentsFixture.h"
#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "services/ScriptedUserInterface.h"
#include "ui/BackupTableCell.h"
#include "ui/StartWindow.h"
#include "ui/WindowMenu.h"

#include <QFile>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

class RecentListTest : public test::RecentDocumentsFixture {
protected:
    // Gives a file a later modification time. Each note below follows such a touch, so
    // newest-first holds whether the list orders by when a file was noted or by its file time.
    static void touch(const QString &path, const QDateTime &when)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    QString makeFile(const QString &name, qint64 bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        return file.fileName();
    }
    QStringList rows(const StartWindow &window) const
    {
        QStringList titles;
        const QAbstractItemModel *model = window.recentList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.append(model->index(row, 0).data().toString());
        return titles;
    }
    void select(StartWindow &window, int row)
    {
        QListView *list = window.recentList();
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect);
    }
};

TEST_F(RecentListTest, ListsRecordsNewestFirstAndFollowsReopening)
{
    // 3 << 20 is 3,145,728 bytes, exactly 3 MiB, which the size role shows as "3.0 MB".
    const QString survey = makeFile("Survey.tvr3sql", 3 << 20);
    const QString other = makeFile("Other.tvr3sql", 10);
    StartWindow window;
    window.setRecentDocuments(m_recent.get(), &m_ui);
    m_recent->noteNewRecentDocumentURL(QUrl::fromLocalFile(survey));
    touch(other, QDateTime::currentDateTime().addSecs(60));
    m_recent->noteNewRecentDocumentURL(QUrl::fromLocalFile(other));
    EXPECT_EQ(rows(window), (QStringList{"Other.tvr3sql", "Survey.tvr3sql"}));
    // Row 1 is Survey, since Other was noted after it.
    const QModelIndex second = window.recentList()->model()->index(1, 0);
    EXPECT_EQ(second.data(BackupTableCell::SizeRole).toString(), "3.0 MB");
    EXPECT_FALSE(second.data(BackupTableCell::DateRole).toString().isEmpty());

    // Opened again later: one record, at the top.
    touch(survey, QDateTime::currentDateTime().addSecs(120));
    m_recent->noteNewRecentDocumentURL(QUrl::fromLocalFile(survey));
    // Still two rows, so the reopened file moved to the top instead of being listed twice.
    EXPECT_EQ(rows(window), (QStringList{"Survey.tvr3sql", "Other.tvr3sql"}));
}

TEST_F(RecentListTest, OpenAsksForTheFileAndAMissingOneIsTold)
{
    const QString survey = makeFile("Survey.tvr3sql", 10);
    StartWindow window;
    window.setRecentDocuments(m_recent.get(), &m_ui);
    m_recent->noteNewRecentDocumentURL(QUrl::fromLocalFile(survey));
    QSignalSpy open(&window, &StartWindow::openRecentRequested);
    // Open stays disabled until a row is selected.
    EXPECT_FALSE(window.openRecentButton()->isEnabled());
    select(window, 0);
    EXPECT_TRUE(window.openRecentButton()->isEnabled());
    // Revealing waits for the file-manager helper.
    EXPECT_FALSE(window.revealButton()->isEnabled());
    window.openRecentButton()->click();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().first().toString(), survey);

    QSignalSpy reveal(&window, &StartWindow::revealRequested);
    // Revealing becomes possible once the window is told it is available.
    window.setRevealAvailable(true);
    EXPECT_TRUE(window.revealButton()->isEnabled());
    window.revealButton()->click();
    ASSERT_EQ(reveal.size(), 1);
    EXPECT_EQ(reveal.first().first().toString(), survey);

    QFile::remove(survey);
    // With the file gone, revealing emits nothing: the count stays at 1.
    window.showDatabaseInFinder();
    EXPECT_EQ(reveal.size(), 1);
    // Cleared so that only alerts raised by the following open are counted.
    m_ui.clear();
    window.openDatabase();
    // No second open request for the missing file; an alert is raised instead.
    EXPECT_EQ(open.size(), 1);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, "Database not found");
    // The record stays.
    EXPECT_EQ(rows(window), QStringList{"Survey.tvr3sql"});
}

// One WindowMenu serves two menu bars. Arranging is deferred, so the test waits until no rearrange
// is pending before reading either menu.
TEST(WindowMenuTest, EveryMenuBarShowsTheArrangementAfterTheDelay)
{
    QMainWindow start, survey, graph;
    start.setWindowTitle("Tessivar");
    survey.setWindowTitle("Survey.tvr3sql[*]");
    graph.setWindowTitle("Activity Report");
    WindowMenu windows;
    bool merklisteShown = false;
    // The callback is run by the Watch List item, index 1 in the menu.
    windows.setShowMerkliste([&merklisteShown] { merklisteShown = true; });
    QMenu *first = windows.attach(start.menuBar());
    QMenu *second = windows.attach(survey.menuBar());
    windows.addWindow(&start);
    // Graph is added with survey as its parent, before survey itself, yet is listed after it,
    // indented by four spaces.
    windows.addWindow(&graph, &survey);
    windows.addWindow(&survey);
    for (QMainWindow *w : {&start, &graph, &survey})
        w->show();
    // Showing the windows schedules a rearrange. QTRY_VERIFY runs the event loop until the delay
    // has passed.
    EXPECT_TRUE(windows.isRearrangePending());
    QTRY_VERIFY(!windows.isRearrangePending());

    for (QMenu *menu : {first, second}) {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? "--" : action->text());
        // Both bars show the same list. The "[*]" modified-marker placeholder in the survey title
        // does not appear in its entry.
        EXPECT_EQ(texts, (QStringList{"Start Window", "Watch List", "Recorder Firmware Update…",
                                      "--", "Tessivar", "Survey.tvr3sql",
                                      "    Activity Report"}));
        // The Start Window and Recorder Firmware Update items are listed but disabled.
        EXPECT_FALSE(menu->actions().at(0)->isEnabled());
        EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    }
    first->actions().at(1)->trigger();
    EXPECT_TRUE(merklisteShown);

    // A closed window leaves the menu again.
    graph.hide();
    QTRY_VERIFY(!windows.isRearrangePending());
    EXPECT_EQ(windows.arrangement().size(), 2);
}

} // namespace
