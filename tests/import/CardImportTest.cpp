// Importing a fixture recorder card into a fixture document: the copy into dated folders,
// the card layouts of each log generation, links in place, microphone tests, and the bad
// cards and targets that must end with a clear message and no half-made sessions.
#include "CardFixture.h"
#include "mainwindow/DocumentFixture.h"

#include "import/CardCopy.h"
#include "import/CardImport.h"
#include "import/SessionImporter.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace tessivar::test {
namespace {

// A session list that ignores inserts, arranging and scrolling. It only keeps the ids the import
// asks it to select, so tests can compare them with the sessions made.
class RecordingList : public SessionListSide {
public:
    void setSelectsInsertedObjects(bool) override {}
    void addSessions(const QList<ObjectId> &) override {}
    void rearrangeSessions() override {}
    // Each call replaces the previous selection.
    void selectSessions(const QList<ObjectId> &s) override { selected = s; }
    void scrollToLastSelectedSession() override {}
    QList<ObjectId> selected;
};

// Every file under `folder`, relative, sorted; links marked "->".
QStringList tree(const QString &folder)
{
    QStringList files;
    // Files only, so empty folders never appear. Hidden and system entries are included, so links
    // are listed too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        QString name = QDir(folder).relativeFilePath(info.filePath());
        // Links are marked, so a test can tell a link from a copied file.
        if (info.isSymLink())
            name += QStringLiteral(" ->");
        files << name;
    }
    // Sorting makes the list independent of the order the iterator walks the folders.
    files.sort();
    return files;
}

// Each test gets a new document and its object context. The card and target paths lie in the
// fixture's folder but neither is created here: the card writer makes the card and the import
// makes the target.
class CardImportTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        m_context = m_doc->managedObjectContext();
        m_card = m_dir.filePath(QStringLiteral("card"));
        m_target = m_dir.filePath(QStringLiteral("target"));
    }

    // Reads the card's log as the sheet does and ticks every session.
    LogAnalysis readCard()
    {
        // Reading in UTC matches the file times the card writer sets in UTC. The logged times and
        // the file times then agree.
        LogFileReader::Options options;
        options.zone = QTimeZone::utc();
        auto analysis = LogFileReader::analyse(QDir(m_card).filePath(QStringLiteral("LOGFILE.TXT")),
                                               options);
        EXPECT_TRUE(analysis.ok()) << analysis.errorMessage().toStdString();
        // A failed read has already been recorded as a failure. The empty analysis returned then
        // makes the caller's size checks fail instead of going on.
        if (!analysis.ok())
            return {};
        for (SessionImportRecord &s : analysis->parsed.sessions)
            s.importMe = true;
        return analysis.value();
    }
    // Only the source, log version and target are set. Location, project, flag, subfolders and
    // linking keep their defaults unless a test changes them.
    CardCopyOptions options(const LogAnalysis &analysis) const
    {
        CardCopyOptions o;
        o.sourcePath = analysis.file.sourcePath;
        o.logVersion = analysis.logVersion;
        o.targetPath = m_target;
        return o;
    }
    // Runs the import on its worker thread and waits for the end.
    CardImportOutcome startImport(const LogAnalysis &analysis, const CardCopyOptions &o,
                                  QList<int> *progress = nullptr)
    {
        // The import writes into the fixture's document and selects through the recording list.
        CardImport import(*m_doc, &m_list);
        QSignalSpy finished(&import, &CardImport::finished);
        // The import itself is the connection's context object, so the connection ends with it.
        // Progress keeps only the done count and is skipped when no list was passed.
        QObject::connect(&import, &CardImport::progress, &import,
                         [progress](int done, int) {
                             if (progress)
                                 *progress << done;
                         });
        import.startImport(analysis.parsed.sessions, o);
        EXPECT_TRUE(finished.wait(20000));
        // A default outcome stands for a timeout, so the caller's checks fail instead of reading a
        // missing signal argument.
        return finished.isEmpty() ? CardImportOutcome{}
                                  : finished.first().first().value<CardImportOutcome>();
    }
    Session *session(const ObjectId &id)
    {
        // Returns null for an id that does not resolve to a session, which the callers check
        // before use.
        return dynamic_cast<Session *>(m_context->objectWithId(id));
    }
    QStringList recordingNames(const ObjectId &id)
    {
        QStringList names;
        if (Session *s = session(id))
            for (Recording *r : s->myRecordings())
                names << r->filename();
        // Sorting makes the comparison independent of the order the session holds its recordings.
        names.sort();
        return names;
    }

    std::unique_ptr<EVDocument> m_doc;
    ObjectContext *m_context = nullptr;
    RecordingList m_list;
    QString m_card;
    QString m_target;
};

TEST_F(CardImportTest, CopiesIntoDatedFoldersAndSelectsTheNewSessions)
{
    // On one date there is an automatic session with a microphone test and a timer session; a
    // third session falls on the next day.
    CardWriter card(m_card, LogGeneration::Gen400);
    card.session(false, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("AB"), {QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")},
                 QStringLiteral("TEST1.raw"));
    card.session(true, QStringLiteral("01.05.19"), QStringLiteral("22:00:00"),
                 QStringLiteral("TI"), {QStringLiteral("TI_001.raw"), QStringLiteral("TI_002.raw")});
    card.session(false, QStringLiteral("02.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("CD"), {QStringLiteral("CD_001.raw")});
    card.writeLog();
    // Something of the third session's name is in the target already.
    ASSERT_TRUE(writeFile(QDir(m_target).filePath(QStringLiteral("190502")), "not a folder"));

    // The place and project are saved before the import so the import can refer to them by object
    // id.
    Location *place = Location::insert(*m_context);
    place->setLocationName(QStringLiteral("Oak Meadow"));
    Group *project = Group::insert(*m_context);
    project->setName(QStringLiteral("Meadow Survey"));
    project->setIdentifier(QStringLiteral("P-1"));
    project->setIsProject(true);
    ASSERT_TRUE(m_context->save().ok());

    const LogAnalysis analysis = readCard();
    ASSERT_EQ(analysis.parsed.sessions.size(), 3);
    CardCopyOptions o = options(analysis);
    o.location = place->objectId();
    o.project = project->objectId();
    // Menu item 3 shows up as flag value 2 on the sessions made.
    o.flagItem = 3;
    QList<int> progress;
    // The progress list collects each reported done count.
    const CardImportOutcome outcome = startImport(analysis, o, &progress);

    EXPECT_TRUE(outcome.copy.errors.isEmpty());
    EXPECT_FALSE(outcome.copy.stopped());
    // Progress counts recording files, not logs: two AB files, the test, two TI files and one CD
    // file make 6.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5, 6}));
    // Each session folder is named from its date (yymmdd), with "-1" added when the name is taken.
    // Both 01.05.19 sessions therefore use 190501 and 190501-1. For 02.05.19 the plain file named
    // 190502 pushes the session to 190502-1 and is itself left alone. Each folder gets its own
    // copy of the log, and the test becomes "MicTest-TEST1.raw".
    EXPECT_EQ(tree(m_target),
              (QStringList{QStringLiteral("190501-1/LOGFILE.TXT"),
                           QStringLiteral("190501-1/TI_001.raw"),
                           QStringLiteral("190501-1/TI_002.raw"),
                           QStringLiteral("190501/AB_001.raw"), QStringLiteral("190501/AB_002.raw"),
                           QStringLiteral("190501/LOGFILE.TXT"),
                           QStringLiteral("190501/MicTest-TEST1.raw"), QStringLiteral("190502"),
                           QStringLiteral("190502-1/CD_001.raw"),
                           QStringLiteral("190502-1/LOGFILE.TXT")}));
    EXPECT_EQ(fileBytes(QDir(m_target).filePath(QStringLiteral("190501-1/TI_002.raw"))),
              CardWriter::recordingBytes(QStringLiteral("TI_002.raw")));
    // The card is left as it was.
    EXPECT_TRUE(QFileInfo::exists(QDir(m_card).filePath(QStringLiteral("TEST1.raw"))));

    ASSERT_FALSE(outcome.sessions.saveError.has_value());
    ASSERT_EQ(outcome.sessions.sessions.size(), 3);
    // The selection is the new sessions, in the order the outcome lists them.
    EXPECT_EQ(m_list.selected, outcome.sessions.sessions);
    const ObjectId first = outcome.sessions.sessions.at(0);
    // The microphone test is copied but is not one of the session's recordings.
    EXPECT_EQ(recordingNames(first),
              (QStringList{QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")}));
    EXPECT_EQ(recordingNames(outcome.sessions.sessions.at(1)),
              (QStringList{QStringLiteral("TI_001.raw"), QStringLiteral("TI_002.raw")}));
    Session *s = session(first);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->filelocation(), QDir(m_target).filePath(QStringLiteral("190501")));
    EXPECT_EQ(s->myLocation(), place);
    EXPECT_EQ(s->projectID(), QStringLiteral("P-1"));
    EXPECT_EQ(s->flagged(), 2);
    // The copy keeps the file times, from which the recordings take their times.
    for (Recording *r : s->myRecordings()) {
        // The session started at 20:00 and its first file was logged an hour later. The card
        // writer set the file's time to 21:00 UTC on 01.05.19, which it reads as 2019. The copy
        // kept that time, and the recording took it.
        if (r->filename() == QStringLiteral("AB_001.raw")) {
            EXPECT_EQ(r->recordingTime(),
                      QDateTime(QDate(2019, 5, 1), QTime(21, 0), QTimeZone::utc()));
        }
    }
}

// Where each generation's recorder writes a timer session, and that every one imports.
TEST_F(CardImportTest, EachLogGenerationIsReadFromWhereItsRecorderWrote)
{
    struct Case {
        LogGeneration generation;
        bool timerInOwnFolder;
    };
    // Gen400 and Gen307 write a timer session into its own folder. Gen3 and Old do not, and Old
    // gets no timer session at all.
    for (const Case &c : {Case{LogGeneration::Gen400, true}, Case{LogGeneration::Gen307, true},
                          Case{LogGeneration::Gen3, false}, Case{LogGeneration::Old, false}}) {
        SCOPED_TRACE(int(c.generation));
        // Both folders are emptied so each generation starts from a new card and a new target.
        QDir(m_card).removeRecursively();
        QDir(m_target).removeRecursively();
        CardWriter card(m_card, c.generation);
        card.session(false, QStringLiteral("03.06.20"), QStringLiteral("21:00:00"),
                     QStringLiteral("AU"), {QStringLiteral("AU_001.raw")});
        const bool timer = c.generation != LogGeneration::Old;
        card.session(timer, QStringLiteral("04.06.20"), QStringLiteral("21:15:00"),
                     QStringLiteral("TM"), {QStringLiteral("TM_001.raw")});
        card.writeLog();
        // The folder name comes from the timer session's date and start time, 04.06.20 at 21:15
        // giving 20200604-2115.
        EXPECT_EQ(QFileInfo::exists(QDir(m_card).filePath(QStringLiteral("20200604-2115"))),
                  c.timerInOwnFolder);

        const LogAnalysis analysis = readCard();
        ASSERT_EQ(analysis.parsed.sessions.size(), 2);
        // No session lacks its files, so the reader found the timer recording wherever that
        // generation put it.
        EXPECT_EQ(analysis.sessionsWithoutFiles, 0);
        const CardImportOutcome outcome = startImport(analysis, options(analysis));
        EXPECT_TRUE(outcome.copy.errors.isEmpty());
        ASSERT_EQ(outcome.sessions.sessions.size(), 2);
        EXPECT_EQ(recordingNames(outcome.sessions.sessions.at(1)),
                  QStringList{QStringLiteral("TM_001.raw")});
        // Wherever the card kept it, the copy lands in the dated folder of the session's day.
        EXPECT_TRUE(QFileInfo::exists(QDir(m_target).filePath(QStringLiteral("200604/TM_001.raw"))));
    }
}

TEST_F(CardImportTest, LinksInPlaceRenamingMicrophoneTestsOnTheCard)
{
    CardWriter card(m_card, LogGeneration::Gen400);
    card.session(true, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("TI"), {QStringLiteral("TI_001.raw")}, QStringLiteral("TEST1.raw"));
    card.session(false, QStringLiteral("02.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("AU"), {QStringLiteral("AU_001.raw")});
    card.writeLog();
    const LogAnalysis analysis = readCard();
    CardCopyOptions o = options(analysis);
    // Linking in place uses the card as the sessions' home. The cleared target must then never be
    // created.
    o.noFileCopy = true;
    o.targetPath.clear();
    const CardImportOutcome outcome = startImport(analysis, o);

    EXPECT_FALSE(QFileInfo::exists(m_target));
    // Only the timer session has its own folder on the card. It gains a link to the log, and its
    // microphone test is renamed there. The automatic session's file and the card's log stay at
    // the root.
    EXPECT_EQ(tree(m_card),
              (QStringList{QStringLiteral("20190501-2000/LOGFILE.TXT ->"),
                           QStringLiteral("20190501-2000/MicTest-TEST1.raw"),
                           QStringLiteral("20190501-2000/TI_001.raw"),
                           QStringLiteral("AU_001.raw"), QStringLiteral("LOGFILE.TXT")}));
    EXPECT_EQ(QFileInfo(QDir(m_card).filePath(QStringLiteral("20190501-2000/LOGFILE.TXT")))
                  .symLinkTarget(),
              QDir(m_card).filePath(QStringLiteral("LOGFILE.TXT")));
    ASSERT_EQ(outcome.sessions.sessions.size(), 2);
    EXPECT_EQ(session(outcome.sessions.sessions.at(0))->filelocation(),
              QDir(m_card).filePath(QStringLiteral("20190501-2000")));
    // A session with no folder of its own on the card has the card itself as its location.
    EXPECT_EQ(session(outcome.sessions.sessions.at(1))->filelocation(), m_card);
    EXPECT_EQ(recordingNames(outcome.sessions.sessions.at(0)),
              QStringList{QStringLiteral("TI_001.raw")});
    // With the default flag item the session's flag is 7.
    EXPECT_EQ(session(outcome.sessions.sessions.at(1))->flagged(), 7);
}

// With dated folders off every session shares the target: the log copied for the first
// session is no error for the second, and a test first and last both go aside.
TEST_F(CardImportTest, SharedTargetFolderTakesEverySession)
{
    // Gen3 keeps every session at the card's root, and with subfolders off every file goes
    // straight into the target.
    CardWriter card(m_card, LogGeneration::Gen3);
    card.session(false, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("AB"), {QStringLiteral("AB_001.raw")});
    card.session(false, QStringLiteral("02.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("CD"), {QStringLiteral("CD_001.raw")});
    card.writeLog();
    LogAnalysis analysis = readCard();
    ASSERT_EQ(analysis.parsed.sessions.size(), 2);
    // A session whose first and last recordings are tests keeps only what lies between.
    const RecordingImportRecord ab = analysis.parsed.sessions[0].recordings.first();
    RecordingImportRecord firstTest = ab, lastTest = ab;
    firstTest.filename = QStringLiteral("T0.raw");
    firstTest.length = QStringLiteral("TESTSIGNAL_ON");
    lastTest.filename = QStringLiteral("T9.raw");
    lastTest.length = QStringLiteral("TESTSIGNAL");
    // The test files must exist on the card for the copy to find them.
    ASSERT_TRUE(writeFile(QDir(m_card).filePath(QStringLiteral("T0.raw")), "t"));
    ASSERT_TRUE(writeFile(QDir(m_card).filePath(QStringLiteral("T9.raw")), "t"));
    analysis.parsed.sessions[0].recordings = {firstTest, ab, lastTest};

    CardCopyOptions o = options(analysis);
    o.createSubfolders = false;
    const CardImportOutcome outcome = startImport(analysis, o);
    EXPECT_TRUE(outcome.copy.errors.isEmpty());
    EXPECT_TRUE(outcome.copy.leftOut.isEmpty());
    // One log serves both sessions without an error. Both tests are set aside with the MicTest-
    // prefix, and neither is left out.
    EXPECT_EQ(tree(m_target),
              (QStringList{QStringLiteral("AB_001.raw"), QStringLiteral("CD_001.raw"),
                           QStringLiteral("LOGFILE.TXT"), QStringLiteral("MicTest-T0.raw"),
                           QStringLiteral("MicTest-T9.raw")}));
    ASSERT_EQ(outcome.sessions.sessions.size(), 2);
    // Only the recording between the two tests belongs to the session.
    EXPECT_EQ(recordingNames(outcome.sessions.sessions.at(0)),
              QStringList{QStringLiteral("AB_001.raw")});
}

TEST_F(CardImportTest, BadCardsAndTargetsEndClearlyWithoutHalfSessions)
{
    // No log on the card: the reader names the file.
    QDir().mkpath(m_card);
    // Default options are enough, since the read fails before any time is interpreted.
    LogFileReader::Options readOptions;
    const QString log = QDir(m_card).filePath(QStringLiteral("LOGFILE.TXT"));
    const auto none = LogFileReader::analyse(log, readOptions);
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(none.errorMessage().contains(log)) << none.errorMessage().toStdString();

    // AB_002 is logged but never written, so the first session has a missing recording.
    CardWriter card(m_card, LogGeneration::Gen400);
    card.session(false, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("AB"), {QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")},
                 {}, {QStringLiteral("AB_002.raw")});
    card.session(false, QStringLiteral("02.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("CD"), {QStringLiteral("CD_001.raw"), QStringLiteral("CD_002.raw")});
    card.writeLog();
    const LogAnalysis analysis = readCard();
    ASSERT_EQ(analysis.parsed.sessions.size(), 2);

    {
        SCOPED_TRACE("a logged recording is missing");
        const CardImportOutcome outcome = startImport(analysis, options(analysis));
        // The missing file is the only error. Only its session is left out, named by date and
        // time, and the message says that files already copied stay.
        ASSERT_EQ(outcome.copy.errors.size(), 1);
        EXPECT_TRUE(outcome.copy.errors.first().message.contains(QStringLiteral("AB_002.raw")));
        EXPECT_EQ(outcome.copy.leftOutSessions(),
                  QStringList{QStringLiteral("01.05.19 20:00:00")});
        EXPECT_TRUE(outcome.copy.leftOutText().contains(QStringLiteral("01.05.19 20:00:00")));
        EXPECT_TRUE(outcome.copy.leftOutText().contains(QStringLiteral("already copied stay")));
        // The second session is made on its own.
        ASSERT_EQ(outcome.sessions.sessions.size(), 1);
        EXPECT_EQ(session(outcome.sessions.sessions.first())->filecode(), QStringLiteral("CD"));
        // What was copied of the session left out stays whole.
        EXPECT_EQ(fileBytes(QDir(m_target).filePath(QStringLiteral("190501/AB_001.raw"))),
                  CardWriter::recordingBytes(QStringLiteral("AB_001.raw")));
    }
    // Counts every session in the store, or returns -1 when the fetch fails, so that a failed
    // fetch can never look like an unchanged count.
    const auto sessionCount = [this] {
        auto all = m_context->fetchIds(FetchRequest(Session::EntityName));
        return all.ok() ? all->size() : -1;
    };
    // The count already includes the CD session made above.
    const qsizetype before = sessionCount();
    {
        SCOPED_TRACE("the target cannot be created (under a file)");
        const QString file = m_dir.filePath(QStringLiteral("plain-file"));
        ASSERT_TRUE(writeFile(file, "x"));
        CardCopyOptions o = options(analysis);
        // A folder cannot be made under a plain file. The whole import stops with the
        // target-missing message, and no session is added to the store.
        o.targetPath = file + QStringLiteral("/import");
        const CardImportOutcome outcome = startImport(analysis, o);
        EXPECT_EQ(outcome.copy.stopTitle, CardCopy::TargetMissingTitle);
        EXPECT_EQ(outcome.copy.stopText, CardCopy::TargetMissingText);
        EXPECT_TRUE(outcome.sessions.sessions.isEmpty());
        EXPECT_EQ(sessionCount(), before);
    }
    {
        SCOPED_TRACE("a log already in the target from an earlier import");
        // Holds a log from an earlier import. With subfolders off, both sessions would write their
        // log over it.
        const QString shared = m_dir.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(writeFile(QDir(shared).filePath(QStringLiteral("LOGFILE.TXT")), "old"));
        CardCopyOptions o = options(analysis);
        o.targetPath = shared;
        o.createSubfolders = false;
        const CardImportOutcome outcome = startImport(analysis, o);
        // Both sessions are left out instead of overwriting the log, and the first error names it.
        // The old log keeps its bytes, and no session is made.
        EXPECT_EQ(outcome.copy.leftOut.size(), 2);
        EXPECT_TRUE(outcome.copy.errors.first().message.contains(QStringLiteral("LOGFILE.TXT")));
        EXPECT_TRUE(outcome.sessions.sessions.isEmpty());
        EXPECT_EQ(fileBytes(QDir(shared).filePath(QStringLiteral("LOGFILE.TXT"))), "old");
        EXPECT_EQ(sessionCount(), before);
    }
    {
        SCOPED_TRACE("the user stops the copy in the second session");
        QDir(m_target).removeRecursively();
        // The copy reads this flag. Raising it at the third progress report stops the run inside
        // the second session, so CD_002 is never written.
        std::atomic<bool> stop = false;
        CardCopy copy;
        const CardCopyResult result =
            copy.run(analysis.parsed.sessions, options(analysis), [&](int done, int) {
                if (done == 3)
                    stop = true;
            }, &stop);
        // The first session was copied whole before the stop (its missing file aside).
        EXPECT_EQ(result.stopTitle, CardCopy::CancelledTitle);
        EXPECT_EQ(result.leftOutSessions(), (QStringList{QStringLiteral("01.05.19 20:00:00"),
                                               QStringLiteral("02.05.19 20:00:00")}));
        // After a stop, no session is handed over for creation.
        EXPECT_TRUE(result.prepared.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QDir(m_target).filePath(QStringLiteral("190502/CD_002.raw"))));
    }
    {
        SCOPED_TRACE("the card is removed after the first file");
        QDir(m_target).removeRecursively();
        const QString gone = m_dir.filePath(QStringLiteral("card-gone"));
        // The card is moved away so the removal does not affect the card used elsewhere. The
        // missing AB_002 is supplied so the only trouble left is the removal.
        ASSERT_TRUE(QDir().rename(m_card, gone));
        ASSERT_TRUE(writeFile(QDir(gone).filePath(QStringLiteral("AB_002.raw")), "x"));
        CardCopyOptions o = options(analysis);
        o.sourcePath = gone;
        bool removed = false;
        CardCopy copy;
        const CardCopyResult result =
            copy.run(analysis.parsed.sessions, o, [&](int done, int) {
                // The whole card folder is deleted as soon as the first file is reported done.
                if (done == 1)
                    removed = QDir(gone).removeRecursively();
            });
        ASSERT_TRUE(removed);
        // The stop message names the card's path. The first session is left out with one error.
        EXPECT_EQ(result.stopTitle, CardCopy::CardRemovedTitle);
        EXPECT_TRUE(result.stopText.contains(gone));
        EXPECT_TRUE(result.prepared.isEmpty());
        EXPECT_EQ(result.leftOutSessions(), QStringList{QStringLiteral("01.05.19 20:00:00")});
        EXPECT_EQ(result.errors.size(), 1);
        // The first file is whole; nothing half-written is left.
        EXPECT_EQ(tree(m_target), (QStringList{QStringLiteral("190501/AB_001.raw"),
                                               QStringLiteral("190501/LOGFILE.TXT")}));
    }
}

// Cards damaged the ways cards get damaged, each read and imported as the sheet does: the
// sessions that can be imported are, the others are named with their problem, and nothing
// is written outside the target folder (nor, linking in place, outside the card).
TEST_F(CardImportTest, DamagedCardsImportWhatTheyCan)
{
    const QString d1 = QStringLiteral("01.05.19");
    const QString d2 = QStringLiteral("02.05.19");
    // 300 zero characters, which the log writer turns into zero bytes, as a card cut off mid-write
    // would hold.
    const QString zeros(300, QChar(0));
    // Everything happens in one folder, watched as a whole.
    const QString sandbox = m_dir.filePath(QStringLiteral("sandbox"));
    m_card = QDir(sandbox).filePath(QStringLiteral("media/card"));
    m_target = QDir(sandbox).filePath(QStringLiteral("target"));
    // Chooses whether a case runs when copying, when linking or both.
    enum Mode { Both, CopyOnly, LinkOnly };
    struct Case {
        const char *name;
        std::function<void(CardWriter &)> write;
        // Changes to what was read, as a log cannot make them (names leading out).
        std::function<void(LogAnalysis &)> change;
        // The expected session type is 0 for an intact session and 99 for a damaged one.
        Mode mode = Both;
        QStringList imported;   // "filecode type recordings" of each session made
        QStringList leftOut;    // "session: what the reason names"
        QStringList errors;     // what the error messages name, in order
    };
    const QList<Case> cases{
        {"ZeroStretchEndsTheFirstSession",
         [&](CardWriter &card) {
             card.session(false, d1, QStringLiteral("20:00:00"), QStringLiteral("AB"),
                          {QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")});
             // The first session's closing line is replaced by a recording line cut off by zeros.
             // The session keeps both recordings, is marked 99, and the next session is read as
             // usual.
             card.lines().last() = QStringLiteral("A\t01.05.19\t21:05:00\tAB_0") + zeros;
             card.session(false, d2, QStringLiteral("20:00:00"), QStringLiteral("CD"),
                          {QStringLiteral("CD_001.raw")});
         },
         {}, Both, {QStringLiteral("AB 99 2"), QStringLiteral("CD 0 1")}, {}, {}},
        {"DamagedTimerSessionInItsOwnFolder",
         [&](CardWriter &card) {
             card.session(true, d1, QStringLiteral("22:00:00"), QStringLiteral("TI"),
                          {QStringLiteral("TI_001.raw"), QStringLiteral("TI_002.raw")});
             // Puts the write error just before the timer session's closing line.
             card.lines().insert(card.lines().size() - 1, QStringLiteral("Write error"));
         },
         {}, Both, {QStringLiteral("TI 99 2")}, {}, {}},
        {"DamagedTimerSessionLinkedInItsOwnFolder",
         [&](CardWriter &card) {
             card.session(true, d1, QStringLiteral("22:00:00"), QStringLiteral("TI"),
                          {QStringLiteral("TI_001.raw")}, QStringLiteral("TEST1.raw"));
             // With a test, the session's last three lines are the closing line, the test marker
             // and the test recording. Inserting three from the end puts the error before the
             // closing line.
             card.lines().insert(card.lines().size() - 3, QStringLiteral("Write error"));
         },
         {}, LinkOnly, {QStringLiteral("TI 99 1")}, {}, {}},
        {"HeaderCutBeforeItsDate",
         [&](CardWriter &card) {
             card.session(false, d1, QStringLiteral("20:00:00"), QStringLiteral("AB"),
                          {QStringLiteral("AB_001.raw")});
             card.session(false, d2, QStringLiteral("20:00:00"), QStringLiteral("CD"),
                          {QStringLiteral("CD_001.raw")});
             card.lines()[3] = QStringLiteral("Auto on\t02.0") + zeros;
         },
         {}, CopyOnly, {QStringLiteral("AB 0 1")},
         {QStringLiteral("02.0: its start date \"02.0\" cannot be read")}, {}},
        {"NamesLeadingOutOfTheCard",
         [&](CardWriter &card) {
             card.session(false, d1, QStringLiteral("20:00:00"), QStringLiteral("AB"),
                          {QStringLiteral("AB_001.raw")});
         },
         [](LogAnalysis &analysis) {
             // Names the log cannot hold: one recording one level above the card and a microphone
             // test two levels above. Each must be refused with its own error while AB_001 still
             // imports.
             QList<RecordingImportRecord> &r = analysis.parsed.sessions[0].recordings;
             RecordingImportRecord escape = r.first();
             escape.filename = QStringLiteral("../bait.raw");
             RecordingImportRecord test = escape;
             test.filename = QStringLiteral("../../bait.raw");
             test.length = QStringLiteral("TESTSIGNAL_OFF");
             r.prepend(escape);
             r.append(test);
         },
         Both, {QStringLiteral("AB 0 1")}, {},
         {QStringLiteral("\"../bait.raw\" of the session 01.05.19 20:00:00 was refused"),
          QStringLiteral("\"../../bait.raw\"")}},
    };
    // Every file of the sandbox outside the target, and outside the card when linking.
    const auto outside = [&](bool link) {
        QStringList files = tree(sandbox);
        // Only the target's files are dropped, plus the card's files when linking, since linking
        // may change the card.
        files.removeIf([link](const QString &f) {
            return f.startsWith(QStringLiteral("target/"))
                   || (link && f.startsWith(QStringLiteral("media/card/")));
        });
        return files;
    };

    for (bool link : {false, true}) {
        for (const Case &c : cases) {
            // Each case runs once copied and once linked, unless its mode rules one out.
            if (c.mode == (link ? CopyOnly : LinkOnly))
                continue;
            SCOPED_TRACE(std::string(c.name) + (link ? " linked" : " copied"));
            // The card and target are rebuilt for each run. The sandbox is not, so the bait files
            // from earlier runs are still there.
            QDir(m_card).removeRecursively();
            QDir(m_target).removeRecursively();
            CardWriter card(m_card, LogGeneration::Gen400);
            c.write(card);
            card.writeLog();
            // Files where names leading out would reach: never read, renamed or replaced.
            const QStringList baits{QDir(sandbox).filePath(QStringLiteral("media/bait.raw")),
                                    QDir(sandbox).filePath(QStringLiteral("bait.raw"))};
            for (const QString &bait : baits)
                ASSERT_TRUE(writeFile(bait, "bait"));

            LogAnalysis analysis = readCard();
            // The change is made after reading, so it reaches the import without passing through
            // the log reader.
            if (c.change)
                c.change(analysis);
            CardCopyOptions o = options(analysis);
            o.noFileCopy = link;
            // Snapshots taken before the import, for comparing after it.
            const QStringList cardBefore = tree(m_card);
            const QStringList before = outside(link);
            const CardImportOutcome outcome = startImport(analysis, o);

            QStringList imported;
            for (const ObjectId &id : outcome.sessions.sessions) {
                Session *s = session(id);
                ASSERT_NE(s, nullptr);
                // -1 stands for a type or count the session does not have.
                imported << QStringLiteral("%1 %2 %3")
                                .arg(s->filecode())
                                .arg(s->sessionType().value_or(-1))
                                .arg(s->recordingsCount().value_or(-1));
            }
            EXPECT_EQ(imported, c.imported);
            EXPECT_FALSE(outcome.copy.stopped()) << outcome.copy.stopText.toStdString();
            QStringList leftOut;
            for (const LeftOutSession &l : outcome.copy.leftOut)
                leftOut << l.session + QStringLiteral(": ") + l.reason;
            // Only the count must match exactly. Each reason is compared by its expected start,
            // since the full text is longer.
            EXPECT_EQ(leftOut.size(), c.leftOut.size());
            // Nothing of a session left out before its copy began stays behind.
            if (!c.leftOut.isEmpty()) {
                // These sessions were refused before any of their files were copied, so the
                // message must not speak of copies staying.
                EXPECT_FALSE(outcome.copy.leftOutText().contains(QStringLiteral("already copied")));
            }
            for (qsizetype i = 0; i < std::min(leftOut.size(), c.leftOut.size()); ++i)
                EXPECT_TRUE(leftOut.at(i).startsWith(c.leftOut.at(i)))
                    << leftOut.at(i).toStdString();
            ASSERT_EQ(outcome.copy.errors.size(), c.errors.size());
            for (qsizetype i = 0; i < c.errors.size(); ++i)
                EXPECT_TRUE(outcome.copy.errors.at(i).message.contains(c.errors.at(i)))
                    << outcome.copy.errors.at(i).message.toStdString();
            // Every expected error here is a refused name, so the two counts must match.
            EXPECT_EQ(outcome.copy.refusedNames, int(c.errors.size()));

            for (const QString &bait : baits)
                EXPECT_EQ(fileBytes(bait), "bait");
            // Linking changes only the card (links, microphone tests set aside); copying
            // writes only into the target.
            EXPECT_EQ(outside(link), before);
            // The target exists only when copying.
            EXPECT_EQ(QFileInfo::exists(m_target), !link);
            if (!link) {
                // Copying leaves the card exactly as it was.
                EXPECT_EQ(tree(m_card), cardBefore);
            }
        }
    }
}

// A log read under another name than "LOGFILE.TXT" is the one copied, under that name;
// when it goes away during the copy the message names it.
TEST_F(CardImportTest, TheLogThatWasReadIsTheOneCopied)
{
    CardWriter card(m_card, LogGeneration::Gen400);
    card.session(false, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("AB"),
                 {QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")});
    card.session(true, QStringLiteral("02.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("TI"), {QStringLiteral("TI_001.raw")});
    // The log gets a name in mixed case. Finding it must then not depend on the exact upper-case
    // name.
    const QString log = card.writeLog(QStringLiteral("Logfile.txt"));
    const auto found = LogFileReader::logFileForChosenItem(m_card);
    ASSERT_TRUE(found.ok()) << found.errorMessage().toStdString();
    EXPECT_EQ(found.value(), log);
    // No options are given, so the default time zone applies.
    auto analysis = LogFileReader::analyse(found.value());
    ASSERT_TRUE(analysis.ok()) << analysis.errorMessage().toStdString();
    for (SessionImportRecord &s : analysis->parsed.sessions)
        s.importMe = true;
    CardCopyOptions o = options(analysis.value());
    // The log path found is handed to the copy, so the copy reads that file, not the default name.
    o.logFile = analysis->file.path;

    const CardImportOutcome outcome = startImport(analysis.value(), o);
    EXPECT_FALSE(outcome.copy.stopped()) << outcome.copy.stopText.toStdString();
    EXPECT_TRUE(outcome.copy.errors.isEmpty());
    EXPECT_EQ(outcome.sessions.sessions.size(), 2);
    // Each dated folder receives the log that was read, under the standard name and with its
    // bytes.
    EXPECT_EQ(fileBytes(QDir(m_target).filePath(QStringLiteral("190501/LOGFILE.TXT"))),
              fileBytes(log));
    EXPECT_EQ(fileBytes(QDir(m_target).filePath(QStringLiteral("190502/LOGFILE.TXT"))),
              fileBytes(log));

    // Linked in place, the session folder's link points at the log that was read.
    o.noFileCopy = true;
    // A second import, linked this time, adds two more sessions to the document.
    EXPECT_EQ(startImport(analysis.value(), o).sessions.sessions.size(), 2);
    // The timer session has its own folder on the card, so it is the one that gets the link.
    EXPECT_EQ(QFileInfo(QDir(m_card).filePath(QStringLiteral("20190502-2000/LOGFILE.TXT")))
                  .symLinkTarget(),
              log);

    // The log removed after the first file, its folder still there: the first session,
    // copied whole, is handed over; the message names the log.
    QDir(m_target).removeRecursively();
    o.noFileCopy = false;
    bool removed = false;
    CardCopy copy;
    const CardCopyResult result = copy.run(analysis->parsed.sessions, o, [&](int done, int) {
        // The log is deleted after the first progress report, while the card folder stays.
        if (done == 1)
            removed = QFile::remove(log);
    });
    ASSERT_TRUE(removed);
    EXPECT_EQ(result.stopTitle, CardCopy::LogMissingTitle);
    EXPECT_TRUE(result.stopText.contains(log)) << result.stopText.toStdString();
    ASSERT_EQ(result.prepared.size(), 1);
    EXPECT_EQ(result.prepared.first().filecode, QStringLiteral("AB"));
    // The stop leaves no session listed as left out; the remaining session is simply not reached.
    EXPECT_TRUE(result.leftOut.isEmpty());
}

} // namespace
} // namespace tessivar::test
