// The hand-off to the identification program: the table list and folder map, the waiting
// time, the folder watch and its timer on a hand-driven clock, and the program's failures.
#include "IdentificationFixture.h"
#include "sound/IdentificationController.h"
#include "sound/IdentificationHandOff.h"
#include "sound/IdentificationProgram.h"
#include "sound/CallFinderSettings.h"
#include "sound/RecordingCallAnalysis.h"
#include "sound/ResultImport.h"
#include "sound/ResultWatcher.h"
#include "support/SignalGenerator.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Timers that fire only when the test advances the clock.
class FakeClock {
public:
    struct Entry {
        qint64 due = -1;
        std::function<void()> fire;
    };
    class Timer : public WatchTimer {
    public:
        Timer(FakeClock *clock, std::shared_ptr<Entry> entry) : m_clock(clock), m_entry(entry) {}
        ~Timer() override { m_entry->due = -1; }
        void arm(qint64 msecs) override { m_entry->due = m_clock->now + msecs; }
        void cancel() override { m_entry->due = -1; }

    private:
        FakeClock *m_clock;
        std::shared_ptr<Entry> m_entry;
    };

    WatchTimerFactory factory()
    {
        return [this](std::function<void()> fire) {
            auto entry = std::make_shared<Entry>();
            entry->fire = std::move(fire);
            m_entries.push_back(entry);
            return std::make_unique<Timer>(this, entry);
        };
    }

    void advance(qint64 msecs)
    {
        const qint64 target = now + msecs;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto &e : m_entries)
                if (e->due >= 0 && e->due <= target && (!next || e->due < next->due))
                    next = e;
            if (!next)
                break;
            now = next->due;
            next->due = -1;
            next->fire();
            QCoreApplication::processEvents();
        }
        now = target;
    }

    // When the earliest armed timer fires, in ms from now; -1 when none is armed.
    qint64 nextDueIn() const
    {
        qint64 due = std::numeric_limits<qint64>::max();
        for (const auto &e : m_entries)
            if (e->due >= 0)
                due = qMin(due, e->due);
        return due == std::numeric_limits<qint64>::max() ? -1 : due - now;
    }

    qint64 now = 0;

private:
    std::vector<std::shared_ptr<Entry>> m_entries;
};

ObjectId idOf(qint64 pk)
{
    return ObjectId(QStringLiteral("Recording"), pk, QString());
}

TEST(HandOffPlan, TablesAndFolders)
{
    const QList<HandOffItem> items = {
        {idOf(1), "/b", "r1.raw", 0},
        {idOf(2), "/a", "r2.wav", 3},
        {idOf(3), "/b", "r3.raw", 1},
        {idOf(4), "/a", "r4.raw", 2},
    };
    const HandOffPlan plan = IdentificationHandOff::plan(items);
    EXPECT_EQ(plan.tables, (QStringList{"/a/r2.csv", "/b/r3.csv", "/a/r4.csv"}));
    EXPECT_EQ(plan.folders.value("/a"), (QList<ObjectId>{idOf(2), idOf(4)}));
    EXPECT_EQ(plan.folders.value("/b"), QList<ObjectId>{idOf(3)});
    EXPECT_EQ(IdentificationHandOff::sortedTables(plan.tables),
              (QStringList{"/a/r2.csv", "/a/r4.csv", "/b/r3.csv"}));
    // Without calls: the first folder is a key with nothing to watch, and no table.
    const HandOffPlan none = IdentificationHandOff::plan({{idOf(1), "/b", "r1.raw", 0}});
    EXPECT_TRUE(none.tables.isEmpty());
    EXPECT_EQ(none.folders.keys(), QStringList{"/b"});
    EXPECT_TRUE(none.folders.value("/b").isEmpty());
}

TEST(HandOffPlan, WaitingTime)
{
    const QString startupDisk = QStringLiteral("/Volumes/Macintosh HD/Bats/a.csv");
    const QString elsewhere = QStringLiteral("/home/survey/Bats/a.csv");
    EXPECT_DOUBLE_EQ(IdentificationHandOff::waitingTime(10, false, elsewhere), 25.0);
    EXPECT_DOUBLE_EQ(IdentificationHandOff::waitingTime(10, false, startupDisk), 10.0);
    EXPECT_DOUBLE_EQ(IdentificationHandOff::waitingTime(10, true, startupDisk), 25.0);
    EXPECT_DOUBLE_EQ(IdentificationHandOff::waitingTime(0, false, QString()), 0.0);
}

class ResultWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("a");
        QDir(m_dir.path()).mkpath("b");
    }
    QString a() const { return m_dir.filePath("a"); }
    QString b() const { return m_dir.filePath("b"); }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    ResultWatcher m_watcher{m_clock.factory()};
    QSignalSpy m_imports{&m_watcher, &ResultWatcher::importRequested};
};

TEST_F(ResultWatcherTest, TimerEndsTheWatchAfterTheWaitingTime)
{
    m_watcher.watch({{a(), {idOf(1), idOf(2)}}}, 25.0, false);
    EXPECT_EQ(m_watcher.activeWatchCount(), 1);
    EXPECT_EQ(m_clock.nextDueIn(), 25000);
    m_clock.advance(24999);
    EXPECT_EQ(m_imports.size(), 0);
    m_clock.advance(1);
    EXPECT_EQ(m_watcher.activeWatchCount(), 0);
    EXPECT_EQ(m_imports.size(), 0);  // the import follows half a second later
    m_clock.advance(ResultWatcher::ImportDelayMs);
    ASSERT_EQ(m_imports.size(), 1);
    EXPECT_EQ(m_imports.first().first().value<QList<ObjectId>>(),
              (QList<ObjectId>{idOf(1), idOf(2)}));
    m_clock.advance(600000);
    EXPECT_EQ(m_imports.size(), 1);  // once per folder
}

TEST_F(ResultWatcherTest, ChangesPushTheTimerAndEndTheWatchAfter4kMinus3)
{
    m_watcher.watch({{a(), {idOf(1), idOf(2)}}}, 5.0, false);  // k = 2: 5 changes
    for (int i = 0; i < 4; ++i) {
        m_clock.advance(1000);
        m_watcher.folderChanged(a());
        EXPECT_EQ(m_clock.nextDueIn(), ResultWatcher::ChangeDelayMs);
    }
    EXPECT_EQ(m_watcher.activeWatchCount(), 1);
    m_watcher.folderChanged(a());
    EXPECT_EQ(m_watcher.activeWatchCount(), 0);
    m_clock.advance(ResultWatcher::ImportDelayMs);
    EXPECT_EQ(m_imports.size(), 1);
    // One recording: the first change is enough.
    m_watcher.watch({{b(), {idOf(3)}}}, 2.5, false);
    m_watcher.folderChanged(b());
    m_clock.advance(ResultWatcher::ImportDelayMs);
    ASSERT_EQ(m_imports.size(), 2);
    EXPECT_EQ(m_imports.at(1).first().value<QList<ObjectId>>(), QList<ObjectId>{idOf(3)});
}

TEST_F(ResultWatcherTest, NetworkStorageIgnoresChanges)
{
    m_watcher.watch({{a(), {idOf(1)}}}, 25.0, true);
    for (int i = 0; i < 10; ++i)
        m_watcher.folderChanged(a());
    EXPECT_EQ(m_watcher.activeWatchCount(), 1);
    EXPECT_EQ(m_clock.nextDueIn(), 25000);
    m_clock.advance(25000 + ResultWatcher::ImportDelayMs);
    EXPECT_EQ(m_imports.size(), 1);
}

TEST_F(ResultWatcherTest, SeveralFoldersSeveralWatches)
{
    m_watcher.watch({{a(), {idOf(1)}}, {b(), {idOf(2), idOf(3)}}}, 7.5, false);
    EXPECT_EQ(m_watcher.activeWatchCount(), 2);
    m_watcher.folderChanged(a());
    m_clock.advance(ResultWatcher::ImportDelayMs);
    ASSERT_EQ(m_imports.size(), 1);
    EXPECT_EQ(m_imports.at(0).first().value<QList<ObjectId>>(), QList<ObjectId>{idOf(1)});
    EXPECT_EQ(m_watcher.activeWatchCount(), 1);
    m_clock.advance(7500);  // b's timer, armed from the same total waiting time
    ASSERT_EQ(m_imports.size(), 2);
    EXPECT_EQ(m_imports.at(1).first().value<QList<ObjectId>>(),
              (QList<ObjectId>{idOf(2), idOf(3)}));
    // A folder without recordings is not watched.
    m_watcher.watch({{a(), {}}}, 2.5, false);
    EXPECT_EQ(m_watcher.activeWatchCount(), 0);
    // A cancelled hand-off asks for nothing, and leaves the other hand-offs watching.
    const quint64 cancelled = m_watcher.watch({{a(), {idOf(4)}}, {b(), {idOf(5)}}}, 2.5, false);
    const quint64 kept = m_watcher.watch({{a(), {idOf(6)}}}, 2.5, false);
    EXPECT_NE(cancelled, kept);
    m_watcher.cancel(cancelled);
    EXPECT_EQ(m_watcher.activeWatchCount(), 1);
    m_clock.advance(2500 + ResultWatcher::ImportDelayMs);
    ASSERT_EQ(m_imports.size(), 3);
    EXPECT_EQ(m_imports.at(2).first().value<QList<ObjectId>>(), QList<ObjectId>{idOf(6)});
    EXPECT_EQ(m_imports.at(2).at(1).toULongLong(), kept);
}

TEST_F(ResultWatcherTest, RealFolderChangesAreSeen)
{
    ResultWatcher watcher;  // real timers and watch
    QSignalSpy imports(&watcher, &ResultWatcher::importRequested);
    watcher.watch({{a(), {idOf(1)}}}, 600.0, false);
    ASSERT_TRUE(writeFile(QDir(a()).filePath("r1.res"), "x"));
    EXPECT_TRUE(waitUntil([&] { return imports.size() == 1; }));
}

class IdentificationProgramTest : public testing::Test {
protected:
    void TearDown() override { qunsetenv("IDENTIFY_CALLS_MODE"); }
    QString standIn() const { return QStringLiteral(TESSIVAR_IDENTIFY_CALLS); }
};

TEST_F(IdentificationProgramTest, MissingFailingAndHangingProgramsAreReported)
{
    IdentificationProgram program;
    QSignalSpy failed(&program, &IdentificationProgram::failed);
    QSignalSpy finished(&program, &IdentificationProgram::finished);

    EXPECT_FALSE(program.run(QStringLiteral("/nonexistent/identify-calls"), {"/x/a.csv"}));
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
    EXPECT_TRUE(failed.at(0).first().toString().contains("/nonexistent/identify-calls"));

    EXPECT_TRUE(program.run(QStringLiteral("no-such-identification-program"), {"/x/a.csv"}));
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 2; }));
    EXPECT_TRUE(failed.at(1).first().toString().contains("could not be started"));

    qputenv("IDENTIFY_CALLS_MODE", "fail");
    EXPECT_TRUE(program.run(standIn(), {"/x/a.csv"}));
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 3; }));
    EXPECT_TRUE(failed.at(2).first().toString().contains("exit code 3"));
    EXPECT_TRUE(failed.at(2).first().toString().contains("no licence"));

    qputenv("IDENTIFY_CALLS_MODE", "hang");
    program.setTimeoutMs(300);
    EXPECT_TRUE(program.run(standIn(), {"/x/a.csv"}));
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 4; }));
    EXPECT_TRUE(failed.at(3).first().toString().contains("did not finish"));
    EXPECT_FALSE(program.isRunning());
    EXPECT_EQ(finished.size(), 0);

    EXPECT_FALSE(program.run(QString(), {"/x/a.csv"}));
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 5; }));
    EXPECT_EQ(failed.at(4).first().toString(), IdentificationProgram::notConfiguredMessage());
}

TEST_F(IdentificationProgramTest, LongListsGoThroughAListFile)
{
    QTemporaryDir dir;
    QStringList tables;
    const QString longName = QString(200, QLatin1Char('t'));
    for (int i = 0; i < 400; ++i) {
        tables << dir.filePath(QStringLiteral("%1%2.csv").arg(longName).arg(i));
        ASSERT_TRUE(writeFile(tables.last(), "Datei\tArt\tRuf\tDur\tSfreq\tEfreq\n"
                                             "a.raw\t\t1\t3.0\t75.0\t45.0\n"));
    }
    IdentificationProgram program;
    QSignalSpy finished(&program, &IdentificationProgram::finished);
    ASSERT_TRUE(program.run(standIn(), tables));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    for (int i : {0, 399})
        EXPECT_TRUE(QFileInfo::exists(
            dir.filePath(QStringLiteral("%1%2.res").arg(longName).arg(i))));
}

// The hand-off on a fixture document: call finding writes the tables, the stand-in program
// identifies them, and the results come back into the document when the program has ended.
class EndToEndTest : public IdentificationFixture {
protected:
    using Options = IdentificationController::Options;

    void TearDown() override
    {
        qunsetenv("IDENTIFY_CALLS_MODE");
        qunsetenv("IDENTIFY_CALLS_DELAY_MS");
    }

    // Calls of 3 ms every 80 ms sweeping down to `endKHz`; `calls` 0 leaves only noise.
    void writeRecording(int i, double endKHz, int calls)
    {
        SignalPlan plan;
        plan.durationMs = 600;
        plan.noiseLevel = 0.001;
        for (int k = 0; k < calls; ++k)
            plan.calls.push_back({50.0 + 80.0 * k, 3.0, endKHz + 30.0, endKHz, 0.5});
        ASSERT_TRUE(writeRaw(soundPath(i), toRawSamples(generateSignal(plan))).ok());
    }
    QString soundPath(int i) const
    {
        return QDir(folder()).filePath(QStringLiteral("rec%1.raw").arg(i));
    }

    // Call finding as a run does it: the call count stored, the call list and the table
    // written beside the recording; the document's context takes the change in.
    void findCalls(int i)
    {
        CallAnalysisSettings settings;
        settings.finder = CallFinderSettings::startupDefaults();
        const RecordingAnalysis analysis =
            RecordingCallAnalysis::analyze(m_document->store(), m_ids.at(i), settings);
        ASSERT_EQ(analysis.outcome, RecordingAnalysis::Outcome::Analysed)
            << analysis.problems.join(' ').toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return m_recordings.at(i)->callCount().value_or(-1) == analysis.callCount;
        }));
    }

    // rec0 with calls of a pipistrelle's end frequency, rec1 of a noctule's.
    void findCallsOfTwo()
    {
        writeRecording(0, 45.0, 3);
        writeRecording(1, 20.0, 3);
        findCalls(0);
        findCalls(1);
    }

    Options options(bool autoImport = true) const
    {
        return {QStringLiteral(TESSIVAR_IDENTIFY_CALLS), autoImport, false, 5};
    }

    FakeClock m_clock;

    // The controller on the fixture's document with the stand-in program and the test's
    // clock, and spies on the program's runs and the imports.
    struct Identification {
        explicit Identification(EndToEndTest &test)
            : imports(test.m_document->store(), test.m_document->workQueues()),
              controller(test.m_document.get(), &imports, test.m_clock.factory())
        {
            controller.setOptions(test.options());
        }
        ResultImportQueue imports;
        IdentificationController controller;
        QSignalSpy ran{controller.program(), &IdentificationProgram::finished};
        QSignalSpy imported{&imports, &ResultImportQueue::importFinished};
    };
};

TEST_F(EndToEndTest, ResultsAreImportedWhenTheProgramHasEnded)
{
    writeRecording(0, 45.0, 5);
    writeRecording(1, 20.0, 4);
    writeRecording(2, 20.0, 0);
    for (int i = 0; i < 3; ++i)
        findCalls(i);
    ASSERT_GT(m_recordings.at(0)->callCount().value_or(0), 0);
    ASSERT_GT(m_recordings.at(1)->callCount().value_or(0), 0);
    ASSERT_EQ(m_recordings.at(2)->callCount().value_or(0), 0);

    Identification identification(*this);
    IdentificationController &controller = identification.controller;
    QSignalSpy &ran = identification.ran;
    QSignalSpy &imported = identification.imported;
    QSignalSpy messages(&controller, &IdentificationController::userMessage);

    controller.automaticHandOff(m_ids);
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 1);  // started with the program
    EXPECT_EQ(m_clock.nextDueIn(), 5000);                    // two tables
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 1; }));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath("rec2.res")));
    // No timer had to run out: the program's end started the import.
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    const auto report = imported.first().first().value<ResultImportReport>();
    EXPECT_EQ(report.imported, 2);
    EXPECT_FALSE(report.hasRemarks()) << report.text().toStdString();
    EXPECT_TRUE(messages.isEmpty());

    const StoredRecording r0 = stored(0);
    const StoredRecording r1 = stored(1);
    EXPECT_EQ(r0.speciesCount, 2);
    EXPECT_TRUE(r0.speciesCache.startsWith("Ppip ")) << r0.speciesCache.toStdString();
    EXPECT_TRUE(r0.speciesCache.endsWith(", Mdau 1%")) << r0.speciesCache.toStdString();
    EXPECT_EQ(r0.genusCache, "Pipistrellus, Myotis");
    EXPECT_TRUE(r1.speciesCache.startsWith("Nnoc ")) << r1.speciesCache.toStdString();
    EXPECT_EQ(stored(2).speciesCount, -1);  // no calls, no hand-off, untouched
    // The document's context, which the recordings table shows, has merged the import.
    EXPECT_TRUE(waitUntil([&] { return m_recordings.at(0)->speciesCount() == 2; }));
    EXPECT_EQ(m_recordings.at(1)->speciesCache(), r1.speciesCache);
    // Nothing imports the same files again later.
    m_clock.advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(imported.size(), 1);
}

// A hand-off that finds the program busy waits with its watch; a timer running out while
// its program runs imports nothing early; each hand-off imports its own recordings once.
TEST_F(EndToEndTest, ASecondHandOffWaitsForTheBusyProgram)
{
    findCallsOfTwo();
    qputenv("IDENTIFY_CALLS_DELAY_MS", "400");
    Identification identification(*this);
    IdentificationController &controller = identification.controller;
    QSignalSpy &ran = identification.ran;
    QSignalSpy &imported = identification.imported;

    controller.automaticHandOff({m_ids.at(0)});
    controller.automaticHandOff({m_ids.at(1)});
    EXPECT_EQ(controller.waitingHandOffs(), 1);
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 1);  // the waiting one has none yet
    m_clock.advance(600000);  // the running hand-off's timer runs out: nothing imported
    QCoreApplication::processEvents();
    EXPECT_TRUE(imported.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }, 30000));
    EXPECT_FALSE(controller.isBusy());
    ASSERT_TRUE(waitUntil([&] {
        return m_recordings.at(0)->speciesCount() == 2 && m_recordings.at(1)->speciesCount() == 2;
    }));
    EXPECT_TRUE(m_recordings.at(1)->speciesCache().startsWith("Nnoc "));
    const auto total = [&] {
        ResultImportReport sum;
        for (const QList<QVariant> &signal : imported)
            sum.merge(signal.first().value<ResultImportReport>());
        return sum;
    };
    ASSERT_TRUE(waitUntil([&] { return total().recordings >= 2; }));
    m_clock.advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(total().recordings, 2);  // each recording once
    EXPECT_EQ(total().imported, 2);
}

// A program that returns before it has written: the watch takes over, and a result file
// that never comes is named in the report.
TEST_F(EndToEndTest, AnEarlyReturningProgramFallsBackToTheWatch)
{
    findCallsOfTwo();
    // The table of rec1 is gone, so no result file can come for it.
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath("rec1.csv")));
    qputenv("IDENTIFY_CALLS_MODE", "early");
    Identification identification(*this);
    IdentificationController &controller = identification.controller;
    QSignalSpy &ran = identification.ran;
    QSignalSpy &imported = identification.imported;

    controller.automaticHandOff(m_ids);
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 1);  // waiting for both
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(resultPath(0)); }));
    QTest::qWait(300);  // let the background writer finish
    m_clock.advance(ResultWatcher::ChangeDelayMs + ResultWatcher::ImportDelayMs);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    const auto report = imported.first().first().value<ResultImportReport>();
    EXPECT_EQ(report.imported, 1);
    EXPECT_EQ(report.neverCame, QStringList{"rec1.raw"});
    EXPECT_TRUE(report.hasRemarks());
    EXPECT_TRUE(report.text().contains("rec1.raw"));
    EXPECT_EQ(stored(0).speciesCount, 2);
}

TEST_F(EndToEndTest, ImportResultsCommandImportsTheSelection)
{
    ASSERT_TRUE(writeFile(QDir(folder()).filePath("rec1.res"), "x\tPpip\t0.9\tPpip\t0.95"));
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document.get(), &imports);
    QSignalSpy imported(&imports, &ResultImportQueue::importFinished);
    Session *session = m_recordings.at(1)->mySession();
    m_now = m_now.addDays(1);
    controller.importResults({session}, {m_recordings.at(1), m_recordings.at(0)});
    EXPECT_EQ(session->changedate(), m_now);
    // The document was saved before the import started.
    EXPECT_FALSE(m_document->isDocumentEdited());
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    EXPECT_EQ(imported.first().first().value<ResultImportReport>().recordings, 2);
    EXPECT_EQ(stored(1).speciesCache, "Ppip 95%");
}

// Identify Species and the blocking run hand the tables over and import nothing; when the
// program has ended the user learns how many tables went and how to take the results in.
TEST_F(EndToEndTest, HandOffsWithoutImportEndWithAMessage)
{
    for (int i : {1, 0}) {
        writeRecording(i, 45.0, 3);
        findCalls(i);
    }
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document.get(), &imports);
    QSignalSpy ran(controller.program(), &IdentificationProgram::finished);
    QSignalSpy handedOver(&controller, &IdentificationController::handedOver);
    QSignalSpy messages(&controller, &IdentificationController::userMessage);
    QSignalSpy imported(&imports, &ResultImportQueue::importFinished);
    controller.setOptions(options(false));
    controller.callFindingFinished({}, {"/x/a.csv"}, true);  // without "AutoImportResults"
    EXPECT_FALSE(controller.program()->isRunning());

    // A selection whose recordings have no calls is told so.
    controller.identifySpecies({m_recordings.at(2)});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), IdentificationController::noCallsMessage());

    controller.identifySpecies({m_recordings.at(1), m_recordings.at(2), m_recordings.at(0)});
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 0);
    controller.setOptions(options(true));
    const QStringList tables = {
        IdentificationHandOff::tablePath(folder(), QStringLiteral("rec1.raw")),
        IdentificationHandOff::tablePath(folder(), QStringLiteral("rec0.raw"))};
    controller.callFindingFinished({}, tables, true);  // waits for the first
    EXPECT_EQ(controller.waitingHandOffs(), 1);
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }));
    ASSERT_EQ(handedOver.size(), 2);
    EXPECT_EQ(handedOver.first().first().toString(),
              IdentificationController::handedOverMessage(2));
    EXPECT_TRUE(handedOver.first().first().toString().contains("Import Results"));
    EXPECT_TRUE(QFileInfo::exists(resultPath(0)));
    EXPECT_TRUE(QFileInfo::exists(resultPath(1)));
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(EndToEndTest, WithoutAProgramTheUserIsToldWhereToChooseOne)
{
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document.get(), &imports);
    controller.setOptions({QString(), true, false, 5});
    QSignalSpy messages(&controller, &IdentificationController::userMessage);
    controller.automaticHandOff(m_ids);
    controller.identifySpecies(m_recordings);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.first().first().toString().contains("Preferences"));
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 0);
}

} // namespace
