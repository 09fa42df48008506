// The folder repair's walk on a temporary tree: single hits taken by themselves, several
// offered, recording names giving their folders once, sessions without a hint, and folders
// the session refuses.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentWindowSide.h"
#include "operations/FilelocRepair.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>

namespace tessivar::test {
namespace {

class ShownSessionsSide : public DocumentWindowSide {
public:
    IndexPath groupSelectionIndexPath() const override { return {}; }
    QList<int> sessionSelectionIndexes() const override { return {}; }
    QList<ObjectId> shownSessionIds() const override { return shown; }
    void selectSessions(const QList<ObjectId> &ids, bool) override { selected << ids; }
    QList<ObjectId> shown;
    QList<ObjectId> selected;
};

class FilelocRepairTest : public OperationsFixture {
protected:
    // The search is confined to the temporary "disk" folder, and all three delays are zero so the
    // walk moves on as soon as the event loop turns.
    FilelocRepair::Settings settings(bool autoFix, qint64 parameter = 0) const
    {
        FilelocRepair::Settings s;
        s.autoFix = autoFix;
        s.searchParameter = parameter;
        s.roots = FileNameSearch::Roots{{m_home.file(QStringLiteral("disk"))}, {}};
        s.searchDelayMs = 0;
        s.autoNextDelayMs = 0;
        s.finishDelayMs = 0;
        return s;
    }
    void makeFolder(const QString &relative)
    {
        QDir().mkpath(m_home.file(QStringLiteral("disk/") + relative));
    }
    // A session whose folder "old/<name>" is gone.
    Session *lostSession(const QString &name)
    {
        // The "old/" prefix becomes part of the session's folder path, which ends in
        // rec/old/<name>, as the last check of the cancel test shows.
        Session *session = addSession(QStringLiteral("old/") + name, 0, false);
        return session;
    }
    std::unique_ptr<FilelocRepair> repair(const QList<Session *> &sessions,
                                          const FilelocRepair::Settings &s)
    {
        QList<ObjectId> ids;
        for (Session *session : sessions)
            ids << session->objectId();
        // The walk holds the document pointer and the ids, and the caller owns it.
        return std::make_unique<FilelocRepair>(m_document.get(), ids, s);
    }
};

TEST_F(FilelocRepairTest, ASingleHitIsTakenAndTwoHitsWaitForTheUser)
{
    makeFolder(QStringLiteral("moved/20240501-2000"));
    makeFolder(QStringLiteral("a/20240502-2000"));
    makeFolder(QStringLiteral("b/20240502-2000"));
    Session *single = lostSession(QStringLiteral("20240501-2000"));
    Session *twice = lostSession(QStringLiteral("20240502-2000"));
    const QString lostPath = twice->filelocation();
    save();
    auto walk = repair({single, twice}, settings(true));
    QSignalSpy ready(walk.get(), &FilelocRepair::candidatesReady);
    QSignalSpy finished(walk.get(), &FilelocRepair::finished);
    walk->start();
    // candidatesReady fires for both sessions, including the one whose single hit was taken
    // without asking.
    ASSERT_TRUE(waitUntil([&] { return ready.size() == 2; }));
    EXPECT_EQ(single->filelocation(), m_home.file(QStringLiteral("disk/moved/20240501-2000")));
    // The second waits: two folders offered, nothing set yet.
    EXPECT_EQ(walk->sessionIdx(), 1);
    EXPECT_EQ(walk->candidates(),
              (QStringList{m_home.file(QStringLiteral("disk/a/20240502-2000")),
                           m_home.file(QStringLiteral("disk/b/20240502-2000"))}));
    // While the walk waits for the user, lastFilelocation still holds the lost path.
    EXPECT_EQ(walk->lastFilelocation(), lostPath);
    // One turn of the event loop confirms that nothing picks a folder for the waiting session by
    // itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(twice->filelocation(), lostPath);
    // Closing with a chosen path sets the folder at once, before the walk reaches its end.
    walk->close(walk->candidates().at(1));
    EXPECT_EQ(twice->filelocation(), m_home.file(QStringLiteral("disk/b/20240502-2000")));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    // Each folder set is one undo step.
    m_document->undoManager()->undo();
    EXPECT_EQ(twice->filelocation(), lostPath);
}

// Only KOT-01_203000.raw matches the recording's name, found in F and in F/copy. The walk offers
// the folders that hold those files, each once. The .csv file has another name and adds nothing.
TEST_F(FilelocRepairTest, RecordingNamesOfferTheirFoldersOnce)
{
    makeFolder(QStringLiteral("F"));
    writeFile(m_home.file(QStringLiteral("disk/F/KOT-01_203000.raw")), "x");
    writeFile(m_home.file(QStringLiteral("disk/F/copy/KOT-01_203000.raw")), "x");
    writeFile(m_home.file(QStringLiteral("disk/F/copy/KOT-01_203000.csv")), "x");
    Session *session = lostSession(QStringLiteral("KOT-01"));
    addRecording(session, QStringLiteral("KOT-01_203000.raw"));
    save();
    // With parameter 1 the hint is the recording's file name, and it is searched as a file rather
    // than as a folder.
    const FilelocRepair::Hint hint = FilelocRepair::hintFor(*session, 1);
    EXPECT_EQ(hint.name, QStringLiteral("KOT-01_203000.raw"));
    EXPECT_TRUE(hint.fileSearch);
    // autoFix is off, so the walk stops at the candidates instead of choosing one.
    auto walk = repair({session}, settings(false, 1));
    QSignalSpy ready(walk.get(), &FilelocRepair::candidatesReady);
    walk->start();
    ASSERT_TRUE(waitUntil([&] { return ready.size() == 1; }));
    EXPECT_EQ(walk->candidates(), (QStringList{m_home.file(QStringLiteral("disk/F")),
                                               m_home.file(QStringLiteral("disk/F/copy"))}));
}

// A session with an empty folder path gives no hint. With autoFix on, the walk finishes without
// emitting noHint. With autoFix off, it emits noHint and waits until close with an empty path
// moves it on. In both cases the folder stays empty.
TEST_F(FilelocRepairTest, NoHintSkipsSilentlyOrTellsTheUser)
{
    Session *bare = addSession(QStringLiteral("bare"));
    ASSERT_TRUE(bare->setFilelocation(QString()).ok());
    save();
    EXPECT_TRUE(FilelocRepair::hintFor(*bare, 0).name.isEmpty());
    for (const bool autoFix : {true, false}) {
        auto walk = repair({bare}, settings(autoFix));
        QSignalSpy noHint(walk.get(), &FilelocRepair::noHint);
        QSignalSpy finished(walk.get(), &FilelocRepair::finished);
        walk->start();
        if (autoFix) {
            ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
            EXPECT_TRUE(noHint.isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return noHint.size() == 1; }));
            EXPECT_TRUE(finished.isEmpty());
            walk->close(QString()); // Next
            ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
        }
        EXPECT_TRUE(bare->filelocation().isEmpty());
    }
}

// The search offers a file whose name matches the folder, but picking it raises a problem naming
// the session's filecode. The folder and the document's edited state are left untouched.
TEST_F(FilelocRepairTest, AFileOfTheFoldersNameIsRefusedAndNothingChanges)
{
    Session *session = lostSession(QStringLiteral("20240501-2000"));
    const QString before = session->filelocation();
    save();
    const QString file = m_home.file(QStringLiteral("disk/20240501-2000.raw"));
    writeFile(file, "x");
    auto walk = repair({session}, settings(false));
    QSignalSpy problem(walk.get(), &FilelocRepair::problem);
    QSignalSpy ready(walk.get(), &FilelocRepair::candidatesReady);
    walk->start();
    ASSERT_TRUE(waitUntil([&] { return ready.size() == 1; }));
    walk->close(file);
    ASSERT_EQ(problem.size(), 1);
    EXPECT_TRUE(problem.first().first().toString().contains(session->filecode()));
    EXPECT_EQ(session->filelocation(), before);
    // Because the refused choice records no change, the document does not count as edited.
    EXPECT_FALSE(m_document->isDocumentEdited());
}

TEST_F(FilelocRepairTest, CancelEndsTheWalkAndOnlyLostShownSessionsAreTaken)
{
    Session *fine = addSession(QStringLiteral("fine"));
    Session *a = lostSession(QStringLiteral("a"));
    Session *b = lostSession(QStringLiteral("b"));
    Session *hidden = lostSession(QStringLiteral("hidden"));
    save();
    ShownSessionsSide side;
    side.shown = {b->objectId(), fine->objectId(), a->objectId()};
    m_document->setWindowSide(&side);
    // Only lost sessions among those shown are returned, in shown order: "fine" still has its
    // folder, and "hidden" is not shown.
    EXPECT_EQ(FilelocRepair::invalidShownSessions(*m_document),
              (QList<ObjectId>{b->objectId(), a->objectId()}));
    side.shown = {fine->objectId()};
    EXPECT_TRUE(FilelocRepair::invalidShownSessions(*m_document).isEmpty());
    Q_UNUSED(hidden)

    auto walk = repair({a, b}, settings(false));
    QSignalSpy finished(walk.get(), &FilelocRepair::finished);
    walk->start();
    // start() selects the first session of the walk synchronously.
    EXPECT_EQ(side.selected, QList<ObjectId>{a->objectId()});
    // After cancel, the folder passed to close is not applied, the walk finishes, and no second
    // session is selected.
    walk->cancel();
    walk->close(m_home.path());
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(a->filelocation(), m_home.file(QStringLiteral("rec/old/a")));
    EXPECT_EQ(side.selected.size(), 1);
    // The side lives on the stack, so the document must not keep pointing at it after the test
    // ends.
    m_document->setWindowSide(nullptr);
}

} // namespace
} // namespace tessivar::test
