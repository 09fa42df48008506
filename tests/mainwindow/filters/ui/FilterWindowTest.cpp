// Saved filters written in the sheet, project subgroups in the sidebar and the filter bar
// over the recordings, in the document window; with pictures of each. When
// TESSIVAR_SCREENSHOT_DIR names a folder, the PNGs are written there.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/groups/ProjectSubgroups.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/filters/ui/EVFilterBar.h"
#include "mainwindow/filters/ui/EVFilterEditor.h"
#include "mainwindow/sidebar/ui/SidebarView.h"
#include "services/Preferences.h"
#include "model/Group.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/RelativeDate.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

namespace tessivar::test {
namespace {

// Window-level tests for filtering, run in the main-window fixture. shoot processes pending
// events, grabs a widget, checks the image, and writes a PNG only when TESSIVAR_SCREENSHOT_DIR is
// set. top finds a sidebar top-level group by identifier. The tests cover the filter editor's name
// check and its update of a stored filter whose unknown term must survive. They also cover project
// subgroups and their sessions, the filter bar's narrowing and condensing, and subgroups made on
// expanding PROJECTS when the preference is on.
class FilterWindowTest : public MainWindowFixture {
protected:
    QImage shoot(QWidget &widget, const QString &name)
    {
        // Lets pending layout and paint finish before grabbing.
        QApplication::processEvents();
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        if (!out.isEmpty())
            EXPECT_TRUE(image.save(QDir(out).filePath(name)));
        return image;
    }

    Group *top(const QString &identifier) const
    {
        return LocationGroups::topLevelGroup(*m_document->managedObjectContext(), identifier);
    }
};

TEST_F(FilterWindowTest, NewFilterNeedsANameAndEditingKeepsWhatNoRowShows)
{
    Group *filters = top(QStringLiteral("filters"));
    // Counted so that a refused add can be shown to create no group.
    const qsizetype before = filters->children().size();
    // nullptr opens the editor for a new filter, not for editing one.
    m_window->showFilterEditor(nullptr);
    EVFilterEditor *editor = m_window->filterEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->addFilterButton()->text(), QStringLiteral("Add"));
    editor->addFilterButton()->click();
    // With no name the click raises the alert; no group is added and the editor stays open.
    ASSERT_EQ(m_ui.alertTitles(), QStringList{"No filter name"});
    EXPECT_EQ(m_ui.alerts().first().text,
              QStringLiteral("Filter needs a name. Please add a name and try again."));
    EXPECT_EQ(filters->children().size(), before);
    EXPECT_TRUE(editor->isVisible());

    editor->findChild<QLineEdit *>(QStringLiteral("filterName"))->setText(QStringLiteral("Recent"));
    editor->addFilterButton()->click();
    // Named, the click adds one filter group and selects it.
    ASSERT_EQ(filters->children().size(), before + 1);
    Group *made = m_window->selectedGroup();
    ASSERT_TRUE(made && made->isFilter().value_or(false));
    EXPECT_EQ(made->name(), QStringLiteral("Recent"));

    // A filter of 3 weeks with a term no row can show, edited and updated.
    const RelativeDate weeks = RelativeDate::initWithTimeDifference(3, RelativeDate::Weeks);
    // %@ takes the RelativeDate argument. The LIKE term has no row and must survive editing.
    const Predicate stored = *Predicate::fromFormat(
        QStringLiteral("changedate > %@ AND SELF.comment LIKE \"*x*\""),
        {QVariant::fromValue(weeks)});
    ASSERT_TRUE(m_window->updateFilter(stored, QStringLiteral("Recent")));
    m_window->editSelectedOutlineItem();
    editor = m_window->filterEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->editFilter());
    EXPECT_EQ(editor->addFilterButton()->text(), QStringLiteral("Update"));
    // Two rows: the relative date as 3 weeks, and the kept term.
    ASSERT_EQ(editor->rows().children.size(), 2);
    EXPECT_EQ(editor->rows().children.at(0).value.toLongLong(), 3);
    EXPECT_EQ(editor->rows().children.at(0).units, int(RelativeDate::Weeks));
    EXPECT_EQ(editor->rows().children.at(1).kind, FilterEditorRows::Row::Kind::Unknown);
    editor->resize(760, 300);
    shoot(*editor, QStringLiteral("filter-editor.png"));
    editor->findChild<QLineEdit *>(QStringLiteral("filterName"))->setText(QStringLiteral("Lately"));
    editor->addFilterButton()->click();
    EXPECT_EQ(made->name(), QStringLiteral("Lately"));
    // The saved filter is stored archived. Its kept term must equal the stored one, and its date
    // must be rebuilt, still as 3 weeks.
    auto updated = unarchivePredicate(made->filterPredicate());
    ASSERT_TRUE(updated.ok());
    ASSERT_EQ(updated->subpredicates().size(), 2);
    EXPECT_EQ(updated->subpredicates().at(1), stored.subpredicates().at(1));
    const RelativeDate fresh =
        updated->subpredicates().at(0).right().constantValue().value<RelativeDate>();
    EXPECT_EQ(fresh.dateUnits(), int(RelativeDate::Weeks));
    EXPECT_EQ(fresh.valueOfTimeDifferenceInUnits(), 3);
}

TEST_F(FilterWindowTest, SubgroupsOfAProjectListTheirSessions)
{
    Group *projects = top(QStringLiteral("projects"));
    Group *project = LocationGroups::orderedChildren(*projects).value(0);
    ASSERT_TRUE(project);
    const QModelIndex row = m_window->groupsController()->indexOf(project);
    m_window->createSubGroups(row);
    ASSERT_FALSE(project->children().isEmpty());
    // Collects the sessions listed by each subgroup in turn.
    QSet<ObjectId> union_;
    for (Group *sub : project->children()) {
        m_window->groupSelection()->setCurrentIndex(m_window->groupsController()->indexOf(sub),
                                                    QItemSelectionModel::ClearAndSelect);
        // settle waits for the session table to update to the new selection.
        ASSERT_TRUE(settle());
        const QSet<ObjectId> shown = listedSessions();
        EXPECT_FALSE(shown.isEmpty()) << qPrintable(sub->name());
        union_ += shown;
    }
    m_window->groupSelection()->setCurrentIndex(m_window->groupsController()->indexOf(project),
                                                QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(settle());
    // Every session of the project lies at a location or carries a flag.
    EXPECT_TRUE(listedSessions().contains(union_));
    m_window->groupView()->expand(m_window->groupsController()->indexOf(project));
    m_window->resize(1100, 700);
    shoot(*m_window->groupView(), QStringLiteral("project-subgroups.png"));
    m_window->deleteSubGroups(m_window->groupsController()->indexOf(project));
    EXPECT_TRUE(project->children().isEmpty());
}

TEST_F(FilterWindowTest, FilterBarNarrowsTheRecordingsAndCondenses)
{
    // Selecting every session of the first group fills the recordings table before any filtering.
    ASSERT_TRUE(selectGroup(m_window->groupsController()->index(0, 0)));
    m_window->sessionTable()->selectAll();
    ASSERT_TRUE(settle());
    EVFilterBar *bar = m_window->filterBar();
    const int all = m_window->recordingsController()->rowCount();
    ASSERT_GT(all, 0);
    // The feeding buzzes, as the check leaves them.
    m_document->filterFeedingBuzzes();
    EXPECT_EQ(bar->classFilter()->text(), QStringLiteral("Feeding buzz"));
    const int buzzes = m_window->recordingsController()->rowCount();
    for (int row = 0; row < buzzes; ++row)
        EXPECT_EQ(m_window->recordingsController()->recordingAt(row)->recordingType().value_or(-1), 3);
    bar->filterRecordings({RecordingFilter::Sender::Clear});
    EXPECT_EQ(m_window->recordingsController()->rowCount(), all);
    // A genus from the group pull-down.
    QAction *genus = nullptr;
    // Looks for the genus in the group pull-down; if the text appeared twice, the last match would
    // be used.
    for (QAction *action : bar->groupFilter()->menu()->actions())
        if (action->text() == QStringLiteral("Pipistrellus"))
            genus = action;
    ASSERT_TRUE(genus);
    genus->trigger();
    // Read right after trigger(), so the test expects the filter to apply before trigger returns.
    const int narrowed = m_window->recordingsController()->rowCount();
    EXPECT_GT(narrowed, 0);
    EXPECT_LT(narrowed, all);
    EXPECT_EQ(bar->groupFilter()->text(), QStringLiteral("Pipistrellus"));
    m_window->resize(1280, 760);
    QApplication::processEvents();
    shoot(*m_window, QStringLiteral("filter-bar-active.png"));
    // At 1000 the bar condenses; at 1040 it is past the width where it restores.
    bar->resize(1000, bar->height());
    EXPECT_TRUE(bar->condensed());
    shoot(*bar, QStringLiteral("filter-bar-narrow.png"));
    bar->resize(1040, bar->height());
    EXPECT_FALSE(bar->condensed());
}

TEST_F(FilterWindowTest, ExpandingProjectsMakesSubgroupsWhenThePreferenceIsOn)
{
    QSettings settings(m_home.file(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&settings, m_home.path());
    // The window is rebuilt with these preferences so that changing the setting reaches its
    // sidebar.
    closeWindow();
    m_document = openDocument();
    ASSERT_TRUE(m_document);
    EVDocumentWindow::Services s = services();
    s.preferences = &preferences;
    m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);
    m_window->show();
    ASSERT_TRUE(settle());
    Group *projects = top(QStringLiteral("projects"));
    SidebarView *view = m_window->groupView();
    // Sums the subgroups of all projects; 0 means none were made.
    const auto subgroupCount = [projects] {
        qsizetype n = 0;
        for (const Group *project : projects->children())
            n += project->children().size();
        return n;
    };
    // Off: opening PROJECTS changes nothing.
    view->collapse(m_window->groupsController()->indexOf(projects));
    view->expand(m_window->groupsController()->indexOf(projects));
    EXPECT_EQ(subgroupCount(), 0);

    preferences.setValue(QStringLiteral("AutomaticallyShowSubprojects"), true);
    const QModelIndex locations = m_window->groupsController()->indexOf(top(QStringLiteral("locations")));
    // Opened first so that the test can check that making subgroups leaves other rows open.
    view->expand(locations);
    view->collapse(m_window->groupsController()->indexOf(projects));
    view->expand(m_window->groupsController()->indexOf(projects));
    EXPECT_GT(subgroupCount(), 0);
    // The other open rows stay open.
    EXPECT_TRUE(view->isExpanded(m_window->groupsController()->indexOf(top(QStringLiteral("locations")))));
    EXPECT_TRUE(view->isExpanded(m_window->groupsController()->indexOf(projects)));
}

} // namespace
} // namespace tessivar::test
