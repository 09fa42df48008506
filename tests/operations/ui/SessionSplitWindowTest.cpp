// The commands that make and split sessions in a document window over the fixture survey:
// their menu items, the split sheet opened with the listed recordings' defaults and its
// split, the virtual-split sheet's level choices. When TESSIVAR_SCREENSHOT_DIR names a
// folder, both sheets write their pictures there.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "operations/SessionNightSplit.h"
#include "operations/ui/EVSessionSplit.h"
#include "operations/ui/SessionCreationOperations.h"
#include "operations/ui/SessionOperations.h"
#include "operations/ui/ZORVirtualSplit.h"
#include "store/ObjectContext.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace tessivar::test {
namespace {

class SessionSplitWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        m_services.ui = &m_ui;
        installSessionCreationOperations(m_neighbours, m_services);
        MainWindowFixture::SetUp();
    }

    Session *session(const QString &filecode) const
    {
        const FixtureSession *fact = m_contents.sessionWithFilecode(filecode);
        return fact ? dynamic_cast<Session *>(
                          m_document->managedObjectContext()->objectWithId(fact->id))
                    : nullptr;
    }

    template <typename Sheet>
    Sheet *openSheet()
    {
        Sheet *sheet = nullptr;
        waitUntil([&] {
            sheet = m_window->findChild<Sheet *>();
            return sheet && sheet->isVisible();
        });
        return sheet;
    }

    OperationsServices m_services;
};

TEST_F(SessionSplitWindowTest, TheSplitSheetOpensWithTheListedRecordingsDefaultsAndSplits)
{
    for (const char *name : {"addSession", "duplicateSession", "duplicateSessionWithRecordings",
                             "splitSession", "compressSession", "addSessionFromRecSelection",
                             "splitRecordings"})
        EXPECT_NE(m_window->documentAction(QString::fromLatin1(name)), nullptr) << name;

    // Two sessions: the split asks for one.
    Session *kot = session(QStringLiteral("KOT-01"));
    Session *mue = session(QStringLiteral("MUE-01"));
    ASSERT_TRUE(kot && mue);
    ASSERT_TRUE(selectSessions({kot->objectId(), mue->objectId()}));
    m_window->documentAction(QStringLiteral("splitSession"))->trigger();
    ASSERT_FALSE(m_ui.alerts().isEmpty());
    EXPECT_EQ(m_ui.alerts().last().title, QStringLiteral("Select a single Session"));

    ASSERT_TRUE(selectSessions({kot->objectId()}));
    ASSERT_TRUE(settle());
    QList<QDateTime> times;
    for (const Recording *r : SessionNightSplit::listedRecordings(*m_document))
        times << r->recordingTime();
    const auto defaults = SessionNightSplit::splitDefaults(times, kot->environment().timeZone);
    m_window->documentAction(QStringLiteral("splitSession"))->trigger();
    EVSessionSplit *sheet = openSheet<EVSessionSplit>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sessionStartHour()->text(), SessionNightSplit::hourText(defaults.startHour));
    EXPECT_EQ(sheet->sessionEndHour()->text(), SessionNightSplit::hourText(defaults.endHour));
    EXPECT_EQ(sheet->request().startDate, defaults.firstDay);
    saveScreenshot(sheet, QStringLiteral("session-split-sheet.png"));

    const int before = kot->myRecordings().size();
    const qsizetype listed = m_document->sessionSet().size();
    sheet->findChild<QPushButton *>(QStringLiteral("startSplit"))->click();
    ASSERT_TRUE(settle());
    EXPECT_GT(m_document->sessionSet().size(), listed);
    EXPECT_LE(kot->myRecordings().size(), before);
    EXPECT_EQ(kot->recordingsCount(), kot->myRecordings().size());
    // The last night is the one selected in the window.
    ASSERT_EQ(m_window->selectedSessionIds().size(), 1);
    EXPECT_NE(m_window->selectedSessionIds().first(), kot->objectId());
    EXPECT_TRUE(m_window->shownSessionIds().contains(m_window->selectedSessionIds().first()));
}

TEST_F(SessionSplitWindowTest, NewAndDuplicatedSessionsAreShownAndSelected)
{
    const qsizetype shown = m_window->shownSessionIds().size();
    m_window->documentAction(QStringLiteral("addSession"))->trigger();
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_window->selectedSessionIds().size(), 1);
    const ObjectId added = m_window->selectedSessionIds().first();
    EXPECT_TRUE(m_window->shownSessionIds().contains(added));
    EXPECT_GT(m_window->shownSessionIds().size(), shown - 1);

    // Duplicating with recordings and cancelling the folder panel: a copy without folder.
    Session *kot = session(QStringLiteral("KOT-01"));
    ASSERT_TRUE(selectSessions({kot->objectId()}));
    m_ui.queueOpenPaths({});
    m_window->documentAction(QStringLiteral("duplicateSessionWithRecordings"))->trigger();
    ASSERT_TRUE(settle());
    ASSERT_FALSE(m_ui.openRequests().isEmpty());
    EXPECT_EQ(m_ui.openRequests().last().message,
              QStringLiteral("Choose target folder for duplication of Session KOT-01"));
    ASSERT_EQ(m_window->selectedSessionIds().size(), 1);
    auto *copy = dynamic_cast<Session *>(m_document->managedObjectContext()->objectWithId(
        m_window->selectedSessionIds().first()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, kot);
    EXPECT_EQ(copy->filecode(), QStringLiteral("KOT-01"));
    EXPECT_TRUE(copy->filelocation().isEmpty());
    EXPECT_TRUE(copy->myRecordings().isEmpty());
}

TEST_F(SessionSplitWindowTest, TheVirtualSplitSheetOffersItsLevels)
{
    Session *kot = session(QStringLiteral("KOT-01"));
    ASSERT_TRUE(selectSessions({kot->objectId()}));
    ASSERT_TRUE(settle());
    QList<ObjectId> ids;
    for (const Recording *r : kot->myRecordings())
        ids << r->objectId();
    ASSERT_FALSE(ids.isEmpty());
    m_window->selectRecordings({ids.first()});
    ASSERT_TRUE(settle());
    QAction *split = m_window->documentAction(QStringLiteral("splitRecordings"));
    ASSERT_TRUE(split->isEnabled());
    split->trigger();
    ZORVirtualSplit *sheet = openSheet<ZORVirtualSplit>();
    ASSERT_NE(sheet, nullptr);
    QComboBox *levels = sheet->thresholdSelector();
    EXPECT_EQ(levels->count(), 5);
    saveScreenshot(sheet, QStringLiteral("virtual-split-sheet.png"));

    // The separator is never kept; the simulate-only entry disables the post-trigger time.
    levels->setCurrentIndex(3);
    sheet->setThreshold();
    EXPECT_EQ(levels->currentIndex(), 2);
    levels->setCurrentIndex(4);
    sheet->setThreshold();
    EXPECT_FALSE(sheet->postTriggerSelector()->isEnabled());
    EXPECT_EQ(m_ui.alerts().last().title, QStringLiteral("Simulating call finder only"));
    sheet->deleteRecordingsBox()->setChecked(true);
    EXPECT_EQ(m_ui.alerts().last().title, QStringLiteral("Really want to delete recordings?"));
    sheet->cancelSplit();
}

} // namespace
} // namespace tessivar::test
