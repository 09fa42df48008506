// The hand-off to the identification program: the table list and folder map, the waiting
// time, the folder watch and its timer on a hand-driven clock, and the program's failures.
#include "IdentificationFixture.h"
#include "sound/IdentificationController.h"
#include "sound/IdentificationHandOff.h"
#include "sound/IdentificationProgram.h"
#include "sound/EVFindCalls.h"
#include "sound/ResultImport.h"
#include "sound/ResultWatcher.h"
#include "support/SignalGenerator.h"

#include <QSignalSpy>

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
        ASSERT_TRUE(writeFile(tables.last(), "Call\tEFreq\n1\t45\n"));
    }
    IdentificationProgram program;
    QSignalSpy finished(&program, &IdentificationProgram::finished);
    ASSERT_TRUE(program.run(standIn(), tables));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    for (int i : {0, 399})
        EXPECT_TRUE(QFileInfo::exists(
            dir.filePath(QStringLiteral("%1%2.res").arg(longName).arg(i))));
}

// The whole road on a fixture document: find calls, write the tables, hand them to the
// stand-in program, see the result files arrive and the species land in the recordings.
class EndToEndTest : public IdentificationFixture {
protected:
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

    // Call finding as far as the hand-off needs it: the call count and a table of calls.
    void findCalls(int i)
    {
        auto calls = EVFindCalls().getMeasuresFromFile(soundPath(i));
        ASSERT_TRUE(calls) << calls.errorMessage().toStdString();
        m_recordings.at(i)->setCallCount(qint64(calls->size()));
        if (calls->empty())
            return;
        QByteArray table = "Call\tStart\tSFreq\tEFreq\tSize\n";
        for (const CallMeasures &c : *calls)
            table += QByteArray::number(c.call) + '\t' + QByteArray::number(c.start) + '\t'
                     + QByteArray::number(c.sFreq) + '\t' + QByteArray::number(c.eFreq) + '\t'
                     + QByteArray::number(c.size) + '\n';
        ASSERT_TRUE(writeFile(IdentificationHandOff::tablePath(folder(),
                                                               m_recordings.at(i)->filename()),
                              table));
    }
};

TEST_F(EndToEndTest, FoundCallsComeBackAsSpecies)
{
    writeRecording(0, 45.0, 5);
    writeRecording(1, 20.0, 4);
    writeRecording(2, 20.0, 0);
    for (int i = 0; i < 3; ++i)
        findCalls(i);
    ASSERT_GT(m_recordings.at(0)->callCount().value_or(0), 0);
    ASSERT_GT(m_recordings.at(1)->callCount().value_or(0), 0);
    ASSERT_EQ(m_recordings.at(2)->callCount().value_or(0), 0);
    ASSERT_TRUE(m_document->save().ok());

    FakeClock clock;
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document->managedObjectContext(), &imports,
                                        clock.factory());
    controller.setOptions({QStringLiteral(TESSIVAR_IDENTIFY_CALLS), true, false, 5});
    QSignalSpy messages(&controller, &IdentificationController::userMessage);
    QSignalSpy ran(controller.program(), &IdentificationProgram::finished);
    QSignalSpy imported(&imports, &ResultImportQueue::importFinished);

    controller.automaticHandOff(m_ids);
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 1);
    EXPECT_EQ(clock.nextDueIn(), 5000);  // two tables
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath("rec0.res")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath("rec1.res")));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath("rec2.res")));
    // The result files' changes pushed the timer out; let it run out.
    clock.advance(ResultWatcher::ChangeDelayMs + ResultWatcher::ImportDelayMs);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    EXPECT_EQ(imported.first().first().value<ResultImportReport>().imported, 2);
    EXPECT_TRUE(messages.isEmpty());

    const StoredRecording r0 = stored(0);
    const StoredRecording r1 = stored(1);
    EXPECT_EQ(r0.speciesCount, 2);
    EXPECT_TRUE(r0.speciesCache.startsWith("Ppip ")) << r0.speciesCache.toStdString();
    EXPECT_TRUE(r0.speciesCache.endsWith(", Mdau 1%")) << r0.speciesCache.toStdString();
    EXPECT_EQ(r0.genusCache, "Pipistrellus, Myotis");
    EXPECT_TRUE(r1.speciesCache.startsWith("Nyct ")) << r1.speciesCache.toStdString();
    EXPECT_EQ(stored(2).speciesCount, -1);  // no calls, no hand-off, untouched
    // The document's context, which the recordings table shows, has merged the import.
    EXPECT_TRUE(waitUntil([&] { return m_recordings.at(0)->speciesCount() == 2; }));
    EXPECT_EQ(m_recordings.at(1)->speciesCache(), r1.speciesCache);
}

TEST_F(EndToEndTest, ImportResultsCommandImportsTheSelection)
{
    ASSERT_TRUE(writeFile(QDir(folder()).filePath("rec1.res"), "x\tPpip\t0.9\tPpip\t0.95"));
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document->managedObjectContext(), &imports);
    QSignalSpy imported(&imports, &ResultImportQueue::importFinished);
    Session *session = m_recordings.at(1)->mySession();
    m_now = m_now.addDays(1);
    controller.importResults({session}, {m_recordings.at(1), m_recordings.at(0)});
    EXPECT_EQ(session->changedate(), m_now);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    EXPECT_EQ(imported.first().first().value<ResultImportReport>().recordings, 2);
    EXPECT_EQ(stored(1).speciesCache, "Ppip 95%");
}

// After the blocking run the tables go over sorted and nothing is watched; without
// "AutoImportResults" nothing happens at all.
TEST_F(EndToEndTest, AfterTheBlockingRunTheProgramGetsTheSortedTables)
{
    for (int i : {1, 0}) {
        writeRecording(i, 45.0, 3);
        findCalls(i);
    }
    const QStringList tables = {
        IdentificationHandOff::tablePath(folder(), QStringLiteral("rec1.raw")),
        IdentificationHandOff::tablePath(folder(), QStringLiteral("rec0.raw"))};
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document->managedObjectContext(), &imports);
    QSignalSpy ran(controller.program(), &IdentificationProgram::finished);
    controller.setOptions({QStringLiteral(TESSIVAR_IDENTIFY_CALLS), false, false, 5});
    controller.callFindingFinished({}, tables, true);
    EXPECT_FALSE(controller.program()->isRunning());
    controller.setOptions({QStringLiteral(TESSIVAR_IDENTIFY_CALLS), true, false, 5});
    // Two hand-offs while the program runs: the second waits for the first.
    controller.callFindingFinished({}, {tables.at(0)}, true);
    controller.callFindingFinished({}, {tables.at(1)}, true);
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath("rec0.res")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath("rec1.res")));
}

TEST_F(EndToEndTest, WithoutAProgramTheUserIsToldHowToChooseOne)
{
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController controller(m_document->managedObjectContext(), &imports);
    controller.setOptions({QString(), true, false, 5});
    QSignalSpy messages(&controller, &IdentificationController::userMessage);
    controller.automaticHandOff(m_ids);
    controller.identifySpecies(m_recordings);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.first().first().toString().contains("\"IdentificationProgram\""));
    EXPECT_EQ(controller.watcher()->activeWatchCount(), 0);
}

} // namespace
