// The document window's menu items open the report windows once their factories exist:
// the activity report for selected sessions, the comparison for exactly two.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "reports/ActivityReportModel.h"
#include "reports/ui/EVActivityReporter.h"
#include "reports/ui/EVSessionCompare.h"
#include "reports/ui/ReportHooks.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

namespace tessivar::test {
namespace {

// Installs the report factories for the document window's neighbours, with the scripted interface,
// and selects the all-sessions group, so the menu actions have report windows to open.
class ReportMenuTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ReportServices services;
        services.ui = &m_ui;
        // Before this call the menu has no report windows to open.
        ReportHooks::install(m_neighbours, services);
        ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    }

    // The ids of the fixture sessions whose file code is in the list.
    QSet<ObjectId> sessionsWithCodes(const QStringList &codes) const
    {
        return m_contents.sessionsWhere(
            [&codes](const FixtureSession &s) { return codes.contains(s.filecode); });
    }

    template <typename Window>
    Window *openedWindow() const
    {
        // If several visible windows of the type are open, the last one in the list is returned.
        Window *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
                found = window;
        return found;
    }
};

TEST_F(ReportMenuTest, TheMenuItemsOpenTheReportAndTheComparisonOncePerDocument)
{
    QAction *report = m_window->childWindowAction(QStringLiteral("activityReport"));
    QAction *compare = m_window->childWindowAction(QStringLiteral("compareSessions"));
    ASSERT_TRUE(report && compare);

    ASSERT_TRUE(selectSessions(sessionsWithCodes({QStringLiteral("KOT-01")})));
    m_window->updateActions();
    // One session is enough for the report; the comparison needs exactly two.
    EXPECT_TRUE(report->isEnabled());
    EXPECT_FALSE(compare->isEnabled());

    ASSERT_TRUE(selectSessions(
        sessionsWithCodes({QStringLiteral("KOT-01"), QStringLiteral("KOT-02")})));
    m_window->updateActions();
    EXPECT_TRUE(compare->isEnabled());
    compare->trigger();
    auto *comparison = openedWindow<EVSessionCompare>();
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->comparedSessions().size(), 2);
    // Triggering again brings back the same comparison window instead of opening a second one.
    compare->trigger();
    EXPECT_EQ(openedWindow<EVSessionCompare>(), comparison);

    report->trigger();
    auto *reporter = openedWindow<EVActivityReporter>();
    ASSERT_TRUE(reporter);
    ASSERT_TRUE(waitUntil([reporter] { return reporter->runCount() > 0
                                              && !reporter->isComputing(); }));
    // The report covers the two selected sessions, so it has two columns.
    EXPECT_EQ(reporter->model()->table().columns.size(), 2);
    // The report opened from the menu has its chart.
    EXPECT_TRUE(reporter->findChild<QPushButton *>(QStringLiteral("chartButton")));
}

} // namespace
} // namespace tessivar::test
