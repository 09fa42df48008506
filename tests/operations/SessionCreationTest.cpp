// New and duplicated sessions: the sidebar group decides project or flag, a session made
// of selected recordings recounts both sessions, duplicates carry project, flag and
// location, and the copy with recordings copies the folder whole or not at all.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "model/Group.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/SessionCreation.h"
#include "store/PredicateArchive.h"

#include <QDirIterator>
#include <QUndoStack>

namespace tessivar::test {
namespace {

// A window side with no list state that reports `group` as the selected group and records the
// group jumps and session selections the operations ask for.
class SidebarSide : public DocumentWindowSide {
public:
    IndexPath groupSelectionIndexPath() const override { return {}; }
    QList<int> sessionSelectionIndexes() const override { return {}; }
    Group *selectedGroup() const override { return group; }
    void selectGroup(const IndexPath &path) override { jumps << path; }
    void selectSessions(const QList<ObjectId> &ids, bool) override { selected = ids; }

    Group *group = nullptr;
    QList<IndexPath> jumps;
    QList<ObjectId> selected;
};

class SessionCreationTest : public OperationsFixture {
protected:
    // Detaches m_side, which the first test registers and which lives in this fixture.
    void TearDown() override { m_document->setWindowSide(nullptr); }

    // The identifier, canDD and project flags are what the add-session cases vary to pick project,
    // flag or neither.
    Group *addGroup(const QString &identifier, const QString &name, bool canDD, bool project)
    {
        Group *group = Group::insert(context());
        group->setIdentifier(identifier);
        group->setName(name);
        group->setCanDD(canDD);
        group->setIsProject(project);
        return group;
    }
    void selectSessions(const QList<Session *> &sessions)
    {
        QList<ObjectId> ids;
        for (Session *s : sessions)
            ids << s->objectId();
        m_document->selection()->setSelectedSessions(ids);
    }
    void selectRecordings(const QList<Recording *> &recordings)
    {
        QList<ObjectId> ids;
        for (Recording *r : recordings)
            ids << r->objectId();
        m_document->selection()->setSelectedRecordings(ids);
    }
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        // Files only, hidden ones included, as paths relative to the folder and sorted, so two
        // trees compare by layout alone.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    SidebarSide m_side;
};

TEST_F(SessionCreationTest, TheSelectedGroupDecidesProjectFlagOrNothing)
{
    struct Case {
        const char *name;
        QString identifier;
        bool canDD;
        bool project;
        bool hasGroup;
        QString projectID;
        std::optional<qint64> flagged;
        bool jumps;
    };
    // A project group gives its identifier as projectID; a numeric identifier gives that flag;
    // every other group, or none, gives neither and makes the sidebar jump to IndexPath{0}.
    const QList<Case> cases = {
        {"project", "P7", true, true, true, "P7", std::nullopt, false},
        {"flag child", "3", true, false, true, {}, 3, false},
        {"FLAGGED itself", "flagged", true, false, true, {}, std::nullopt, true},
        {"location group", "locationChild", true, false, true, {}, std::nullopt, true},
        {"history group", "2026", false, false, true, {}, std::nullopt, true},
        {"nothing selected", {}, false, false, false, {}, std::nullopt, true},
    };
    m_document->setWindowSide(&m_side);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_side.group = c.hasGroup ? addGroup(c.identifier, QStringLiteral("Wood"), c.canDD,
                                             c.project)
                                  : nullptr;
        m_side.jumps.clear();
        Session *session = SessionCreation::addSession(*m_document);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->projectID(), c.projectID);
        // 7 is the insert default: no flag chosen.
        EXPECT_EQ(session->flagged().value_or(-1), c.flagged.value_or(7));
        EXPECT_EQ(m_side.jumps, c.jumps ? QList<IndexPath>{IndexPath{0}} : QList<IndexPath>{});
        // Each case also selects the new session and leaves one "Add Session" undo step.
        EXPECT_EQ(m_side.selected, QList<ObjectId>{session->objectId()});
        EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Add Session"));
    }
}

TEST_F(SessionCreationTest, SelectedRecordingsMoveIntoACopyAndBothAreRecounted)
{
    Location *wood = addLocation(QStringLiteral("Wood"));
    Session *source = addSession(QStringLiteral("S1"));
    source->setProjectID(QStringLiteral("P1"));
    source->setFlagged(2);
    source->setMyLocation(wood);
    source->setComment(QStringLiteral("by the pond"));
    QList<Recording *> recordings;
    for (int i = 0; i < 5; ++i)
        recordings << addRecording(source, QStringLiteral("r%1.raw").arg(i));
    source->setRecordingsCount(5);
    save();

    // Two sessions, or no recording, selected: nothing happens.
    Session *other = addSession(QStringLiteral("S2"));
    save();
    selectSessions({source, other});
    selectRecordings({recordings[0]});
    // With two sessions selected nothing is made.
    EXPECT_EQ(SessionCreation::addSessionFromRecSelection(*m_document), nullptr);
    selectSessions({source});
    selectRecordings({});
    // With one session but no recordings selected nothing is made either.
    EXPECT_EQ(SessionCreation::addSessionFromRecSelection(*m_document), nullptr);

    selectRecordings({recordings[1], recordings[3]});
    // Recordings 1 and 3 move to the new session: counts 2 and 5 - 2 = 3, same folder, and
    // project, flag, location and comment carried over.
    Session *made = SessionCreation::addSessionFromRecSelection(*m_document);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->myRecordings().size(), 2);
    EXPECT_EQ(made->recordingsCount(), 2);
    EXPECT_EQ(source->myRecordings().size(), 3);
    EXPECT_EQ(source->recordingsCount(), 3);
    EXPECT_EQ(made->filelocation(), source->filelocation());
    EXPECT_EQ(made->projectID(), QStringLiteral("P1"));
    EXPECT_EQ(made->flagged(), 2);
    EXPECT_EQ(made->myLocation(), wood);
    EXPECT_EQ(made->comment(), QStringLiteral("by the pond"));
    EXPECT_EQ(m_document->selectedSessions(), QList<ObjectId>{made->objectId()});
    // Published as the last import: the group's filter is the last-minute predicate.
    ASSERT_NE(m_document->lastImport(), nullptr);
    EXPECT_FALSE(m_document->lastImport()->filterPredicate().isEmpty());
}

TEST_F(SessionCreationTest, DuplicatesKeepProjectFlagAndLocationButNoFolder)
{
    Location *wood = addLocation(QStringLiteral("Wood"));
    Session *a = addSession(QStringLiteral("A"));
    a->setProjectID(QStringLiteral("P1"));
    a->setMyLocation(wood);
    a->myDetails()->setClouds(QStringLiteral("overcast"));
    addRecording(a, QStringLiteral("a.raw"));
    Session *b = addSession(QStringLiteral("B"));
    b->setFlagged(4);
    save();
    settleUndo();
    selectSessions({b, a});
    // Copies come back in selection order, so copies[0] is B's copy and copies[1] A's, details
    // included.
    const QList<Session *> copies = SessionCreation::duplicateSession(*m_document);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0]->filecode(), QStringLiteral("B"));
    EXPECT_EQ(copies[0]->flagged(), 4);
    EXPECT_EQ(copies[1]->projectID(), QStringLiteral("P1"));
    EXPECT_EQ(copies[1]->myLocation(), wood);
    EXPECT_EQ(copies[1]->myDetails()->clouds(), QStringLiteral("overcast"));
    for (Session *copy : copies) {
        EXPECT_TRUE(copy->filelocation().isEmpty());
        EXPECT_TRUE(copy->myRecordings().isEmpty());
    }
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Duplicate Sessions"));
}

TEST_F(SessionCreationTest, DuplicateWithRecordingsCopiesFolderRecordingsAndSpecies)
{
    Session *source = addSession(QStringLiteral("Night1"));
    writeFile(QDir(source->filelocation()).filePath(QStringLiteral("a.raw")), "AAAA");
    writeFile(QDir(source->filelocation()).filePath(QStringLiteral("sub/a.csv")), "x;y");
    Taxon *pip = Taxon::insert(context());
    pip->setName(QStringLiteral("Pipistrellus"));
    Recording *recording = addRecording(source, QStringLiteral("a.raw"));
    Species *species = Species::insert(context());
    species->setProb(0.8f);
    species->setMyTaxon(pip);
    species->setMyRecording(recording);
    save();

    const QString target = m_home.file(QStringLiteral("copies"));
    QDir().mkpath(target);
    // The tree is copied into the target under the source folder's name, and the new path is
    // returned.
    auto folder = SessionCreation::copySessionFolder(source->filelocation(), target);
    ASSERT_TRUE(folder.ok()) << qPrintable(folder.errorMessage());
    EXPECT_EQ(*folder, QDir(target).filePath(QStringLiteral("Night1")));
    EXPECT_EQ(filesBelow(*folder), filesBelow(source->filelocation()));
    // Only the finished folder is in the target.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Night1")});

    Session *copy = SessionCreation::copySession(*source);
    // The copy gets the new folder and its own recordings and species, pointing at the same taxon;
    // the source keeps its one recording and species.
    SessionCreation::attachCopiedFolder(*copy, *source, *folder);
    save();
    EXPECT_EQ(copy->filelocation(), *folder);
    ASSERT_EQ(copy->myRecordings().size(), 1);
    Recording *copied = copy->myRecordings().first();
    EXPECT_NE(copied, recording);
    EXPECT_EQ(copied->filename(), QStringLiteral("a.raw"));
    ASSERT_EQ(copied->mySpecies().size(), 1);
    EXPECT_NE(copied->mySpecies().first(), species);
    EXPECT_EQ(copied->mySpecies().first()->myTaxon(), pip);
    EXPECT_EQ(copied->mySpecies().first()->prob(), 0.8f);
    EXPECT_EQ(recording->mySpecies().size(), 1);
    EXPECT_EQ(source->myRecordings().size(), 1);

    // A folder of that name in the target: an error, the folder untouched, nothing left.
    const QString clash = m_home.file(QStringLiteral("clash"));
    writeFile(QDir(clash).filePath(QStringLiteral("Night1/mine.txt")), "keep");
    // A folder of the same name in the target makes the copy fail with "already exists", and its
    // contents stay as they were.
    auto refused = SessionCreation::copySessionFolder(source->filelocation(), clash);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("already exists")));
    EXPECT_EQ(filesBelow(clash), QStringList{QStringLiteral("Night1/mine.txt")});

    // A cancelled copy leaves nothing behind either.
    const QString cancelled = m_home.file(QStringLiteral("cancelled"));
    QDir().mkpath(cancelled);
    // Cancel set beforehand: the copy fails and the target stays empty, hidden entries included.
    std::atomic_bool cancel{true};
    EXPECT_FALSE(SessionCreation::copySessionFolder(source->filelocation(), cancelled, &cancel)
                     .ok());
    EXPECT_TRUE(QDir(cancelled).isEmpty(QDir::AllEntries | QDir::Hidden |
                                        QDir::NoDotAndDotDot));
}

} // namespace
} // namespace tessivar::test
