/*
 * Opens one fixture survey in a Locations window and checks the window's list, sorting, coordinate
 * fields, sun-times window and what closing does to the sidebar's location groups. Rows are read
 * through the sort proxy the table shows, so a location's source row is mapped to a proxy row
 * before it can be selected. Coordinate edits go through the latitude field with editingFinished
 * emitted by hand, and the undo stack's count shows whether an edit made a step.
 */
#include "graphs/ui/EVSunGraph.h"
#include "locations/LocationListModel.h"
#include "locations/LocationSortProxy.h"
#include "locations/ui/EVLocationsController.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/LocationGroups.h"
#include "model/Group.h"
#include "model/Location.h"
#include "services/Preferences.h"
#include "store/ObjectContext.h"

#include "support/FixtureDocument.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// The degree sign, used to build the degree-minute-second text that the latitude field shows in
// geographic display.
const QString deg = QString(QChar(0x00B0));

// The fixture survey (three locations) in a Locations window.
class LocationsWindowTest : public ::testing::Test {
protected:
    // Only preferences are set in the services; the UI and pasteboards are left at their defaults,
    // because no test here opens a dialog or copies.
    void SetUp() override
    {
        auto opened = FixtureDocument::writeAndOpen(m_home.file("Survey.tvr3sql"),
                                                    m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_document = std::move(opened->document);
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(),
                                                      m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        m_services.preferences = m_preferences.get();
        m_window = new EVLocationsController(m_document.get(), m_services);
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
    }
    void TearDown() override
    {
        delete m_window;
        m_document.reset();
    }
    void selectRow(int proxyRow)
    {
        m_window->locationsTable()->selectRow(proxyRow);
    }
    // Sums the children of every folder under the "locations" top-level group, that is its
    // grandchildren; it returns 0 when there is no such group.
    int locationGroupCount()
    {
        Group *top = LocationGroups::topLevelGroup(*m_document->managedObjectContext(),
                                                   QStringLiteral("locations"));
        int n = 0;
        if (top)
            for (Group *folder : LocationGroups::orderedChildren(*top))
                n += int(LocationGroups::orderedChildren(*folder).size());
        return n;
    }

    TempHome m_home;
    std::unique_ptr<EVDocument> m_document;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    LocationServices m_services;
    EVLocationsController *m_window = nullptr;
};

TEST_F(LocationsWindowTest, ListsTheDocumentsLocationsUnderItsTitle)
{
    EXPECT_EQ(m_window->windowTitle(), m_document->displayName() + " - Locations");
    EXPECT_EQ(m_window->locationsController()->rowCount(), 3);
    // Sorting by session count is ascending: each adjacent pair of rows is checked for a
    // non-decreasing count.
    m_window->setSorting(LocationSortProxy::BySessionCount);
    const auto *proxy = m_window->locationsController();
    for (int r = 1; r < proxy->rowCount(); ++r)
        EXPECT_LE(proxy->index(r - 1, LocationListModel::SessionCount).data().toInt(),
                  proxy->index(r, LocationListModel::SessionCount).data().toInt());
    selectRow(1);
    m_window->setGeoDisplay();
    saveScreenshot(m_window, QStringLiteral("locations-window.png"));
    // The text "a" filters the list before the second screenshot; no row count is asserted after
    // it.
    m_window->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText("a");
    saveScreenshot(m_window, QStringLiteral("locations-window-filtered.png"));
}

TEST_F(LocationsWindowTest, CoordinateFieldsSwitchFormatAndRefuseBadText)
{
    selectRow(0);
    Location *location = m_window->selectedLocations().value(0);
    ASSERT_NE(location, nullptr);
    // The latitude is set on the model object directly; the model is then reloaded and the row
    // selected again, because the field shows the latitude of whatever row is selected.
    location->setLatitude(QStringLiteral("52.5"));
    QCoreApplication::processEvents();  // ends the test's own edit's undo step
    m_window->locationsModel()->reload();
    // Maps the location's source row through the proxy, since the proxy's sort order can put it on
    // a different visible row.
    selectRow(m_window->locationsController()
                  ->mapFromSource(m_window->locationsModel()->index(
                      m_window->locationsModel()->rowOf(location->objectId()), 0))
                  .row());
    EXPECT_EQ(m_window->latField()->text(), QStringLiteral("52.5"));
    m_window->setGeoDisplay();
    // 52.5 degrees is 52 degrees and 0.5 × 60 = 30 minutes. A second switch must not convert the
    // already-converted text again.
    m_window->setGeoDisplay();  // twice: still degrees, same value
    EXPECT_EQ(m_window->latField()->text(), QStringLiteral("52") + deg + " 30' 0\"");
    m_window->setDezDisplay();
    EXPECT_EQ(m_window->latField()->text(), QStringLiteral("52.5"));

    const int undoBefore = m_document->undoManager()->count();
    // 120 is out of range: the status text names the allowed range, and the stored latitude stays
    // 52.5.
    m_window->latField()->setText(QStringLiteral("120"));
    emit m_window->latField()->editingFinished();
    EXPECT_TRUE(m_window->statusText().contains(QLatin1String("between -90")));
    EXPECT_EQ(location->latitude(), QStringLiteral("52.5"));
    // Degree-minute input is accepted: -(10 + 30/60) = -10.5 is stored as decimal text, and only
    // this valid edit adds an undo step.
    m_window->latField()->setText(QStringLiteral("-10") + deg + " 30'");
    emit m_window->latField()->editingFinished();
    EXPECT_EQ(location->latitude(), QStringLiteral("-10.5"));
    EXPECT_EQ(m_document->undoManager()->count(), undoBefore + 1);
}

TEST_F(LocationsWindowTest, SunTimesFollowTheSelectionAndCloseWithTheWindow)
{
    selectRow(0);
    m_window->showSunTimes();
    // The sun graph may be a direct child or a top-level window, so both places are searched.
    auto *sun = m_window->findChild<EVSunGraph *>(QString(), Qt::FindDirectChildrenOnly);
    if (!sun)
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((sun = qobject_cast<EVSunGraph *>(w)))
                break;
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(m_window->sunGraph(), sun);
    EXPECT_TRUE(sun->isVisible());
    // Selecting another row retitles the graph after the new location; closing the window must
    // hide the graph.
    selectRow(1);
    const QString second = m_window->selectedLocations().value(0)->displayName();
    EXPECT_EQ(sun->windowTitle(), "Sun times for " + second);
    m_window->close();
    EXPECT_FALSE(sun->isVisible());
}

TEST_F(LocationsWindowTest, ClosingRebuildsTheSidebarsLocations)
{
    // The fixture leaves one of its three locations out of the sidebar.
    EXPECT_EQ(locationGroupCount(), 2);
    // Adds a fourth row, and the undo stack names the step "Add Location".
    m_window->addLocation();
    ASSERT_EQ(m_window->locationsController()->rowCount(), 4);
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Add Location"));
    // close() must succeed and leave the controller marked as closing; the group count then goes
    // from 2 to 4, covering the location left out of the sidebar and the new one.
    EXPECT_TRUE(m_window->close());
    EXPECT_TRUE(m_window->controllerIsClosing());
    // Every location, the new one included, has its group again.
    EXPECT_EQ(locationGroupCount(), 4);
}

} // namespace
} // namespace tessivar::test
