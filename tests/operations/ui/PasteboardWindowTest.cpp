// Copy and Paste in a document window: their place in the Edit menu with the standard keys,
// and a copy and paste of the selected session through the window's focused list.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/tables/ui/SessionTableView.h"
#include "model/Session.h"
#include "operations/Pasteboards.h"
#include "operations/ui/PasteboardOperations.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace tessivar::test {
namespace {

class PasteboardWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        PasteboardServices services;
        services.pasteboards = &m_pasteboards;
        services.ui = &m_ui;
        installPasteboardOperations(m_neighbours, services);
        MainWindowFixture::SetUp();
    }

    Pasteboards m_pasteboards;
};

TEST_F(PasteboardWindowTest, CopyAndPasteSitInTheEditMenuAndWorkOnTheFocusedList)
{
    QMenu *edit = nullptr;
    for (QAction *item : m_window->menuBar()->actions())
        if (item->menu() && item->menu()->title() == QStringLiteral("&Edit"))
            edit = item->menu();
    ASSERT_TRUE(edit);
    QAction *copy = m_window->documentAction(QStringLiteral("copy"));
    QAction *paste = m_window->documentAction(QStringLiteral("paste"));
    ASSERT_TRUE(copy && paste);
    EXPECT_TRUE(edit->actions().contains(copy));
    EXPECT_TRUE(edit->actions().contains(paste));
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(paste->shortcut(), QKeySequence(QKeySequence::Paste));
    ASSERT_TRUE(m_window->documentAction(QStringLiteral("copySessionTemperatures")));

    const ObjectId first = m_contents.sessions.first().id;
    ASSERT_TRUE(selectSessions({first}));
    m_window->activateWindow();
    m_window->sessionTable()->setFocus();
    ASSERT_TRUE(waitUntil([this] {
        return m_window->focusedList() == DocumentWindowSide::FocusedList::Sessions;
    }));
    const int before = int(m_window->shownSessionIds().size());
    // The standard key reaches the command while the table has the focus.
    QTest::keySequence(m_window->sessionTable(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(m_pasteboards.urls(Pasteboards::SessionPasteboard), QList<QUrl>{first.uri()});
    EXPECT_TRUE(m_document->myPasteboard());
    paste->trigger();
    EXPECT_TRUE(waitUntil([&] { return m_window->shownSessionIds().size() == before + 1; }));
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Paste"));
}

} // namespace
} // namespace tessivar::test
