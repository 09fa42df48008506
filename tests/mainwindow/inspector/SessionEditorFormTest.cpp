/*
 * Tests path helpers and the session inspector form. The `SessionPaths` cases pin down how a
 * shared folder is found and how one path is moved to another folder. The `SessionEditorForm`
 * cases run against a saved document with a fake window side attached. Their helpers insert
 * sessions, save, let the event loop close the insertion's undo step, and then select the sessions
 * by object id. Each test checks what the form shows for the selection, or what its edits write
 * back, how many undo steps they leave and whether the document is left edited or saved.
 */
#include "mainwindow/inspector/SessionEditorForm.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/inspector/SessionPaths.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "model/EVSunTimes.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"

#include "mainwindow/DocumentFixture.h"

#include <QSignalSpy>

namespace tessivar::test {
namespace {

// Trace of the expected values: for A1 and A2 the shared characters are "/Volumes/Data/A", and the
// result is cut back to "/Volumes/Data". For A and B the shared characters "/Volumes/Data/"
// already end at a slash and are kept with it. A relative path, an empty path or an empty list
// gives no folder at all.
TEST(SessionPathsTest, CommonFolderOfSeveralSessions)
{
    struct Case {
        const char *name;
        QStringList paths;
        // std::nullopt marks a selection that has no common folder.
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"siblings fold to their parent", {"/Volumes/Data/A1", "/Volumes/Data/A2"},
         QStringLiteral("/Volumes/Data")},
        {"a shared slash stays", {"/Volumes/Data/A", "/Volumes/Data/B"},
         QStringLiteral("/Volumes/Data/")},
        {"other volumes share the root", {"/Volumes/Card/S1", "/media/x/S2"},
         QStringLiteral("/")},
        {"A1 is no folder of A10", {"/Data/A1", "/Data/A10"}, QStringLiteral("/Data")},
        {"a name prefix folds to the root", {"/Vol", "/Volx"}, QStringLiteral("/")},
        {"nothing shared", {"/Data/A", "Data/B"}, std::nullopt},
        {"an empty folder", {"/Data/A", ""}, std::nullopt},
        {"no paths", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SessionPaths::commonFolder(c.paths), c.expected) << c.name;
}

// A path moves only when it equals `from` or goes on past it after a separator, and the rest is
// appended to `to`. For example, "/Data/A/2023/night" with "/Data" and "/X" becomes
// "/X/A/2023/night". Trailing slashes on either folder are not doubled, and an empty `from` never
// matches.
TEST(SessionPathsTest, RepointOnlyUnderTheFolderAtABoundary)
{
    struct Case {
        const char *name;
        QString path, from, to;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"child folder", "/Volumes/Data/A1", "/Volumes/Data", "/Volumes/New",
         QStringLiteral("/Volumes/New/A1")},
        {"folder with a trailing slash", "/Volumes/Data/B", "/Volumes/Data/", "/New/",
         QStringLiteral("/New/B")},
        {"deeper path", "/Data/A/2023/night", "/Data", "/X", QStringLiteral("/X/A/2023/night")},
        {"the folder itself", "/Data/A1", "/Data/A1", "/X", QStringLiteral("/X")},
        {"from the root", "/Volumes/Card/S1", "/", "/Backup",
         QStringLiteral("/Backup/Volumes/Card/S1")},
        {"to the root", "/Data/A", "/Data", "/", QStringLiteral("/A")},
        {"A10 is not under A1", "/Data/A10", "/Data/A1", "/X", std::nullopt},
        {"a stale folder matches a name prefix only", "/Volumes/DataNew/A1", "/Volumes/Data",
         "/X", std::nullopt},
        {"elsewhere", "/Other/A", "/Data", "/X", std::nullopt},
        {"no folder", "/Data/A", "", "/X", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SessionPaths::repoint(c.path, c.from, c.to), c.expected) << c.name;
}

// A saved database with sessions the cases select; the form edits the selection.
class SessionEditorFormTest : public DocumentFixture {
protected:
    // `create()` may return null, so the ASSERT stops SetUp before the form is built on a missing
    // document. The window side is attached first so the form's actions have a sidebar to redraw.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        document = create();
        ASSERT_TRUE(document);
        document->setWindowSide(&side);
        form = std::make_unique<SessionEditorForm>(document.get());
    }
    // The form is released before the window side is detached. `document` can be null here when
    // SetUp stopped at its assertion.
    void TearDown() override
    {
        form.reset();
        if (document)
            document->setWindowSide(nullptr);
    }

    ObjectContext *context() { return document->managedObjectContext(); }

    // Filecodes run S0, S1 and so on in insertion order. Each folder must be accepted, or the case
    // reports that folder. Saving and then processing events closes the insertion's undo step, so
    // the tests that count undo steps afterwards see only their own step.
    QList<Session *> addSessions(const QStringList &folders)
    {
        QList<Session *> sessions;
        for (const QString &folder : folders) {
            Session *session = Session::insert(*context());
            // The filecode number is the session's index in this call.
            session->setFilecode(QStringLiteral("S%1").arg(sessions.size()));
            EXPECT_TRUE(session->setFilelocation(folder).ok()) << qPrintable(folder);
            sessions << session;
        }
        EXPECT_TRUE(document->save().ok());
        QCoreApplication::processEvents();
        return sessions;
    }

    void select(const QList<Session *> &sessions)
    {
        QList<ObjectId> ids;
        for (Session *session : sessions)
            ids << session->objectId();
        document->selection()->setSelectedSessions(ids);
    }

    static QStringList folders(const QList<Session *> &sessions)
    {
        QStringList paths;
        for (Session *session : sessions)
            paths << session->filelocation();
        return paths;
    }

    // Fetches every group and returns the first one that has no parent and is marked as a project.
    // An unset project mark counts as not a project. Returns null when no such group exists.
    Group *projectsRoot()
    {
        auto groups = context()->fetch(FetchRequest(Group::EntityName));
        for (ManagedObject *object : *groups)
            if (auto *group = dynamic_cast<Group *>(object);
                group && !group->myParent() && group->isProject().value_or(false))
                return group;
        return nullptr;
    }

    // `sortBy` orders siblings in the form's project list, and `folder` makes the group a heading
    // that cannot be chosen.
    Group *addProject(const QString &name, const QString &identifier, Group *parent,
                      qint64 sortBy, bool folder = false)
    {
        Group *group = Group::insert(*context());
        group->setName(name);
        group->setIdentifier(identifier);
        group->setIsProject(true);
        group->setIsFolder(folder);
        group->setSortBy(sortBy);
        group->setMyParent(parent);
        return group;
    }

    // Counts sidebar redraws, so tests can compare the count before and after an action.
    FakeWindowSide side;
    std::unique_ptr<EVDocument> document;
    std::unique_ptr<SessionEditorForm> form;
    // Answers open panels from queued paths and records alerts and open requests instead of
    // showing them.
    ScriptedUserInterface ui;
};

// One session shows its own folder under the "Filelocation" title. Two sessions switch to the
// common-path title and text, and the shown folder is also kept as `commonPathPraefix`.
TEST_F(SessionEditorFormTest, FolderDisplayForOneAndSeveralSessions)
{
    const auto sessions = addSessions({"/Volumes/Data/A1", "/Volumes/Data/A2", "/Other/B"});
    select({sessions.at(0)});
    auto display = form->toggleMultipleSelection();
    EXPECT_EQ(display.mode, SessionEditorForm::FolderMode::Single);
    EXPECT_EQ(display.title, QStringLiteral("Filelocation"));
    EXPECT_EQ(display.text, QStringLiteral("/Volumes/Data/A1"));

    select({sessions.at(0), sessions.at(1)});
    display = form->toggleMultipleSelection();
    EXPECT_EQ(display.mode, SessionEditorForm::FolderMode::Multiple);
    EXPECT_EQ(display.title, QStringLiteral("Multiple filelocations - common path is shown"));
    EXPECT_EQ(display.text, QStringLiteral("/Volumes/Data"));
    EXPECT_EQ(form->commonPathPraefix(), QStringLiteral("/Volumes/Data"));

    // Sharing only the root is still a common folder.
    select({sessions.at(1), sessions.at(2)});
    // "/Volumes/Data/A2" and "/Other/B" meet only at "/".
    EXPECT_EQ(form->toggleMultipleSelection().text, QStringLiteral("/"));

    select({});
    EXPECT_EQ(form->toggleMultipleSelection().mode, SessionEditorForm::FolderMode::None);
}

// Several sessions keep their part below the common folder; a single session takes the chosen
// folder whole. Sessions from earlier cases stay in the document, but only the current case's
// sessions are selected.
TEST_F(SessionEditorFormTest, ChoosingANewFolderRepointsTheSelectedSessions)
{
    struct Case {
        const char *name;
        QStringList before;
        QString chosen;
        QStringList after;
    };
    const QList<Case> cases = {
        {"siblings", {"/Volumes/Data/A1", "/Volumes/Data/A2"}, "/Volumes/New",
         {"/Volumes/New/A1", "/Volumes/New/A2"}},
        {"shared slash", {"/Volumes/Data/A", "/Volumes/Data/B"}, "/Volumes/New/",
         {"/Volumes/New/A", "/Volumes/New/B"}},
        {"A1 and A10", {"/Data/A1", "/Data/A10"}, "/Moved", {"/Moved/A1", "/Moved/A10"}},
        {"one session takes the folder", {"/Data/Night"}, "/Elsewhere/Night2",
         {"/Elsewhere/Night2"}},
    };
    for (const Case &c : cases) {
        const auto sessions = addSessions(c.before);
        select(sessions);
        ui.queueOpenPaths({c.chosen});
        // Counted after the sessions are saved, so the comparison below isolates the step made by
        // `chooseNewFolder`.
        const int steps = document->undoManager()->count();
        EXPECT_TRUE(form->chooseNewFolder(ui).ok()) << c.name;
        EXPECT_EQ(folders(sessions), c.after) << c.name;
        EXPECT_EQ(document->undoManager()->count(), steps + 1) << c.name << ": one undo step";
        // The repoint leaves the document edited instead of saving it.
        EXPECT_TRUE(document->isDocumentEdited()) << c.name << ": not saved here";
        // Undoing that one step must restore every selected folder.
        document->undoManager()->undo();
        EXPECT_EQ(folders(sessions), c.before) << c.name;
    }
}

// Compare the "an empty folder" case above: a session with an empty location gives no common
// folder. `chooseNewFolder` still returns ok, but it only raises an alert and never opens a panel.
// The manual edit fails.
TEST_F(SessionEditorFormTest, WithoutACommonFolderNothingIsAsked)
{
    const auto sessions = addSessions({"/Data/A", "/Data/B"});
    // A session without a folder leaves the others nothing to share.
    Session *bare = Session::insert(*context());
    // The bare session is saved too, so it can be selected by id.
    ASSERT_TRUE(document->save().ok());
    select({sessions.at(0), sessions.at(1), bare});
    EXPECT_EQ(form->toggleMultipleSelection().text, QStringLiteral("No common path prefix!"));
    EXPECT_TRUE(form->chooseNewFolder(ui).ok());
    EXPECT_EQ(ui.alertTitles(), QStringList{QStringLiteral("No common path found")});
    EXPECT_TRUE(ui.openRequests().isEmpty());
    EXPECT_FALSE(form->manuallyUpdateCommonPath(QStringLiteral("/X")).ok());
    EXPECT_EQ(folders(sessions), (QStringList{"/Data/A", "/Data/B"}));
}

// After the panel moves the sessions to "/Volumes/DataNew", the noted "/Volumes/Data" matches
// those paths only as a name prefix. Repointing from it would therefore leave them untouched. The
// manual edit must recompute the folder the sessions share now.
TEST_F(SessionEditorFormTest, EditingTheCommonFolderUsesTheFolderSharedNow)
{
    const auto sessions = addSessions({"/Volumes/Data/A1", "/Volumes/Data/A2"});
    select(sessions);
    form->toggleMultipleSelection();
    ASSERT_EQ(form->commonPathPraefix(), QStringLiteral("/Volumes/Data"));
    // Re-pointed through the panel: the folder noted before is stale now.
    ui.queueOpenPaths({QStringLiteral("/Volumes/DataNew")});
    ASSERT_TRUE(form->chooseNewFolder(ui).ok());
    ASSERT_EQ(folders(sessions), (QStringList{"/Volumes/DataNew/A1", "/Volumes/DataNew/A2"}));

    form->setCanEditFilelocation(true);
    const auto shown = form->manuallyUpdateCommonPath(QStringLiteral("/X"));
    ASSERT_TRUE(shown.ok()) << qPrintable(shown.errorMessage());
    // The shown result gains a trailing slash, and editing the location is switched off again
    // afterwards.
    EXPECT_EQ(*shown, QStringLiteral("/X/"));
    EXPECT_EQ(folders(sessions), (QStringList{"/X/A1", "/X/A2"}));
    EXPECT_FALSE(form->canEditFilelocation());
}

// Menu items and flag values are offset by one, with wraparound. Flag 2 shows as item 3, flag 7
// (no flag) as item 0, and item 0 writes 7 while item 7 writes 6. A mixed selection also shows
// item 0, and an empty selection shows no item.
TEST_F(SessionEditorFormTest, FlagPopupWithMixedFlags)
{
    const auto sessions = addSessions({"/Data/A", "/Data/B", "/Data/C"});
    sessions.at(0)->setFlagged(2);
    sessions.at(1)->setFlagged(2);
    sessions.at(2)->setFlagged(7);
    ASSERT_TRUE(document->save().ok());
    // Those edits' own undo step closes on the event loop.
    QCoreApplication::processEvents();

    EXPECT_EQ(form->flagIndex(), std::nullopt) << "nothing selected";
    EXPECT_EQ(form->flagTitles().size(), 8);
    select({sessions.at(0), sessions.at(1)});
    EXPECT_EQ(form->flagIndex(), 3);
    select({sessions.at(2)});
    EXPECT_EQ(form->flagIndex(), 0);
    select(sessions);
    EXPECT_EQ(form->flagIndex(), 0) << "mixed flags show item 0";

    // Counted after the event loop has closed the flag edits' step, so only the step from
    // `setFlagged` is measured.
    const int steps = document->undoManager()->count();
    form->setFlagged(0);
    for (Session *session : sessions)
        EXPECT_EQ(session->flagged(), 7);
    EXPECT_EQ(document->undoManager()->count(), steps + 1);
    form->setFlagged(7);
    for (Session *session : sessions)
        EXPECT_EQ(session->flagged(), 6);
    EXPECT_EQ(form->flagIndex(), 7);
}

// The root's children are listed by `sortBy`: Forest, then the folder Region with Cave indented
// below it. The deleted Gone and the nameless project are left out. A folder entry carries a
// trailing space. Items count from 1 over this list (item 3 is Cave), and item 0 is reserved for
// clearing.
TEST_F(SessionEditorFormTest, ProjectItemZeroClearsAndSavesAProjectDoesNot)
{
    Group *root = projectsRoot();
    ASSERT_TRUE(root);
    Group *folder = addProject(QStringLiteral("Region"), QStringLiteral("10"), root, 1, true);
    addProject(QStringLiteral("Cave"), QStringLiteral("11"), folder, 0);
    addProject(QStringLiteral("Forest"), QStringLiteral("12"), root, 0);
    Group *gone = addProject(QStringLiteral("Gone"), QStringLiteral("13"), root, 2);
    addProject(QString(), QStringLiteral("14"), root, 3);
    const auto sessions = addSessions({"/Data/A", "/Data/B"});
    ASSERT_TRUE(context()->deleteObject(gone).ok());
    ASSERT_TRUE(document->save().ok());
    select(sessions);

    form->setupDropDowns();
    QStringList names;
    QList<int> indents;
    for (const auto &entry : form->projects()) {
        names << entry.name;
        indents << entry.indent;
    }
    EXPECT_EQ(names, (QStringList{"Forest", "Region ", "Cave"}));
    EXPECT_EQ(indents, (QList<int>{0, 0, 1}));

    // A project: set on all, not saved.
    ASSERT_TRUE(form->setProject(3).ok());
    for (Session *session : sessions) {
        EXPECT_EQ(session->projectID(), QStringLiteral("11"));
        EXPECT_EQ(session->project(), QStringLiteral("Cave"));
    }
    // Setting a project leaves the document edited, unlike item 0 below, which saves at once.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(form->projectIndex(), 3);
    // A folder and an item past the list change nothing.
    ASSERT_TRUE(form->setProject(2).ok());
    ASSERT_TRUE(form->setProject(9).ok());
    EXPECT_EQ(sessions.at(0)->projectID(), QStringLiteral("11"));

    // Item 0: cleared and saved at once, the sidebar redrawn.
    const int redraws = side.redraws;
    ASSERT_TRUE(form->setProject(0).ok());
    for (Session *session : sessions)
        EXPECT_TRUE(session->projectID().isEmpty());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_GT(side.redraws, redraws);
    EXPECT_EQ(form->projectIndex(), 0);
}

// With restriction off, every location is offered; with it on, only the locations used by sessions
// of the selected session's project are offered. When none are used, the list is empty at first,
// and the full list replaces it once `locationsChanged` fires.
TEST_F(SessionEditorFormTest, RestrictedLocationsFallBackToAllWhenEmpty)
{
    Location *home = Location::insert(*context());
    home->setLocationName(QStringLiteral("Home"));
    Location *cave = Location::insert(*context());
    cave->setLocationName(QStringLiteral("Cave"));
    Location *far = Location::insert(*context());
    far->setLocationName(QStringLiteral("Far"));
    const auto sessions = addSessions({"/Data/A", "/Data/B", "/Data/C"});
    Group *root = projectsRoot();
    ASSERT_TRUE(root);
    addProject(QStringLiteral("Bats"), QStringLiteral("42"), root, 0);
    sessions.at(0)->setProjectID(QStringLiteral("42"));
    sessions.at(1)->setProjectID(QStringLiteral("42"));
    sessions.at(1)->setMyLocation(cave);
    sessions.at(2)->setProjectID(QStringLiteral("42"));
    ASSERT_TRUE(document->save().ok());

    // Off: every location, in the preferred order.
    select({sessions.at(0)});
    // A false flag on `locationName` yields Home first and Cave last, which is descending name
    // order.
    form->setLocationSortOrder({SortDescriptor{QStringLiteral("locationName"), false}});
    form->updateLocations();
    ASSERT_EQ(form->locations().size(), 3);
    EXPECT_EQ(form->locations().first(), home);
    EXPECT_EQ(form->locations().last(), cave);

    // On: the project's locations only.
    form->setRestrictLocations(true);
    form->updateLocations();
    ASSERT_EQ(form->locations().size(), 1);
    EXPECT_EQ(form->locations().first(), cave);
    EXPECT_FALSE(form->showsAllLocations());

    // A project whose sessions have no location: empty, then all 0.2 s later.
    sessions.at(1)->setMyLocation(nullptr);
    ASSERT_TRUE(document->save().ok());
    QSignalSpy changed(form.get(), &SessionEditorForm::locationsChanged);
    form->updateLocations();
    EXPECT_TRUE(form->locations().isEmpty());
    // Waits up to 2000 ms so the delayed switch has ample margin.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(form->locations().size(), 3);
    EXPECT_TRUE(form->showsAllLocations());
}

// Four sessions cover four cases. S0 has coordinates and is updated. S1's location lacks
// coordinates and S3 has no location, and both are reported in the alert. S2's latitude of 95 is
// refused by the calculator and is neither counted nor reported. Every sunset is preset to `kept`
// so an untouched session can be recognised.
TEST_F(SessionEditorFormTest, SunTimesOnlyWhereTheyCanBeComputed)
{
    Location *located = Location::insert(*context());
    located->setLatitude(QStringLiteral("49.0"));
    located->setLongitude(QStringLiteral("11.0"));
    Location *unlocated = Location::insert(*context());
    Location *impossible = Location::insert(*context());
    impossible->setLatitude(QStringLiteral("95.0"));
    impossible->setLongitude(QStringLiteral("11.0"));
    const auto sessions = addSessions({"/Data/A", "/Data/B", "/Data/C", "/Data/D"});
    const QDateTime night(QDate(2023, 6, 15), QTime(12, 0), QTimeZone::utc());
    const QDateTime kept(QDate(2020, 1, 1), QTime(18, 0), QTimeZone::utc());
    QList<Location *> places{located, unlocated, impossible, nullptr};
    for (int i = 0; i < 4; ++i) {
        // Filecodes are set again so the names in the outcome follow the index.
        sessions.at(i)->setFilecode(QStringLiteral("S%1").arg(i));
        sessions.at(i)->setSampledate(night);
        sessions.at(i)->setMyLocation(places.at(i));
        sessions.at(i)->myDetails()->setSunset(kept);
    }
    ASSERT_TRUE(document->save().ok());
    select(sessions);

    const EVSunTimes calculator(QTimeZone::utc());
    const SessionEditorForm::SunTimesOutcome outcome = form->getSunTimes(calculator);
    EXPECT_EQ(outcome.updated, 1);
    EXPECT_EQ(outcome.withoutCoordinates, QStringList{QStringLiteral("S1")});
    EXPECT_EQ(outcome.withoutLocation, QStringList{QStringLiteral("S3")});
    const std::optional<Alert> alert = outcome.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, QStringLiteral("No location"));
    EXPECT_TRUE(alert->text.contains(QStringLiteral("The session \"S3\" has no location.")))
        << alert->text.toStdString();
    EXPECT_TRUE(alert->text.contains(
        QStringLiteral("The location of the session \"S1\" has no latitude and longitude.")));
    // Nothing skipped for want of a place (a refusal is only logged): no alert.
    EXPECT_FALSE((SessionEditorForm::SunTimesOutcome{1, {}, {}}.alert()));
    // The same calculator, run on 11.0 and 49.0, gives the values the form must have written for
    // S0.
    const auto expected = calculator.getSunTimesForLocation(night, 11.0f, 49.0f);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(sessions.at(0)->myDetails()->sunset(), expected->sunset);
    EXPECT_EQ(sessions.at(0)->myDetails()->sunrise(), expected->sunrise);
    // Without coordinates, or refused by the calculator: unchanged.
    EXPECT_EQ(sessions.at(1)->myDetails()->sunset(), kept);
    EXPECT_EQ(sessions.at(2)->myDetails()->sunset(), kept);
    EXPECT_EQ(sessions.at(3)->myDetails()->sunset(), kept);
}

// A field reads as mixed when the selected sessions differ; here one session has a comment and the
// other has none. Each `setFieldValue` call makes one undo step for all selected sessions. The
// step is named after the field, and dotted keys reach into `myDetails`.
TEST_F(SessionEditorFormTest, FieldsEditAllSelectedInOneNamedStep)
{
    const auto sessions = addSessions({"/Data/A", "/Data/B"});
    select(sessions);
    sessions.at(0)->setComment(QStringLiteral("one"));
    ASSERT_TRUE(document->save().ok());
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->fieldValue(QStringLiteral("comment")).mixed);

    QUndoStack *undo = document->undoManager();
    const int steps = undo->count();
    ASSERT_TRUE(form->setFieldValue(QStringLiteral("comment"), QStringLiteral("windy")).ok());
    ASSERT_TRUE(form->setFieldValue(QStringLiteral("myDetails.clouds"), QStringLiteral("8/8"))
                    .ok());
    EXPECT_EQ(undo->count(), steps + 2);
    EXPECT_EQ(undo->undoText(), QStringLiteral("Set Clouds"));
    const auto comment = form->fieldValue(QStringLiteral("comment"));
    EXPECT_FALSE(comment.mixed);
    EXPECT_EQ(comment.value.toString(), QStringLiteral("windy"));
    for (Session *session : sessions)
        EXPECT_EQ(session->myDetails()->clouds(), QStringLiteral("8/8"));
    // The moon is shown, never edited.
    EXPECT_FALSE(form->setFieldValue(QStringLiteral("myDetails.moon"), 0.5).ok());
}

} // namespace
} // namespace tessivar::test
