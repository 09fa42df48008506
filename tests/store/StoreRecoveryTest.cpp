#include "TestSchema.h"

#include "store/SqlDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <map>
#include <random>

#include <unistd.h>

using namespace tessivar;
using namespace tessivar::test;

namespace {

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The second process: store_test_writer saving batches into `path`.
class Writer {
public:
    Writer(const QString &path, qint64 first, qint64 batches, int pauseMs = 0)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(STORE_TEST_WRITER),
                        {path, QString::number(first), QString::number(batches),
                         QString::number(pauseMs)});
    }
    ~Writer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line it printed; empty when it ended (or printed nothing for 20 s).
    QString nextLine()
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return takeRest();
            m_process.waitForReadyRead(20000);
            if (!m_process.canReadLine() && m_process.state() == QProcess::NotRunning)
                return takeRest();
        }
        return note(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    void kill()
    {
        m_process.kill();  // SIGKILL
        m_process.waitForFinished();
        while (!nextLine().isEmpty()) {
        }
    }
    bool finish()
    {
        while (!nextLine().isEmpty()) {
        }
        m_process.waitForFinished();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // The last batch it reported saved; -1 for none.
    qint64 lastSaved() const { return m_lastSaved; }

private:
    QString takeRest()
    {
        const QString rest = QString::fromUtf8(m_process.readAll()).trimmed();
        return rest.isEmpty() ? QString() : note(rest.split(QLatin1Char('\n')).constLast());
    }
    QString note(const QString &line)
    {
        if (line.startsWith(QLatin1String("saved ")))
            m_lastSaved = line.mid(6).toLongLong();
        return line;
    }
    QProcess m_process;
    qint64 m_lastSaved = -1;
};

// Batch number -> rows saved with it.
std::map<qint64, int> batchesIn(const QString &path)
{
    std::map<qint64, int> batches;
    auto store = Store::open(path, storeTestSchema(), Store::OpenMode::OpenExisting);
    EXPECT_TRUE(store.ok()) << store.errorMessage().toStdString();
    if (!store)
        return batches;
    ObjectContext context(*store);
    auto counts = context.fetchValues(FetchRequest(QStringLiteral("Parent")),
                                      {QStringLiteral("count")});
    EXPECT_TRUE(counts.ok()) << counts.errorMessage().toStdString();
    if (counts)
        for (const QVariantList &row : *counts)
            ++batches[row.value(0).toLongLong()];
    return batches;
}

// Copies `source` and its journal in the middle of a large save, as a crash leaves them.
void copyMidSave(const QString &source, const QString &target)
{
    auto db = SqlDatabase::open(source, SqlDatabase::Mode::ReadWrite);
    ASSERT_TRUE(db.ok());
    // A tiny cache makes SQLite write changed pages into the file before the commit.
    ASSERT_TRUE((*db)->exec(QStringLiteral("PRAGMA cache_size = 2")).ok());
    ASSERT_TRUE((*db)->exec(QStringLiteral("BEGIN")).ok());
    ASSERT_TRUE((*db)->exec(QStringLiteral(
        "UPDATE Parent SET blob = zeroblob(6000), name = 'interrupted'")).ok());
    ASSERT_TRUE(QFileInfo::exists(source + u"-journal"));
    QFile::remove(target);
    QFile::remove(target + u"-journal");
    ASSERT_TRUE(QFile::copy(source, target));
    ASSERT_TRUE(QFile::copy(source + u"-journal", target + u"-journal"));
    ASSERT_TRUE((*db)->exec(QStringLiteral("ROLLBACK")).ok());
}

void makeStore(const QString &path, int rows, int pageSize = 0)
{
    {
        auto store = Store::open(path, storeTestSchema());
        ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
        ObjectContext context(*store);
        for (int i = 0; i < rows; ++i) {
            ManagedObject *p = context.insertObject(QStringLiteral("Parent"));
            p->setValue(QStringLiteral("name"), QStringLiteral("row %1").arg(i));
            p->setValue(QStringLiteral("count"), i);
            p->setValue(QStringLiteral("blob"), QByteArray(2000, 'k'));
        }
        ASSERT_TRUE(context.save().ok());
    }
    if (pageSize > 0) {
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec(QStringLiteral("PRAGMA page_size = %1; VACUUM")
                                    .arg(pageSize)).ok());
    }
}

// The first damageFound message of `store`, delivered to this thread; empty after 20 s.
QString waitForDamage(Store &store, QString *message)
{
    QObject receiver;
    QObject::connect(&store, &Store::damageFound, &receiver,
                     [message](const QString &text) { *message = text; });
    if (message->isEmpty())
        *message = store.damage();
    (void)QTest::qWaitFor([message] { return !message->isEmpty(); }, 20000);
    return *message;
}

QStringList namesIn(const QString &path)
{
    auto store = Store::open(path, storeTestSchema(), Store::OpenMode::OpenExisting);
    EXPECT_TRUE(store.ok()) << store.errorMessage().toStdString();
    if (!store)
        return {};
    ObjectContext context(*store);
    auto names = context.fetchValues(FetchRequest(QStringLiteral("Parent")),
                                     {QStringLiteral("name")});
    QStringList out;
    if (names)
        for (const QVariantList &row : *names)
            out << row.value(0).toString();
    out.sort();
    return out;
}

} // namespace

// A writer killed at random moments while saving: every time the file reopens with every
// batch it reported saved, whole, and of the interrupted batch either all rows or none.
TEST(StoreRecovery, KilledWriterLeavesTheLastCommittedState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("killed.tvr3sql"));
    std::mt19937 random(20261212);
    qint64 next = 0;
    int interrupted = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        Writer writer(path, next, 0);
        ASSERT_EQ(writer.nextLine(), QStringLiteral("open"));
        for (int saves = int(random() % 3); saves > 0; --saves)
            ASSERT_TRUE(writer.nextLine().startsWith(QLatin1String("saved")));
        ::usleep(useconds_t(random() % 8000));
        writer.kill();

        const Status check = Store::checkFile(path, storeTestSchema());
        if (!check) {
            ASSERT_EQ(Store::fileProblem(check.error()), Store::FileProblem::Interrupted)
                << check.errorMessage().toStdString();
            ++interrupted;
        }
        const std::map<qint64, int> batches = batchesIn(path);
        ASSERT_TRUE(Store::checkFile(path, storeTestSchema()).ok());
        qint64 expected = 0;
        for (const auto &[batch, rows] : batches) {
            EXPECT_EQ(batch, expected++);
            EXPECT_EQ(rows, WriterRowsPerBatch) << "batch " << batch;
        }
        // Reported saves are there; at most the one being saved at the kill is too.
        EXPECT_GE(expected - 1, writer.lastSaved());
        EXPECT_LE(expected - 1, std::max(writer.lastSaved(), next - 1) + 1);
        next = expected;
    }
    std::printf("[          ] %d of 30 kills left a save to roll back, %lld batches saved\n",
                interrupted, static_cast<long long>(next));
}

// The journal of an interrupted save is told apart from damage: the read-only check says
// what it is without touching the file, opening rolls it back; a "-journal" file that is no
// journal of the file (notes, another database's) is set aside, never played back.
TEST(StoreRecovery, HotJournalsRollBackAndUnrelatedOnesAreSetAside)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tvr3sql"));
    makeStore(good, 40);
    const QStringList original = namesIn(good);
    ASSERT_EQ(original.size(), 40);

    const QString hot = dir.filePath(QStringLiteral("hot.tvr3sql"));
    copyMidSave(good, hot);
    const QByteArray before = fileDigest(hot);
    const Status check = Store::checkFile(hot, storeTestSchema());
    ASSERT_FALSE(check.ok());
    EXPECT_EQ(Store::fileProblem(check.error()), Store::FileProblem::Interrupted);
    EXPECT_TRUE(check.errorMessage().contains(hot)) << check.errorMessage().toStdString();
    EXPECT_EQ(fileDigest(hot), before);
    EXPECT_EQ(namesIn(hot), original);
    EXPECT_FALSE(QFileInfo::exists(hot + u"-journal"));
    EXPECT_TRUE(Store::checkFile(hot, storeTestSchema()).ok());

    // A journal of a database with another page size, and a file that is no journal.
    const QString other = dir.filePath(QStringLiteral("other.tvr3sql"));
    makeStore(other, 40, 8192);
    const QString otherCopy = dir.filePath(QStringLiteral("other-copy.tvr3sql"));
    copyMidSave(other, otherCopy);
    struct Case {
        const char *name;
        QByteArray journal;
    };
    QFile otherJournal(otherCopy + u"-journal");
    ASSERT_TRUE(otherJournal.open(QIODevice::ReadOnly));
    const std::vector<Case> cases = {
        {"notes", "these are my notes, not a journal\n"},
        {"another database's journal", otherJournal.readAll()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + u".tvr3sql");
        ASSERT_TRUE(QFile::copy(good, path));
        QFile journal(path + u"-journal");
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(c.journal);
        journal.close();
        const QByteArray digest = fileDigest(path);
        const Status stray = Store::checkFile(path, storeTestSchema());
        EXPECT_TRUE(stray.ok()) << stray.errorMessage().toStdString();
        EXPECT_EQ(fileDigest(path), digest);
        EXPECT_EQ(namesIn(path), original);
        EXPECT_EQ(fileDigest(path), digest);
        const QStringList aside = QDir(dir.path()).entryList(
            {QString::fromLatin1(c.name) + u".tvr3sql-journal.unrelated-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.journal);
    }
}

// Where the file cannot be changed (read-only media), an interrupted save cannot be rolled
// back: the refusal says so and what to do, and the file and its journal stay as they are.
TEST(StoreRecovery, InterruptedSaveOnReadOnlyMediaIsExplained)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tvr3sql"));
    makeStore(good, 40);
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    const QString hot = dir.filePath(QStringLiteral("media/hot.tvr3sql"));
    copyMidSave(good, hot);
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(hot, QFileDevice::ReadOwner);
    QFile::setPermissions(hot + u"-journal", QFileDevice::ReadOwner);
    QFile::setPermissions(dir.filePath(QStringLiteral("media")), readOnly);
    const QByteArray before = fileDigest(hot);
    auto refused = Store::open(hot, storeTestSchema());
    QFile::setPermissions(dir.filePath(QStringLiteral("media")),
                          readOnly | QFileDevice::WriteOwner);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(Store::fileProblem(refused.error()), Store::FileProblem::Interrupted);
    EXPECT_TRUE(refused.errorMessage().contains(QLatin1String("cannot be changed where it is")))
        << refused.errorMessage().toStdString();
    EXPECT_TRUE(refused.errorMessage().contains(hot + u"-journal"));
    EXPECT_EQ(fileDigest(hot), before);
    EXPECT_TRUE(QFileInfo::exists(hot + u"-journal"));
}

// A second process gets a clear refusal for as long as the first has the file open; the
// first goes on saving undisturbed and nothing is lost.
TEST(StoreRecovery, SecondProcessIsRefusedWhileTheFirstWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.tvr3sql"));
    makeStore(path, 0);
    constexpr int Batches = 60;
    Writer writer(path, 0, Batches, 2);
    ASSERT_EQ(writer.nextLine(), QStringLiteral("open"));
    ASSERT_TRUE(writer.nextLine().startsWith(QLatin1String("saved")));

    const std::vector<std::pair<const char *, std::function<Status()>>> attempts = {
        {"open",
         [&] {
             auto store = Store::open(path, storeTestSchema());
             return store ? Status() : Status(store.error());
         }},
        {"check", [&] { return Store::checkFile(path, storeTestSchema()); }},
        {"recover", [&] { return Store::recoverFile(path); }},
        {"rebuild indexes", [&] { return Store::rebuildIndexes(path); }},
    };
    for (const auto &[name, attempt] : attempts) {
        SCOPED_TRACE(name);
        const Status refused = attempt();
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(Store::fileProblem(refused.error()), Store::FileProblem::InUse);
        EXPECT_TRUE(refused.errorMessage().contains(path)) << refused.errorMessage().toStdString();
        EXPECT_TRUE(refused.errorMessage().contains(QLatin1String("open in another")));
    }
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.lastSaved(), Batches - 1);
    const std::map<qint64, int> batches = batchesIn(path);
    ASSERT_EQ(batches.size(), size_t(Batches));
    for (const auto &[batch, rows] : batches)
        EXPECT_EQ(rows, WriterRowsPerBatch);

    // Once it is closed there, this process may open it; its own second open shares the
    // file, and only another process is kept out.
    auto first = Store::open(path, storeTestSchema());
    ASSERT_TRUE(first.ok()) << first.errorMessage().toStdString();
    auto second = Store::open(path, storeTestSchema());
    EXPECT_TRUE(second.ok()) << second.errorMessage().toStdString();
    Writer late(path, Batches, 1);
    EXPECT_TRUE(late.nextLine().contains(QLatin1String("open in another")));
}

// A file too large to check before opening is checked once open: damage in it reaches the
// user through damageFound and every fetch fails with the damaged-file message, never an
// empty list.
TEST(StoreRecovery, LargeDamagedFileReportsDamage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.tvr3sql"));
    {
        auto store = Store::open(path, storeTestSchema());
        ASSERT_TRUE(store.ok());
        ObjectContext context(*store);
        for (int i = 0; i < 34; ++i) {
            ManagedObject *p = context.insertObject(QStringLiteral("Parent"));
            p->setValue(QStringLiteral("name"), QStringLiteral("large %1").arg(i));
            p->setValue(QStringLiteral("blob"), QByteArray(1024 * 1024, char('a' + i % 26)));
        }
        ASSERT_TRUE(context.save().ok());
    }
    ASSERT_GT(QFileInfo(path).size(), 32 * 1024 * 1024);
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
        auto stmt = (*db)->prepare(QStringLiteral(
            "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
            "WHERE name = 'Parent'"));
        Status status;
        ASSERT_TRUE(stmt.ok() && stmt->step(&status));
        root = stmt->columnInt(0);
        pageSize = stmt->columnInt(1);
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((root - 1) * pageSize);
        file.write(QByteArray(int(pageSize), '\xff'));
    }

    auto store = Store::open(path, storeTestSchema(), Store::OpenMode::OpenExisting);
    ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
    ObjectContext context(*store);
    auto rows = context.fetch(FetchRequest(QStringLiteral("Parent")));
    ASSERT_FALSE(rows.ok()) << "fetched " << rows->size() << " rows from a damaged table";
    EXPECT_TRUE(rows.errorMessage().contains(QLatin1String("is damaged")))
        << rows.errorMessage().toStdString();
    EXPECT_TRUE(rows.errorMessage().contains(path));
    EXPECT_TRUE(rows.errorMessage().contains(QLatin1String("backup")));
    // The check on the worker may have told it before the fetch did: either way once.
    QString reported;
    EXPECT_TRUE(waitForDamage(**store, &reported).contains(path)) << reported.toStdString();

    // Without any fetch, the check on the worker finds it.
    store->reset();
    auto reopened = Store::open(path, storeTestSchema(), Store::OpenMode::OpenExisting);
    ASSERT_TRUE(reopened.ok());
    QString found;
    waitForDamage(**reopened, &found);
    EXPECT_TRUE(found.contains(QLatin1String("is damaged"))) << found.toStdString();
}
