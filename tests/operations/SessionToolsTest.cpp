// The session tools on a document's selected sessions: folders shown and lost ones told
// once, the log viewers planned, location and project detached in one undo step each, the
// upload mark cleared.
#include "FakeFileManager.h"
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "model/Group.h"
#include "operations/SessionTools.h"
#include "services/ScriptedUserInterface.h"

namespace tessivar::test {
namespace {

// The window side as the commands see it: a sidebar selection and the calls made.
class RecordingWindowSide : public DocumentWindowSide {
public:
    // outline is what the commands read as the sidebar's selected group. The other overrides only
    // count or record the calls made.
    IndexPath groupSelectionIndexPath() const override { return outline; }
    QList<int> sessionSelectionIndexes() const override { return {}; }
    void redrawSidebar() override { ++redraws; }
    void selectGroup(const IndexPath &path) override { selected << path; }
    void generateSet() override { ++generated; }

    IndexPath outline;
    QList<IndexPath> selected;
    int redraws = 0;
    int generated = 0;
};

class SessionToolsTest : public OperationsFixture {
protected:
    // Turns sessions into object ids and sets them as the document's selected sessions, the input
    // every tool reads.
    void select(const QList<Session *> &sessions)
    {
        QList<ObjectId> ids;
        for (Session *s : sessions)
            ids << s->objectId();
        m_document->selection()->setSelectedSessions(ids);
    }

    // Inserts a group flagged as a project. A session whose projectID matches identifier shows
    // name as its project.
    Group *addProject(const QString &identifier, const QString &name)
    {
        Group *group = Group::insert(context());
        group->setIdentifier(identifier);
        group->setName(name);
        group->setIsProject(true);
        return group;
    }

    ScriptedUserInterface m_ui;
    FakeFileManager m_files;
};

TEST_F(SessionToolsTest, TwoLostFoldersOfThreeOpenOneAndTellTheCount)
{
    Session *kept = addSession(QStringLiteral("A"));
    // Created without a folder, so its location is lost. none has an empty location. Together
    // these are the two invalid cases counted below.
    Session *lost = addSession(QStringLiteral("B"), 0, false);
    Session *none = addSession(QStringLiteral("C"));
    ASSERT_TRUE(none->setFilelocation(QString()).ok());
    save();
    select({lost, kept, none});
    // The return value is the number of invalid locations, 2. Only kept's folder is opened, and
    // both failures are reported in one alert.
    EXPECT_EQ(SessionTools::showSessionInFinder(*m_document, m_files, m_ui), 2);
    EXPECT_EQ(m_files.shownFolders, QStringList{kept->filelocation()});
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, QStringLiteral("Missing filelocation"));
    EXPECT_EQ(m_ui.alerts().first().text,
              QStringLiteral("Filelocation of 2 session(s) was invalid."));
    EXPECT_EQ(m_ui.alerts().first().buttons, QStringList{QStringLiteral("Ok")});

    // All present: no alert.
    m_ui.clear();
    select({kept});
    EXPECT_EQ(SessionTools::showSessionInFinder(*m_document, m_files, m_ui), 0);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(SessionToolsTest, LogViewersForSessionsWithAFolder)
{
    Session *a = addSession(QStringLiteral("KOT-01"));
    addRecording(a, QStringLiteral("KOT-01_203000.raw"));
    addRecording(a, QStringLiteral("KOT-01_193000.raw"));
    addRecording(a, QStringLiteral("KOT-01_213000.raw"));
    Session *empty = addSession(QStringLiteral("KOT-02"));
    Session *noFolder = addSession(QStringLiteral("KOT-03"));
    ASSERT_TRUE(noFolder->setFilelocation(QString()).ok());
    // Sessions without a location get no request, so three sessions give two requests. A session
    // with no recordings still gets a log request, only without a search string.
    const auto requests = SessionTools::logfileRequests({a, noFolder, empty});
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).path, QDir(a->filelocation()).filePath(QStringLiteral("LOGFILE.TXT")));
    EXPECT_EQ(requests.at(0).windowTitle, QStringLiteral("Session KOT-01"));
    // The search string is the earliest recording: 193000 sorts before 203000 and 213000, whatever
    // the order they were added.
    EXPECT_EQ(requests.at(0).searchString, QStringLiteral("KOT-01_193000.raw"));
    EXPECT_EQ(requests.at(1).windowTitle, QStringLiteral("Session KOT-02"));
    EXPECT_TRUE(requests.at(1).searchString.isEmpty());
}

TEST_F(SessionToolsTest, RemovingTheProjectKeepsASubgroupSelectionAndUndoRestoresBoth)
{
    addProject(QStringLiteral("p1"), QStringLiteral("Rhine Survey"));
    Session *a = addSession(QStringLiteral("A"));
    Session *b = addSession(QStringLiteral("B"));
    Session *other = addSession(QStringLiteral("C"));
    for (Session *s : {a, b, other})
        s->setProjectID(QStringLiteral("p1"));
    save();
    ASSERT_EQ(a->project(), QStringLiteral("Rhine Survey"));
    RecordingWindowSide side;
    // IndexPath {1, 0} stands for a subgroup in the sidebar. The command must select it again
    // after rebuilding.
    side.outline = IndexPath{1, 0};
    m_document->setWindowSide(&side);
    select({a, b});

    ASSERT_TRUE(SessionTools::removeProjectFromSession(*m_document).ok());
    EXPECT_TRUE(a->projectID().isEmpty());
    EXPECT_TRUE(b->project().isEmpty());
    EXPECT_EQ(other->projectID(), QStringLiteral("p1"));
    // The document is not marked edited after the change, yet the step can still be undone below.
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_EQ(side.redraws, 1);
    EXPECT_EQ(side.selected, QList<IndexPath>{(IndexPath{1, 0})});
    // One redraw, one reselect of the saved path and one generateSet. Calling them twice would
    // show up in these counts.
    EXPECT_EQ(side.generated, 1);
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Remove project"));

    m_document->undoManager()->undo();
    EXPECT_EQ(a->projectID(), QStringLiteral("p1"));
    EXPECT_EQ(b->project(), QStringLiteral("Rhine Survey"));

    // With All Sessions selected the selection is left to the sidebar.
    side.outline = IndexPath{0};
    side.selected.clear();
    ASSERT_TRUE(SessionTools::removeProjectFromSession(*m_document).ok());
    EXPECT_TRUE(side.selected.isEmpty());
    // Detaches the side, a local object, before it goes out of scope at the end of the test.
    m_document->setWindowSide(nullptr);
}

TEST_F(SessionToolsTest, RemovingTheLocationIsOneUndoStepAndTheUploadMarkClears)
{
    Location *place = addLocation(QStringLiteral("Kottenforst"));
    Session *a = addSession(QStringLiteral("A"));
    Session *b = addSession(QStringLiteral("B"));
    a->setMyLocation(place);
    b->setMyLocation(place);
    // Only a is marked uploaded. The reset below must clear the mark on every selected session,
    // and b was already false.
    a->setInActivityDB(true);
    save();
    select({a, b});
    // Both sessions lose their location in one step, so a single undo restores them both.
    ASSERT_TRUE(SessionTools::removeLocationFromSession(*m_document).ok());
    EXPECT_EQ(a->myLocation(), nullptr);
    EXPECT_EQ(b->myLocation(), nullptr);
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Remove location"));
    m_document->undoManager()->undo();
    EXPECT_EQ(a->myLocation(), place);
    EXPECT_EQ(b->myLocation(), place);

    SessionTools::resetSessionUpload(*m_document);
    EXPECT_EQ(a->inActivityDB(), false);
    EXPECT_EQ(b->inActivityDB(), false);

    // Nothing selected: nothing happens, nothing to undo.
    select({});
    const int steps = m_document->undoManager()->count();
    // With an empty selection the command still succeeds but adds no undo step.
    ASSERT_TRUE(SessionTools::removeLocationFromSession(*m_document).ok());
    EXPECT_EQ(m_document->undoManager()->count(), steps);
}

} // namespace
} // namespace tessivar::test
