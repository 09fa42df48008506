// The sidebar in the document window: badges, images, kept expansion, the commands of
// its "+" button and context menu, refused clicks and drags, the hidden sidebar, and
// pictures of it. When TESSIVAR_SCREENSHOT_DIR names a folder, the PNGs are written there.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/document/DocumentLocationGroups.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "mainwindow/tables/SessionTableDrag.h"
#include "mainwindow/filters/ui/EVFilterEditor.h"
#include "mainwindow/inspector/ui/EVSessionEditor.h"
#include "mainwindow/inspector/ui/SessionDetailsController.h"
#include "mainwindow/inspector/ui/SharedMenuView.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/SharedMenu.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace tessivar::test {
namespace {

class SidebarWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The settings file lives in the test's home folder, so each test starts with its own
        // preferences. They must exist before reopen() passes them to the window.
        m_settings = std::make_unique<QSettings>(m_home.file(QStringLiteral("prefs.ini")),
                                                 QSettings::IniFormat);
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.path());
        MainWindowFixture::SetUp();
        reopen();
    }

    // The window again, with preferences and the real location rebuild.
    void reopen()
    {
        closeWindow();
        m_document = openDocument();
        ASSERT_TRUE(m_document);
        EVDocumentWindow::Services s = services();
        s.preferences = m_preferences.get();
        // The rebuild's result is discarded; the tests read its effects from the sidebar instead.
        s.rebuildLocationGroups = [this](EVDocument &document) {
            (void)LocationGroups::updateLocationsInSidebar(document, m_preferences.get());
        };
        m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);
        m_window->show();
        ASSERT_TRUE(waitUntil([this] {
            return m_window->groupSelection()->hasSelection()
                   && !m_window->selectionChain()->hasPendingWork();
        }));
    }

    // Maps a sidebar index to its Group through the window's groups controller.
    Group *groupOf(const QModelIndex &at) const
    {
        return m_window->groupsController()->groupAt(at);
    }

    bool isExpanded(const QString &name) const
    {
        return m_window->groupView()->isExpanded(groupNamed(name));
    }

    // Pending events run first, so layout and painting are finished before the grab. The image
    // must not be null. It is written to disk only when the environment variable names a folder,
    // and it is returned either way.
    QImage shoot(QWidget &widget, const QString &name)
    {
        QApplication::processEvents();
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        if (!out.isEmpty())
            EXPECT_TRUE(image.save(QDir(out).filePath(name)));
        return image;
    }

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
};

TEST_F(SidebarWindowTest, BadgesAreNarrowUpTo999WideAboveAndAbsentForNone)
{
    // Traced: a count of 0 draws no badge (width 0), 1 to 999 are narrow (999 gives 28), 1000 is
    // already 34, and a large count such as 250000 gets WideBadgeWidth.
    const std::pair<qint64, int> cases[] = {{0, 0},    {1, SidebarView::BadgeWidth},
                                            {999, 28}, {1000, 34},
                                            {250000, SidebarView::WideBadgeWidth}};
    for (const auto &[count, width] : cases)
        EXPECT_EQ(SidebarView::badgeWidth(count), width) << count;
    // Rows of groups and of folders have their own heights.
    SidebarView *view = m_window->groupView();
    const QModelIndex project = groupNamed(QStringLiteral("Rhine Valley Survey"));
    const QModelIndex projects = groupWithIdentifier(QStringLiteral("projects"));
    // A project row and a section header such as "projects" each have their own fixed row height.
    EXPECT_EQ(view->visualRect(project).height(), SidebarView::LeafRowHeight);
    EXPECT_EQ(view->visualRect(projects).height(), SidebarView::FolderRowHeight);
}

TEST_F(SidebarWindowTest, ImagesFollowTheKindOfGroup)
{
    // Images are named by strings in ImageRole, and the view's imageNamed turns a name into an
    // image.
    const auto image = [this](const QModelIndex &at) {
        return at.data(SidebarTreeModel::ImageRole).toString();
    };
    const QModelIndex germany = groupNamed(QStringLiteral("Germany"));
    ASSERT_TRUE(germany.isValid());
    EXPECT_EQ(image(germany), QStringLiteral("country:DE"));
    // Row 0 under a country folder is a location, and locations use "network".
    EXPECT_EQ(image(m_window->groupsController()->index(0, 0, germany)),
              QStringLiteral("network"));
    EXPECT_EQ(image(groupWithIdentifier(QStringLiteral("3"))), QStringLiteral("flag:3"));
    // Projects and the projects header carry an empty image name.
    EXPECT_EQ(image(groupNamed(QStringLiteral("Rhine Valley Survey"))), QString());
    EXPECT_EQ(image(groupWithIdentifier(QStringLiteral("lastChanged"))),
              QStringLiteral("FolderIcon"));
    EXPECT_EQ(image(groupWithIdentifier(QStringLiteral("projects"))), QString());
    EXPECT_FALSE(m_window->groupView()->imageNamed(QStringLiteral("country:DE")).isNull());
    EXPECT_FALSE(m_window->groupView()->imageNamed(QStringLiteral("flag:3")).isNull());
    EXPECT_FALSE(m_window->groupView()->imageNamed(QStringLiteral("FolderIcon")).isNull());
}

TEST_F(SidebarWindowTest, OpenFoldersSurviveResetsAndReopening)
{
    SidebarView *view = m_window->groupView();
    // One folder is closed and another opened, so both directions of the kept state are tested.
    view->collapse(groupWithIdentifier(QStringLiteral("history")));
    view->expand(groupNamed(QStringLiteral("Germany")));
    // A rebuilt tree (a new project) keeps them.
    ASSERT_TRUE(m_document->sidebarProjects()->addProject(SidebarProjects::NewProject, nullptr)
                    .ok());
    EXPECT_FALSE(view->isExpanded(groupWithIdentifier(QStringLiteral("history"))));
    EXPECT_TRUE(isExpanded(QStringLiteral("Germany")));

    // The new window uses the same preferences object, so the open and closed folders must be
    // carried over the window's close.
    reopen();
    view = m_window->groupView();
    EXPECT_FALSE(view->isExpanded(groupWithIdentifier(QStringLiteral("history"))));
    // Projects was never touched and comes back open.
    EXPECT_TRUE(view->isExpanded(groupWithIdentifier(QStringLiteral("projects"))));
    EXPECT_TRUE(isExpanded(QStringLiteral("Germany")));
}

TEST_F(SidebarWindowTest, SectionTitlesIgnoreClicksAndAllSessionsTakesThem)
{
    SidebarView *view = m_window->groupView();
    const QModelIndex flagged = groupWithIdentifier(QStringLiteral("flagged"));
    const QModelIndex all = m_window->groupsController()->index(0, 0);
    // A project is selected first, so a click that changed the selection would be seen.
    ASSERT_TRUE(selectGroup(groupNamed(QStringLiteral("Rhine Valley Survey"))));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(flagged).center());
    EXPECT_FALSE(view->selectionModel()->isSelected(flagged));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(all).center());
    EXPECT_TRUE(view->selectionModel()->isSelected(all));
}

TEST_F(SidebarWindowTest, DeletingTheSelectedProjectSelectsAllSessions)
{
    const QModelIndex project = groupNamed(QStringLiteral("Rhine Valley Survey"));
    const QString identifier = project.data(SidebarTreeModel::IdentifierRole).toString();
    ASSERT_TRUE(selectGroup(project));
    QTest::keyClick(m_window->groupView(), Qt::Key_Delete);
    ASSERT_TRUE(settle());
    // All Sessions is row 0, so the selection moves to the path {0}.
    EXPECT_EQ(m_window->groupSelectionIndexPath(), IndexPath(QList<int>{0}));
    EXPECT_FALSE(groupNamed(QStringLiteral("Rhine Valley Survey")).isValid());
    // None of the fixture sessions may still carry the deleted project's identifier.
    for (const FixtureSession &s : m_contents.sessions) {
        auto *session = dynamic_cast<Session *>(
            m_document->managedObjectContext()->objectWithId(s.id));
        EXPECT_NE(session->projectID(), identifier);
    }
    // A fixed group beeps and stays.
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("lastImport"))));
    QTest::keyClick(m_window->groupView(), Qt::Key_Delete);
    EXPECT_TRUE(groupWithIdentifier(QStringLiteral("lastImport")).isValid());
}

TEST_F(SidebarWindowTest, NewProjectFromThePlusButtonIsRenamedInPlace)
{
    QMenu *menu = m_window->addGroupButton()->menu();
    ASSERT_NE(menu, nullptr);
    QAction *newProject = menu->findChild<QAction *>(QStringLiteral("newProject"));
    ASSERT_NE(newProject, nullptr);
    // The plus menu also offers a new filter, and it must be enabled.
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("newFilter"))->isEnabled());
    newProject->trigger();
    SidebarView *view = m_window->groupView();
    // The name is being edited in place.
    auto *editor = view->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Triggering the action must leave an in-place editor open on the new row.
    EXPECT_TRUE(editor->isVisible());
    editor->setText(QStringLiteral("Bats 2024"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over on the next turn of the event loop.
    ASSERT_TRUE(waitUntil([this] { return groupNamed(QStringLiteral("Bats 2024")).isValid(); }));
    const QModelIndex made = groupNamed(QStringLiteral("Bats 2024"));
    ASSERT_TRUE(made.isValid());
    // The new project sits directly under the projects header and becomes the selection.
    EXPECT_EQ(made.parent(), groupWithIdentifier(QStringLiteral("projects")));
    EXPECT_TRUE(view->selectionModel()->isSelected(made));
    // The sessions of the project follow the name a little later.
    EXPECT_EQ(m_document->sidebarProjects()->pendingRenameCount(), 1);
}

// A saved filter opens again in the filter editor from a double click and from the context
// menu; a project's name is edited in place; a country folder keeps opening and closing.
TEST_F(SidebarWindowTest, DoubleClickAndContextMenuEditTheSelectedGroup)
{
    // The lambda scrolls the row into view first, so its visual rect lies inside the viewport.
    SidebarView *view = m_window->groupView();
    // Press, release, double click, release: as a mouse sends them.
    const auto doubleClick = [view](const QModelIndex &row) {
        view->scrollTo(row);
        const QPoint at = view->visualRect(row).center();
        const QPoint global = view->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // Press and double click carry the left button as held; each release carries no
            // button.
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        QApplication::processEvents();
    };
    // Closes the filter editor if one is open and lets its close be processed before the next
    // step.
    const auto closeEditor = [this] {
        if (QWidget *editor = m_window->filterEditor())
            editor->close();
        QApplication::processEvents();
    };
    // The parsed predicate is dereferenced without a check.
    const Predicate recent = *Predicate::fromFormat(QStringLiteral("filecode LIKE \"*23*\""));
    // Adding a filter selects it, which the assert below relies on.
    Group *filter = m_window->addFilter(recent, QStringLiteral("Recent"));
    ASSERT_TRUE(filter && settle());
    const QModelIndex filterRow = groupNamed(QStringLiteral("Recent"));
    ASSERT_TRUE(view->selectionModel()->isSelected(filterRow));

    // Double clicking a filter opens the filter editor in edit mode with the filter's name filled
    // in.
    doubleClick(filterRow);
    EVFilterEditor *editor = m_window->filterEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->editFilter());
    EXPECT_EQ(editor->findChild<QLineEdit *>(QStringLiteral("filterName"))->text(),
              QStringLiteral("Recent"));
    // Nor renamed in place once the first click's rename would have started.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(view->findChild<QLineEdit *>(), nullptr);
    closeEditor();

    // The context menu's edit item, on a row other than the selected one.
    const QModelIndex project = groupNamed(QStringLiteral("Rhine Valley Survey"));
    ASSERT_TRUE(selectGroup(project));
    const QPoint filterPoint = view->visualRect(groupNamed(QStringLiteral("Recent"))).center();
    // The signal is emitted directly at the filter's point while the project stays selected, so
    // the menu must act on the row under the point. Triggering edit also moves the selection to
    // the filter.
    Q_EMIT view->customContextMenuRequested(filterPoint);
    auto *edit = m_window->sidebarMenu()->findChild<QAction *>(QStringLiteral("editGroup"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    // The menu is closed before its action is triggered.
    m_window->sidebarMenu()->close();
    edit->trigger();
    ASSERT_NE(m_window->filterEditor(), nullptr);
    EXPECT_TRUE(m_window->filterEditor()->editFilter());
    EXPECT_EQ(m_window->selectedGroup(), filter);
    closeEditor();

    // A country folder has nothing to edit: the item is off, a double click opens it.
    const QModelIndex germany = groupNamed(QStringLiteral("Germany"));
    ASSERT_TRUE(germany.isValid());
    Q_EMIT view->customContextMenuRequested(view->visualRect(germany).center());
    EXPECT_FALSE(m_window->sidebarMenu()->findChild<QAction *>(QStringLiteral("editGroup"))
                     ->isEnabled());
    m_window->sidebarMenu()->close();
    ASSERT_TRUE(selectGroup(germany));
    // Recorded first, so the check works whether Germany starts open or closed.
    const bool wasExpanded = view->isExpanded(germany);
    doubleClick(germany);
    EXPECT_NE(view->isExpanded(germany), wasExpanded);
    EXPECT_EQ(m_window->filterEditor(), nullptr);

    // A project's name is edited in place.
    ASSERT_TRUE(selectGroup(groupNamed(QStringLiteral("Rhine Valley Survey"))));
    doubleClick(groupNamed(QStringLiteral("Rhine Valley Survey")));
    auto *nameEditor = view->findChild<QLineEdit *>();
    ASSERT_NE(nameEditor, nullptr);
    EXPECT_EQ(nameEditor->text(), QStringLiteral("Rhine Valley Survey"));
    EXPECT_EQ(m_window->filterEditor(), nullptr);
}

TEST_F(SidebarWindowTest, ARenamedFlagGroupRetitlesTheFlagMenuAndTheInspector)
{
    const QModelIndex flag = groupWithIdentifier(QStringLiteral("2"));
    // Renames flag group "2" through the model, just as an in-place edit would.
    ASSERT_TRUE(m_window->groupsController()->setData(flag, QStringLiteral("Recheck")));
    SessionMenus *menus = m_window->sessionMenus();
    ASSERT_NE(menus, nullptr);
    // Seven flag groups are listed; position 2 holds the one with identifier "2", and the shared
    // flag menu keys its entries by the same number.
    ASSERT_EQ(menus->flagGroups().size(), 7);
    EXPECT_EQ(menus->flagGroups().at(2)->name(), QStringLiteral("Recheck"));
    SharedMenu *shared = m_window->flagMenuView()->sharedMenu();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->entries().value(2), QStringLiteral("Recheck"));

    // An open inspector retitles its flag pop-up a moment later.
    m_window->sessionDetailsController()->detachableWindowForPopover();
    EVSessionEditor *editor = m_window->sessionDetailsController()->localSessionEditor();
    ASSERT_NE(editor, nullptr);
    const QModelIndex other = groupWithIdentifier(QStringLiteral("4"));
    ASSERT_TRUE(m_window->groupsController()->setData(other, QStringLiteral("Winter 2")));
    QComboBox *flags = editor->markedPopup();
    // The pop-up is retitled later, so the check polls until an item reads "Winter 2".
    EXPECT_TRUE(waitUntil([flags] {
        for (int i = 0; i < flags->count(); ++i)
            if (flags->itemText(i) == QStringLiteral("Winter 2"))
                return true;
        return false;
    }));
}

TEST_F(SidebarWindowTest, DragsFromElsewhereAreRefused)
{
    QMimeData mime;
    // The payload uses the session drag's own type and encoding, so only the missing source can be
    // the reason for the refusal.
    mime.setData(QStringLiteral("application/x-tessivar-SessionDragAndDropType"),
                 SessionTableDrag::encode({m_contents.sessions.first().id}).value());
    SidebarView *view = m_window->groupView();
    const QPoint at = view->visualRect(groupNamed(QStringLiteral("Rhine Valley Survey"))).center();
    // No source in this window (another window or another program).
    QDragEnterEvent enter(at, Qt::LinkAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::LinkAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
}

TEST_F(SidebarWindowTest, HidingTheSidebarKeepsItsWidthForShowingAgain)
{
    m_window->resize(1200, 700);
    QSplitter *split = m_window->mainSplitter();
    split->setSizes({260, 900});
    QApplication::processEvents();
    // The width is read back instead of assuming 260, since the splitter may adjust the sizes it
    // is given.
    const int width = split->sizes().first();
    m_window->collapseButton()->click();
    EXPECT_TRUE(m_window->isSidebarHidden());
    // The button's text toggles between "Show" and "Hide" with the sidebar's state.
    EXPECT_EQ(m_window->collapseButton()->text(), QStringLiteral("Show"));
    shoot(*m_window, QStringLiteral("sidebar-hidden.png"));
    m_window->collapseButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(m_window->isSidebarHidden());
    EXPECT_EQ(m_window->collapseButton()->text(), QStringLiteral("Hide"));
    // Showing the sidebar again restores exactly the width it had before hiding.
    EXPECT_EQ(split->sizes().first(), width);
}

TEST_F(SidebarWindowTest, PictureOfProjectsFoldersFiltersCountriesAndBadges)
{
    ObjectContext *context = m_document->managedObjectContext();
    SidebarProjects *projects = m_document->sidebarProjects();
    // A folder of projects, filters, and locations in three countries.
    Group *folder = projects->addProject(SidebarProjects::NewFolder, nullptr).value();
    folder->setName(QStringLiteral("Wind Farms 2024"));
    Group *north = projects->addProject(SidebarProjects::NewProject, folder).value();
    north->setName(QStringLiteral("North Ridge"));
    Group *south = projects->addProject(SidebarProjects::NewProject, folder).value();
    south->setName(QStringLiteral("South Ridge"));
    auto flagged1 = Predicate::fromFormat(QStringLiteral("flagged == 1"));
    projects->addFilter(*flagged1, QStringLiteral("To check"));
    projects->addFilter(Predicate::truePredicate(), QStringLiteral("Everything"));
    const std::pair<const char *, const char *> places[] = {
        {"Col du Bretolet", "France"}, {"Lac Léman", "France"}, {"Donauauen", "Austria"}};
    for (const auto &[name, country] : places) {
        Location *location = Location::insert(*context);
        location->setLocationName(QString::fromUtf8(name));
        location->setCountry(QString::fromUtf8(country));
    }
    // Sessions for the badges.
    int i = 0;
    for (const FixtureSession &s : m_contents.sessions) {
        auto *session = dynamic_cast<Session *>(context->objectWithId(s.id));
        // The counter starts at 0, so sessions 0, 2, 4 and on go to North Ridge, which gives that
        // project a count badge.
        if (i++ % 2 == 0)
            session->setProjectID(north->identifier());
    }
    ASSERT_TRUE(m_document->save().ok());
    m_window->updateLocationsInSidebar();
    // Maps country names to the codes used in the "country:" image names, such as France to FR.
    m_window->groupsController()->setCountryCodes(
        QVariantMap{{QStringLiteral("Germany"), QStringLiteral("DE")},
                    {QStringLiteral("France"), QStringLiteral("FR")},
                    {QStringLiteral("Austria"), QStringLiteral("AT")}});
    // The rebuild made one folder per country.
    const QModelIndex locations = groupWithIdentifier(QStringLiteral("locations"));
    // Germany from the fixture plus France and Austria gives three country folders.
    EXPECT_EQ(m_window->groupsController()->rowCount(locations), 3);
    SidebarView *view = m_window->groupView();
    // Every folder is expanded and a project selected, so the pictures show all rows and a
    // selection.
    view->expandAll();
    ASSERT_TRUE(selectGroup(groupNamed(QStringLiteral("North Ridge"))));
    m_window->resize(1100, 900);
    m_window->mainSplitter()->setSizes({280, 820});
    QApplication::processEvents();
    EXPECT_EQ(groupNamed(QStringLiteral("France")).data(SidebarTreeModel::ImageRole),
              QStringLiteral("country:FR"));
    shoot(*m_window->mainSplitter()->widget(0), QStringLiteral("sidebar.png"));
    shoot(*m_window, QStringLiteral("main-window-sidebar.png"));
}

} // namespace
} // namespace tessivar::test

namespace tessivar::test {
namespace {

TEST_F(SidebarWindowTest, ASaveBurstRebuildsTheLocationGroupsOnce)
{
    // The delay is set before reopen() so the new window takes it. Three saves in a row then fall
    // within one delay.
    m_locationDelayMs = 300;
    reopen();
    ObjectContext *context = m_document->managedObjectContext();
    const std::pair<const char *, const char *> places[] = {
        {"Col du Bretolet", "France"}, {"Donauauen", "Austria"}, {"Lac Léman", "France"}};
    for (const auto &[name, country] : places) {
        Location *location = Location::insert(*context);
        location->setLocationName(QString::fromUtf8(name));
        location->setCountry(QString::fromUtf8(country));
        ASSERT_TRUE(m_document->save().ok());
    }
    // First waits for the first rebuild to happen.
    ASSERT_TRUE(waitUntil([this] { return m_window->locationRebuildCount() > 0; }));
    // The condition is never true, so this just waits twice the delay, long enough for a second
    // rebuild to have shown up.
    waitUntil([] { return false; }, 2 * m_locationDelayMs);
    EXPECT_EQ(m_window->locationRebuildCount(), 1);
    const SidebarTreeModel *model = m_window->groupsController();
    const QModelIndex locations = groupWithIdentifier(QStringLiteral("locations"));
    QStringList countries;
    // Reads the country folders in their displayed order: Austria, France, Germany, sorted by
    // name.
    for (int row = 0; row < model->rowCount(locations); ++row)
        countries << model->index(row, 0, locations).data().toString();
    EXPECT_EQ(countries, (QStringList{QStringLiteral("Austria"), QStringLiteral("France"),
                                      QStringLiteral("Germany")}));
    // Row 1 is France, which holds both French places.
    EXPECT_EQ(model->rowCount(model->index(1, 0, locations)), 2);
    // The rebuild saved what it made.
    EXPECT_FALSE(m_document->isDocumentEdited());
}

} // namespace
} // namespace tessivar::test
