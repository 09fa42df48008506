/*
 * Checks how the document window opens, reuses and closes its child windows, and what its window
 * menu items and selected-file list depend on. SetUp registers a factory for each of four layout
 * kinds; each factory counts its creations in m_made and returns a TestChildWindow, so tests can
 * tell a new window from a reused one. Each test then asks for windows by action name and checks
 * the rule for that kind, the enabling of the menu actions, or the call-table paths built from the
 * selected recordings. The last test routes the window's close request through an
 * EVDocumentController to show that closing is refused while background work is counted.
 */
#include "MainWindowTestFixture.h"

#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocumentController.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "model/Recording.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace tessivar::test {
namespace {

// A child window that counts how often the document brought it back.
class TestChildWindow : public ChildWindowController {
public:
    using ChildWindowController::ChildWindowController;
    // Counts each time the window is brought back; the plot test expects one bring-back after the
    // second request.
    void broughtToFront() override { ++fronts; }
    int fronts = 0;
};

class MainWindowChildWindowsTest : public MainWindowFixture {
protected:
    // The factories are registered before the base SetUp so they are in place when it runs. Each
    // one increments m_made for its kind and returns a new TestChildWindow.
    void SetUp() override
    {
        for (const char *layout : {"EVSpeciesTree", "GeoLocateController", "EVTaxonEditor",
                                   "CallParameterPlotController"}) {
            const QString kind = QString::fromLatin1(layout);
            m_neighbours.windowFactories.insert(kind, [this, kind](EVDocument &document) {
                ++m_made[kind];
                return new TestChildWindow(&document);
            });
        }
        MainWindowFixture::SetUp();
    }

    // Creations per layout kind. It is read with value(), so a kind never made reads as 0.
    QHash<QString, int> m_made;
};

TEST_F(MainWindowChildWindowsTest, OneWindowPerKindUntilItCloses)
{
    const QString tree = QStringLiteral("showSpeciesTree");
    // The action name "showSpeciesTree" maps to the EVSpeciesTree kind, which the next checks
    // count.
    QPointer<QObject> first = m_window->showChildWindow(tree);
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<QWidget *>(first.data())->isVisible());
    EXPECT_EQ(m_window->showChildWindow(tree), first.data());
    EXPECT_EQ(m_made.value(QStringLiteral("EVSpeciesTree")), 1);

    // Closing makes it absent at once, although it is deleted only later.
    qobject_cast<QWidget *>(first.data())->close();
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<ChildWindowController *>(first.data())->controllerIsClosing());
    QObject *second = m_window->showChildWindow(tree);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(m_made.value(QStringLiteral("EVSpeciesTree")), 2);
    EXPECT_TRUE(waitUntil([&first] { return first.isNull(); }));
    EXPECT_EQ(m_window->showChildWindow(tree), second);
}

TEST_F(MainWindowChildWindowsTest, OpeningRulesOfTheOtherKinds)
{
    // Geo-referencing always opens another window.
    QObject *geo1 = m_window->showChildWindow(QStringLiteral("geoLocate"));
    QObject *geo2 = m_window->showChildWindow(QStringLiteral("geoLocate"));
    ASSERT_TRUE(geo1 && geo2);
    EXPECT_NE(geo1, geo2);
    // Closing by layout kind marks every open geo window as closing, not only the first.
    m_window->checkIfWCIsLoadedAndCloseIt(QStringLiteral("GeoLocateController"));
    EXPECT_TRUE(qobject_cast<ChildWindowController *>(geo1)->controllerIsClosing());
    EXPECT_TRUE(qobject_cast<ChildWindowController *>(geo2)->controllerIsClosing());

    // The taxon editor is made once and shown again after closing.
    QObject *editor = m_window->showChildWindow(QStringLiteral("showTaxonEditor"));
    ASSERT_TRUE(editor);
    qobject_cast<QWidget *>(editor)->close();
    // Lets the close finish before asking again. The same editor comes back visible, and the
    // factory has still run once.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window->showChildWindow(QStringLiteral("showTaxonEditor")), editor);
    EXPECT_TRUE(qobject_cast<QWidget *>(editor)->isVisible());
    EXPECT_EQ(m_made.value(QStringLiteral("EVTaxonEditor")), 1);

    // The call-parameter plot re-reads the selection when brought back.
    auto *plot = static_cast<TestChildWindow *>(
        m_window->showChildWindow(QStringLiteral("showCallParameterPlot")));
    ASSERT_TRUE(plot);
    // The second request returns the same plot and brings it to the front once; the first opening
    // does not count as a bring-back.
    EXPECT_EQ(m_window->showChildWindow(QStringLiteral("showCallParameterPlot")), plot);
    EXPECT_EQ(plot->fronts, 1);

    // A kind nobody provides shows nothing and its menu item stays off.
    EXPECT_EQ(m_window->showChildWindow(QStringLiteral("showYearlyActivity")), nullptr);
    EXPECT_EQ(m_window->childWindows()->windowsOfKind(QStringLiteral("EVYearlyGraph")).size(), 0);
}

TEST_F(MainWindowChildWindowsTest, MenuItemsNeedAFactoryAndTheirSelection)
{
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    ASSERT_TRUE(selectSessions({}));
    QAction *tree = m_window->childWindowAction(QStringLiteral("showSpeciesTree"));
    QAction *yearly = m_window->childWindowAction(QStringLiteral("showYearlyActivity"));
    QAction *taxa = m_window->childWindowAction(QStringLiteral("showTaxonEditor"));
    ASSERT_TRUE(tree && yearly && taxa);
    // With no session selected, the species tree is off but the taxon editor is on. Selecting one
    // session turns the tree on, while yearly stays off for lack of a factory.
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_TRUE(taxa->isEnabled());
    ASSERT_TRUE(selectSessions({m_contents.sessions.first().id}));
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_FALSE(yearly->isEnabled()); // no factory
    tree->trigger();
    EXPECT_EQ(m_made.value(QStringLiteral("EVSpeciesTree")), 1);
}

TEST_F(MainWindowChildWindowsTest, SelectedFilesListTheCallTablesOfAnalysedRecordings)
{
    // Before any recordings are selected, selectedFiles() gives no value and raises a single
    // alert.
    EXPECT_FALSE(m_window->selectedFiles().has_value());
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No recordings selected")});

    const auto selectAllRecordingsOf = [this](const QString &filecode) {
        const FixtureSession *session = m_contents.sessionWithFilecode(filecode);
        EXPECT_TRUE(session);
        EXPECT_TRUE(selectSessions({session->id}));
        // selectAll makes selectedRecordings() cover every recording of the chosen session.
        m_window->recordingTable()->selectAll();
    };
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    selectAllRecordingsOf(QStringLiteral("KOT-01"));
    const auto files = m_window->selectedFiles();
    ASSERT_TRUE(files.has_value());
    // Every analysed recording of that session has its table; the others are left out.
    QStringList expected;
    // Each expected path is the document's folder + "Survey Recordings/KOT-01/" + the file's
    // complete base name + ".csv", for recordings with a non-zero callCount only. For example,
    // "a.wav" becomes "a.csv".
    for (Recording *recording : m_window->selectedRecordings())
        if (recording->callCount())
            expected << QDir(QFileInfo(m_path).absolutePath())
                            .filePath(QStringLiteral("Survey Recordings/KOT-01/")
                                      + QFileInfo(recording->filename()).completeBaseName()
                                      + QStringLiteral(".csv"));
    EXPECT_FALSE(expected.isEmpty());
    // Requiring fewer paths than recordings proves at least one unanalysed recording was left out.
    EXPECT_LT(expected.size(), m_window->selectedRecordings().size());
    EXPECT_EQ(*files, expected);

    // A session whose folder is gone gives an empty list and no alert.
    selectAllRecordingsOf(QStringLiteral("MUE-01"));
    const auto none = m_window->selectedFiles();
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(m_ui.alerts().size(), 1);
}

TEST_F(MainWindowChildWindowsTest, ClosingIsRefusedWhileWorkRuns)
{
    // A real controller takes ownership of the document. The window's close request goes to
    // closeDocument, and documentRemoved closes the window for good.
    EVDocumentController controller(&m_ui, nullptr, [this] { return settings(); });
    EVDocument *document = controller.addDocument(std::move(m_document));
    QObject::connect(m_window.get(), &EVDocumentWindow::closeRequested, &controller,
                     [&controller, document, this] {
                         controller.closeDocument(document, {}, m_window.get());
                     });
    bool removed = false;
    QObject::connect(&controller, &EVDocumentController::documentRemoved, &controller,
                     [&removed, this](EVDocument *) {
                         removed = true;
                         m_window->closeForGood();
                     });
    QPointer<QObject> child = m_window->showChildWindow(QStringLiteral("showSpeciesTree"));

    // One counted background operation makes the close fail with the "Tasks running" alert, so the
    // window and document stay.
    document->workQueues()->incrementBgOPs();
    m_window->close();
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Tasks running")});
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(removed);
    EXPECT_EQ(controller.documentCount(), 1);

    // Once the count is back down, the same close goes through and removes the document.
    document->workQueues()->decrementBgOPs();
    m_window->close();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(m_window->isVisible());
    // The document's windows close with it.
    auto *closedChild = qobject_cast<ChildWindowController *>(child.data());
    EXPECT_TRUE(!closedChild || closedChild->controllerIsClosing());
    // Destroying the window lets the controller drop the document; the test waits until its count
    // reaches zero.
    m_window.reset();
    EXPECT_TRUE(waitUntil([&controller] { return controller.documentCount() == 0; }));
}

} // namespace
} // namespace tessivar::test
