// The species list window on the fixture survey, offscreen: opened through its window
// factory, columns by file code and by location, the probability option repainting without
// recomputing, the text on the clipboard, and the HTML report in the report viewer. With
// TESSIVAR_SCREENSHOT_DIR set it saves the window by location with probabilities.
#include "taxa/ui/EVSpeciesList.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/NeighbourServices.h"
#include "reports/ui/EVReporterWebView.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "taxa/SpeciesListModel.h"
#include "taxa/ui/TaxaHooks.h"

#include "TaxaWindowFixture.h"

#include "support/FixtureDocument.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

class SpeciesListWindowTest : public TaxaWindowFixture {
protected:
    // Opens the fixture survey through the scripted UI and selects five sessions. The hooks are
    // installed into the member m_neighbours, whose factory makes the window; the test later calls
    // m_neighbours.transform directly.
    void SetUp() override
    {
        openSurvey(m_ui);
        select({"KOT-01", "KOT-02", "AUE-01", "AUE-02", "GRD-02"});
        TaxaHooks::install(m_neighbours, m_services);
        // qobject_cast gives null if the factory returns another type, and the ASSERT below stops
        // the test in that case.
        m_window.reset(qobject_cast<EVSpeciesList *>(
            m_neighbours.makeWindow(NeighbourServices::SpeciesList, *m_document)));
        ASSERT_TRUE(m_window);
        m_window->show();
        waitForTable();
    }
    void TearDown() override
    {
        // The window is destroyed before the document it was made for.
        m_window.reset();
        m_document.reset();
    }
    void waitForTable()
    {
        // The table counts as ready once it exists and the background computation has stopped.
        // processEvents then delivers the queued updates that follow.
        ASSERT_TRUE(waitUntil([this] {
            return m_window->model()->table() && !m_window->computation()->isRunning();
        }));
        QCoreApplication::processEvents();
    }
    QStringList headers() const
    {
        QStringList list;
        for (int c = 0; c < m_window->model()->columnCount(); ++c)
            list << m_window->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return list;
    }

    ScriptedUserInterface m_ui;
    NeighbourServices m_neighbours;
    std::unique_ptr<EVSpeciesList> m_window;
};

TEST_F(SpeciesListWindowTest, ColumnsFollowTheSelectorAndProbabilitiesOnlyRepaint)
{
    EXPECT_TRUE(m_window->windowTitle().endsWith(" - Species list"));
    EXPECT_TRUE(m_window->includeProbs());
    // The first column is the taxon column, followed by the sessions in sorted order (AUE, GRD,
    // KOT), not in the order they were selected.
    EXPECT_EQ(headers(), QStringList({"Taxon", "AUE-01", "AUE-02", "GRD-02", "KOT-01",
                                      "KOT-02"}));
    EXPECT_GT(m_window->model()->rowCount(), 0);
    // Column 1 of the first row carries a presence picture as its decoration.
    const QVariant picture =
        m_window->model()->index(0, 1).data(Qt::DecorationRole);
    EXPECT_FALSE(picture.value<QImage>().isNull());

    // Selector 3 shows columns by location: the taxon column plus two locations and "Null", four
    // in all.
    m_window->changeDataSelector(3);
    waitForTable();
    EXPECT_EQ(m_window->model()->columnCount(), 1 + 3);  // two locations and "Null"
    EXPECT_EQ(headers().last(), QStringLiteral("Null"));
    m_window->expandAll();
    m_window->resize(900, 600);
    saveScreenshot(m_window.get(), "species-list-by-location.png");

    // Unchecking probabilities updates the model, but runCount stays the same. The change repaints
    // without starting a new computation.
    const int runs = m_window->runCount();
    m_window->includeProbsBox()->setChecked(false);
    EXPECT_FALSE(m_window->model()->includeProbs());
    EXPECT_EQ(m_window->runCount(), runs);
    // Index 0 is a heading, so choosing it leaves the selector on 3.
    m_window->changeDataSelector(0);  // the heading keeps the columns
    waitForTable();
    EXPECT_EQ(m_window->dataSelector()->currentIndex(), 3);

    // The presence picture through the registered transformer.
    EXPECT_FALSE(m_neighbours.transform(NeighbourServices::SpeciesAvailable, true)
                     .value<QImage>()
                     .isNull());
    // An invalid input value gives an invalid result rather than an empty picture.
    EXPECT_FALSE(m_neighbours.transform(NeighbourServices::SpeciesAvailable, QVariant()).isValid());
}

TEST_F(SpeciesListWindowTest, ClipboardAndHtmlReport)
{
    // Answer 1 is queued for the single alert that saveToCSV shows. The clipboard text is expected
    // to start with a space and contain a session header.
    m_ui.queueAlertAnswer(1);
    m_window->saveToCSV();
    ASSERT_EQ(m_ui.alertTitles(), QStringList({"Save CSV data"}));
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(" ")) << text.toStdString();
    EXPECT_TRUE(text.contains("KOT-01"));

    // The report and its "Yes" picture are written under the temporary home, so their files can be
    // checked directly.
    EVReporterWebView *viewer = m_window->generateHTMLReport();
    ASSERT_TRUE(viewer);
    const QString report = QDir(m_temp.path()).filePath(
        "org.tessivar.Tessivar3/SpeciesList/SpeciesList.html");
    EXPECT_TRUE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(report).dir().filePath("SpeciesList_Yes.png")));
    viewer->close();
}

} // namespace
} // namespace tessivar::test
