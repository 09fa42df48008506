#include "model/BackupManager.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

using namespace tessivar;

namespace {

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
           && file.setFileTime(when, QFileDevice::FileModificationTime);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A minimal database holding one line of text, so that a copy shows which state it took.
void writeDatabase(const QString &path, const QString &state)
{
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::Create);
    ASSERT_TRUE(db.ok()) << db.errorMessage().toStdString();
    const Status written = (*db)->exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS state(line TEXT); DELETE FROM state; "
                       "INSERT INTO state VALUES('%1')").arg(state));
    ASSERT_TRUE(written.ok()) << written.errorMessage().toStdString();
}

QString stateOf(const QString &path)
{
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    if (!db.ok())
        return db.errorMessage();
    auto line = (*db)->prepare(QStringLiteral("SELECT line FROM state"));
    Status status;
    if (!line.ok() || !line->step(&status))
        return QStringLiteral("no state");
    return line->columnText(0);
}

// Every entry of a folder, hidden ones and subfolders included, with contents and times.
using Snapshot = QMap<QString, std::pair<QByteArray, QDateTime>>;

Snapshot snapshot(const QString &folder)
{
    Snapshot result;
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo &info : QDir(folder).entryInfoList(filters))
        result.insert(info.fileName(), {contents(info.filePath()), info.lastModified()});
    return result;
}

} // namespace

TEST(BackupNames, DatePrefixAndOwnership)
{
    EXPECT_EQ(BackupManager::backupFileName(QStringLiteral("Survey.tvr3sql"), QDate(2016, 5, 3)),
              QStringLiteral("20160503-Survey.tvr3sql"));

    struct Case {
        const char *backup;
        const char *database;
        bool belongs;
    };
    const Case cases[] = {
        {"20160503-Survey.tvr3sql", "Survey.tvr3sql", true},
        {"20160503-My-Survey.tvr3sql", "My-Survey.tvr3sql", true},
        {"20160503-My-Survey.tvr3sql", "Survey.tvr3sql", false},
        {"20160503-Surveys.tvr3sql", "Survey.tvr3sql", false},
        {"20160503-Other.tvr3sql", "Survey.tvr3sql", false},
        {"Survey.tvr3sql", "Survey.tvr3sql", false},  // no hyphen: no backup at all
        {"20160503Survey.tvr3sql", "Survey.tvr3sql", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupManager::belongsToDatabase(QString::fromUtf8(c.backup),
                                                   QString::fromUtf8(c.database)),
                  c.belongs)
            << c.backup << " of " << c.database;
}

TEST(BackupNames, WholeMonthsFollowTheCalendar)
{
    struct Case {
        QDateTime from;
        QDateTime to;
        int months;
    };
    const QTime noon(12, 0);
    const Case cases[] = {
        {{QDate(2015, 5, 3), noon}, {QDate(2016, 5, 3), noon}, 12},
        {{QDate(2015, 5, 3), QTime(12, 0, 1)}, {QDate(2016, 5, 3), noon}, 11},
        {{QDate(2016, 5, 3), noon}, {QDate(2015, 5, 3), noon}, 12},  // absolute value
        {{QDate(2016, 1, 31), noon}, {QDate(2016, 2, 29), noon}, 1},  // clamped month end
        {{QDate(2016, 1, 31), noon}, {QDate(2016, 2, 28), noon}, 0},
        {{QDate(2016, 5, 3), noon}, {QDate(2016, 5, 3), noon}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupManager::wholeMonthsBetween(c.from, c.to), c.months)
            << qPrintable(c.from.toString(Qt::ISODate)) << " to "
            << qPrintable(c.to.toString(Qt::ISODate));
}

// A database in a documents folder, an application folder that does not exist yet, a fixed
// clock, and a recycler that records what it was given and deletes it.
class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Documents")));
        databasePath = tmp.filePath(QStringLiteral("Documents/Survey.tvr3sql"));
        setDatabase("first state", now.addYears(-2));
    }

    void setDatabase(const char *state, const QDateTime &modified)
    {
        writeDatabase(databasePath, QString::fromUtf8(state));
        EXPECT_TRUE(setModified(databasePath, modified));
    }

    BackupManager manager()
    {
        return BackupManager(
            appFolder, [this] { return now; },
            [this](const QStringList &paths) -> Status {
                ++recycleCalls;
                recycled += paths;
                if (!recycleError.isEmpty())
                    return Error(recycleError);
                for (const QString &path : paths)
                    QFile::remove(path);
                return {};
            });
    }

    QString backups() const { return QDir(appFolder).filePath(QStringLiteral("Backups")); }
    QString inBackups(const QString &name) const { return QDir(backups()).filePath(name); }

    QString writeFile(const QString &path, const QByteArray &data, const QDateTime &modified)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        EXPECT_TRUE(setModified(path, modified));
        return path;
    }

    QString addBackup(const char *name, const QDateTime &modified)
    {
        return writeFile(inBackups(QString::fromUtf8(name)), "old copy", modified);
    }

    QTemporaryDir tmp;
    QString appFolder = tmp.filePath(QStringLiteral("Application Support/Tessivar3"));
    QDateTime now{QDate(2016, 5, 3), QTime(12, 0)};
    QString databasePath;
    int recycleCalls = 0;
    QStringList recycled;
    QString recycleError;
};

TEST_F(Backup, CopyIsDatedByTodayAndAgesFromNowWhileTheDatabaseStaysAsItWas)
{
    const QDateTime databaseTime = QFileInfo(databasePath).lastModified();
    const QByteArray databaseBytes = contents(databasePath);
    BackupManager m = manager();
    EXPECT_FALSE(m.lastBackupDate(databasePath).has_value());  // no folder yet

    Result<QString> made = m.storeBackup(databasePath);
    ASSERT_TRUE(made.ok()) << qPrintable(made.errorMessage());
    EXPECT_EQ(*made, inBackups(QStringLiteral("20160503-Survey.tvr3sql")));
    EXPECT_EQ(stateOf(*made), QStringLiteral("first state"));
    // The copy's own time, not the two-year-old database's.
    EXPECT_EQ(QFileInfo(*made).lastModified(), now);
    EXPECT_EQ(m.lastBackupDate(databasePath), now);
    // Nothing but the copy in the folder: no temporary file left behind.
    EXPECT_EQ(QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("20160503-Survey.tvr3sql")});

    EXPECT_EQ(contents(databasePath), databaseBytes);
    EXPECT_EQ(QFileInfo(databasePath).lastModified(), databaseTime);
}

TEST_F(Backup, SameDayCopyReplacesTheEarlierOne)
{
    BackupManager m = manager();
    ASSERT_TRUE(m.storeBackup(databasePath).ok());
    setDatabase("second state", now);
    now = now.addSecs(3600);
    Result<QString> again = m.storeBackup(databasePath);
    ASSERT_TRUE(again.ok()) << qPrintable(again.errorMessage());
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("20160503-Survey.tvr3sql")});
    EXPECT_EQ(stateOf(*again), QStringLiteral("second state"));
}

TEST_F(Backup, LastBackupDateTakesTheNewestCopyOfThisDatabaseOnly)
{
    addBackup("20160101-Survey.tvr3sql", QDateTime(QDate(2016, 1, 1), QTime(9, 0)));
    addBackup("20160201-Survey.tvr3sql", QDateTime(QDate(2016, 2, 1), QTime(9, 0)));
    addBackup("20160401-Other.tvr3sql", QDateTime(QDate(2016, 4, 1), QTime(9, 0)));
    addBackup("Survey.tvr3sql", QDateTime(QDate(2016, 4, 2), QTime(9, 0)));
    addBackup(".20160403-Survey.tvr3sql", QDateTime(QDate(2016, 4, 3), QTime(9, 0)));
    EXPECT_EQ(manager().lastBackupDate(databasePath),
              QDateTime(QDate(2016, 2, 1), QTime(9, 0)));
}

TEST_F(Backup, SecondOpeningOnTheSameDayDoesNothing)
{
    BackupManager m = manager();
    const BackupCheck first = m.evaluateBackupNeed(databasePath, 3, 12);
    ASSERT_FALSE(first.backupError) << qPrintable(first.backupError->message);
    ASSERT_FALSE(first.backupPath.isEmpty());
    const Snapshot afterFirst = snapshot(backups());

    setDatabase("changed later that day", now);
    now = now.addSecs(5 * 3600);
    const BackupCheck second = m.evaluateBackupNeed(databasePath, 3, 12);
    EXPECT_TRUE(second.backupPath.isEmpty());
    EXPECT_FALSE(second.backupError);
    EXPECT_EQ(snapshot(backups()), afterFirst);
}

TEST_F(Backup, CopyIsMadeOnlyWhenTheNewestIsOlderThanTheInterval)
{
    struct Case {
        const char *name;
        int interval;
        qint64 ageSeconds;  // negative: the newest copy lies in the future
        bool copies;
    };
    const Case cases[] = {
        {"3 days and 1 s old", 3, 3 * 86400 + 1, true},
        {"exactly 3 days old", 3, 3 * 86400, false},
        {"1 day old", 3, 86400, false},
        {"3 days and 1 s ahead of the clock", 3, -(3 * 86400 + 1), true},
        {"interval 0, 1 s old", 0, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(backups()).removeRecursively();
        const QString existing = addBackup("20000101-Survey.tvr3sql", now.addSecs(-c.ageSeconds));
        const BackupCheck check = manager().evaluateBackupNeed(databasePath, c.interval, 12);
        EXPECT_FALSE(check.backupError);
        EXPECT_EQ(!check.backupPath.isEmpty(), c.copies);
        EXPECT_EQ(QFileInfo::exists(inBackups(QStringLiteral("20160503-Survey.tvr3sql"))),
                  c.copies);
        EXPECT_TRUE(QFileInfo::exists(existing));
    }
}

TEST_F(Backup, FirstOpeningCopiesWhateverTheIntervalAndPrunesNothing)
{
    const QString ancient = addBackup("20100101-Other.tvr3sql", now.addYears(-6));
    const BackupCheck check = manager().evaluateBackupNeed(databasePath, 100000, 12);
    EXPECT_EQ(check.backupPath, inBackups(QStringLiteral("20160503-Survey.tvr3sql")));
    EXPECT_EQ(recycleCalls, 0);
    EXPECT_TRUE(QFileInfo::exists(ancient));
}

TEST_F(Backup, WithoutAnIntervalNoCopyIsMadeButOldCopiesStillGo)
{
    const QString ancient = addBackup("20100101-Other.tvr3sql", now.addYears(-6));
    const BackupCheck check = manager().evaluateBackupNeed(databasePath, std::nullopt, 12);
    EXPECT_TRUE(check.backupPath.isEmpty());
    EXPECT_EQ(recycled, QStringList{ancient});
    EXPECT_FALSE(QFileInfo::exists(inBackups(QStringLiteral("20160503-Survey.tvr3sql"))));
}

TEST_F(Backup, NeverSavedDocumentDoesNothing)
{
    const BackupCheck check = manager().evaluateBackupNeed(QString(), 3, 12);
    EXPECT_TRUE(check.backupPath.isEmpty());
    EXPECT_FALSE(check.backupError);
    EXPECT_FALSE(QFileInfo::exists(backups()));
}

TEST_F(Backup, PruningTakesCopiesOfEveryDatabaseOlderThanTheMonthsInOneGo)
{
    struct Case {
        const char *name;
        QDateTime modified;
        bool goes;
    };
    const QTime noon(12, 0);
    const Case cases[] = {
        {"20150503-Survey.tvr3sql", {QDate(2015, 5, 3), noon}, false},  // 12 months
        {"20150404-Other.tvr3sql", {QDate(2015, 4, 4), noon}, false},   // 12 months 29 days
        {"20150403-Third.tvr3sql", {QDate(2015, 4, 3), QTime(12, 0, 1)}, false},
        {"20150403-Other.tvr3sql", {QDate(2015, 4, 3), noon}, true},  // 13 months
        {"20140101-Survey.tvr3sql", {QDate(2014, 1, 1), noon}, true},
        {"stray notes", {QDate(2014, 1, 1), noon}, true},
        {"20170603-Survey.tvr3sql", {QDate(2017, 6, 3), noon}, true},  // 13 months ahead
    };
    QStringList expected;
    for (const Case &c : cases) {
        const QString path = addBackup(c.name, c.modified);
        if (c.goes)
            expected.append(path);
    }
    const QString hidden = addBackup(".hidden", now.addYears(-5));

    Result<QStringList> pruned = manager().pruneBackups(12);
    ASSERT_TRUE(pruned.ok()) << qPrintable(pruned.errorMessage());
    EXPECT_EQ(recycleCalls, 1);
    QStringList got = *pruned;
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(inBackups(QString::fromUtf8(c.name))), !c.goes) << c.name;
    EXPECT_TRUE(QFileInfo::exists(hidden));
}

TEST_F(Backup, DatabaseUnchangedForYearsKeepsItsFreshCopies)
{
    // The database was last written two years ago (fixture); its copies must not inherit
    // that age, or pruning would take each one as soon as it is made.
    BackupManager m = manager();
    const BackupCheck first = m.evaluateBackupNeed(databasePath, 3, 12);
    ASSERT_FALSE(first.backupPath.isEmpty());

    now = now.addDays(4);
    const BackupCheck second = m.evaluateBackupNeed(databasePath, 3, 12);
    ASSERT_FALSE(second.backupPath.isEmpty());
    EXPECT_FALSE(second.pruneError);
    EXPECT_TRUE(second.trashedPaths.isEmpty());
    EXPECT_TRUE(recycled.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(first.backupPath));
    EXPECT_TRUE(QFileInfo::exists(second.backupPath));
    EXPECT_EQ(m.lastBackupDate(databasePath), now);
}

TEST_F(Backup, DatabaseOpenedFromTheBackupFolderIsNeverPruned)
{
    const QString opened = addBackup("20140101-Survey.tvr3sql", now.addYears(-2));
    const BackupCheck check = manager().evaluateBackupNeed(opened, std::nullopt, 12);
    EXPECT_FALSE(check.pruneError);
    EXPECT_TRUE(recycled.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(opened));
}

TEST_F(Backup, FailedPruningIsNotCriticalAndKeepsTheNewCopy)
{
    addBackup("20160101-Survey.tvr3sql", now.addDays(-10));
    const QString ancient = addBackup("20100101-Survey.tvr3sql", now.addYears(-6));
    recycleError = QStringLiteral("trash unavailable");
    const BackupCheck check = manager().evaluateBackupNeed(databasePath, 3, 12);
    EXPECT_FALSE(check.backupPath.isEmpty());
    ASSERT_TRUE(check.pruneError);
    EXPECT_EQ(check.pruneError->code, 100);
    EXPECT_TRUE(check.pruneError->message.startsWith(
        QStringLiteral("Failed to delete backup files. This is not critical.")));
    EXPECT_TRUE(QFileInfo::exists(ancient));
}

TEST_F(Backup, FailuresNameTheFileAndLeaveEverythingAsItWas)
{
    const QString today = QStringLiteral("20160503-Survey.tvr3sql");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString source;
        QString named;  // the path the error must name
    };
    const QString missing = tmp.filePath(QStringLiteral("Documents/Gone.tvr3sql"));
    const Case cases[] = {
        // An earlier copy of today must survive a copy that cannot even start.
        {"missing database", [&] { addBackup("20160503-Gone.tvr3sql", now.addDays(-1)); },
         missing, missing},
        {"today's name taken by a folder",
         [&] { QDir(backups()).mkpath(today); }, databasePath, inBackups(today)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(backups()).removeRecursively();
        addBackup("20160503-Survey.tvr3sql.keep", now.addDays(-1));
        addBackup("20160101-Survey.tvr3sql", now.addDays(-100));
        c.arrange();
        const Snapshot before = snapshot(backups());
        const Snapshot documents = snapshot(tmp.filePath(QStringLiteral("Documents")));

        const BackupCheck check = manager().evaluateBackupNeed(c.source, 0, 12);
        ASSERT_TRUE(check.backupError);
        EXPECT_TRUE(check.backupError->message.contains(c.named))
            << qPrintable(check.backupError->message);
        EXPECT_TRUE(check.backupPath.isEmpty());
        EXPECT_EQ(snapshot(backups()), before);
        EXPECT_EQ(snapshot(tmp.filePath(QStringLiteral("Documents"))), documents);
    }
}

TEST_F(Backup, BackupFolderThatCannotBeCreatedIsReported)
{
    writeFile(backups(), "a file where the folder belongs", now);
    Result<QString> made = manager().storeBackup(databasePath);
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.errorMessage().contains(backups())) << qPrintable(made.errorMessage());
    EXPECT_EQ(contents(backups()), QByteArray("a file where the folder belongs"));
}

TEST_F(Backup, UnwritableFolderKeepsTodaysEarlierCopy)
{
    BackupManager m = manager();
    ASSERT_TRUE(m.storeBackup(databasePath).ok());
    QFile::setPermissions(backups(), QFile::ReadOwner | QFile::ExeOwner);
    struct Restore {
        QString path;
        ~Restore() { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner
                                                     | QFile::ExeOwner); }
    } restore{backups()};
    {
        QFile probe(inBackups(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            GTEST_SKIP() << "permissions are not enforced for this user";
        }
    }
    const Snapshot before = snapshot(backups());
    setDatabase("second state", now);
    Result<QString> again = m.storeBackup(databasePath);
    ASSERT_FALSE(again.ok());
    const QString target = inBackups(QStringLiteral("20160503-Survey.tvr3sql"));
    EXPECT_TRUE(again.errorMessage().contains(target)) << qPrintable(again.errorMessage());
    EXPECT_EQ(snapshot(backups()), before);
}

// Old copies that the trash refuses stay where they are, whole, and the pruning reports the
// failure as not critical; a copy the trash took is not named.
TEST_F(Backup, TrashThatRefusesKeepsTheBackups)
{
    const QString refused = addBackup("20100101-Survey.tvr3sql", now.addYears(-6));
    const QString taken = addBackup("20100101-Other.tvr3sql", now.addYears(-6));
    const QString gone = inBackups(QStringLiteral("20100102-Other.tvr3sql"));  // never there
    const auto trash = [&](const QString &path) {
        return path == taken && QFile::remove(path);
    };
    const Status status = BackupManager::moveToTrash({refused, taken, gone}, trash);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.errorMessage().contains(refused)) << qPrintable(status.errorMessage());
    EXPECT_FALSE(status.errorMessage().contains(taken));
    EXPECT_FALSE(status.errorMessage().contains(gone));
    EXPECT_EQ(contents(refused), QByteArray("old copy"));

    // Through the opening check, with a trash that takes nothing.
    BackupManager m(appFolder, [this] { return now; }, [](const QStringList &paths) {
        return BackupManager::moveToTrash(paths, [](const QString &) { return false; });
    });
    const BackupCheck check = m.evaluateBackupNeed(databasePath, 3, 12);
    EXPECT_FALSE(check.backupPath.isEmpty());
    ASSERT_TRUE(check.pruneError);
    EXPECT_EQ(check.pruneError->code, BackupManager::PruneFailedCode);
    EXPECT_TRUE(check.pruneError->message.startsWith(
        QStringLiteral("Failed to delete backup files. This is not critical.")));
    EXPECT_TRUE(check.pruneError->message.contains(refused));
    EXPECT_EQ(contents(refused), QByteArray("old copy"));
}

// A background context saves in a loop while backups are made: every copy is one committed
// state, so it passes SQLite's integrity check and all its rows carry the same save.
TEST(BackupWhileSaving, EveryCopyIsOneCommittedState)
{
    // Shared memory where there is some: the test is about consistency, not the disk.
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/tessivar-backup-XXXXXX")
                          : QDir::temp().filePath(QStringLiteral("tessivar-backup-XXXXXX")));
    ASSERT_TRUE(dir.isValid());
    using T = AttributeType;
    Schema schema;
    schema.entities = {{QStringLiteral("Item"),
                        {{QStringLiteral("text"), T::String, false},
                         {QStringLiteral("serial"), T::Integer, false}},
                        {}}};
    auto store = Store::open(dir.filePath(QStringLiteral("Survey.tvr3sql")), schema);
    ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
    QList<ObjectId> items;
    {
        ObjectContext context(*store);
        QList<ManagedObject *> inserted;
        for (int i = 0; i < 40; ++i) {
            inserted.append(context.insertObject(QStringLiteral("Item")));
            inserted.last()->setValue(QStringLiteral("serial"), 0);
        }
        ASSERT_TRUE(context.save().ok());
        for (const ManagedObject *item : std::as_const(inserted))
            items.append(item->objectId());
    }

    // Each save rewrites every row (a few kilobytes each, so many pages) with its number;
    // the file keeps its size however long the writer runs.
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    Status writerStatus;
    std::unique_ptr<QThread> writer(QThread::create([&, store = *store] {
        ObjectContext background(store);
        for (int n = 1; !stop; ++n) {
            for (const ObjectId &id : std::as_const(items)) {
                auto item = background.existingObject(id);
                if (!item.ok()) {
                    writerStatus = item.error();
                    return;
                }
                (*item)->setValue(QStringLiteral("text"), QString(3000, QChar(u'a' + n % 26)));
                (*item)->setValue(QStringLiteral("serial"), n);
            }
            if (Status saved = background.save(); !saved.ok()) {
                writerStatus = saved;
                return;
            }
            saves = n;
        }
    }));
    struct Stop {
        std::atomic<bool> &flag;
        QThread &thread;
        ~Stop()
        {
            flag = true;
            thread.wait();
        }
    } stopWriter{stop, *writer};
    writer->start();

    const QDateTime now(QDate(2016, 5, 3), QTime(12, 0));
    BackupManager manager(dir.filePath(QStringLiteral("Tessivar3")), [&] { return now; });
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        Result<QString> made = manager.storeBackup((*store)->path());
        ASSERT_TRUE(made.ok()) << qPrintable(made.errorMessage());
        auto copy = SqlDatabase::open(*made, SqlDatabase::Mode::ReadOnly);
        ASSERT_TRUE(copy.ok()) << qPrintable(copy.errorMessage());
        auto check = (*copy)->prepare(QStringLiteral("PRAGMA integrity_check"));
        Status status;
        ASSERT_TRUE(check.ok() && check->step(&status)) << qPrintable(status.errorMessage());
        ASSERT_EQ(check->columnText(0).toStdString(), "ok");
        auto rows = (*copy)->prepare(
            QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"serial\") FROM \"Item\""));
        ASSERT_TRUE(rows.ok() && rows->step(&status)) << qPrintable(status.errorMessage());
        EXPECT_EQ(rows->columnInt(0), items.size());
        ASSERT_EQ(rows->columnInt(1), 1) << "rows of different saves in one copy";
    }
    stop = true;
    ASSERT_TRUE(writer->wait());
    EXPECT_TRUE(writerStatus.ok()) << qPrintable(writerStatus.errorMessage());
    // The copies raced real saves, or the test proves little.
    EXPECT_GT(saves.load(), 50);
}

// A database whose last save was cut short (a hot journal beside it) is not copied as it
// lies: only a writer may roll the journal back, so the backup is refused and both files stay
// exactly as they were.
TEST_F(Backup, InterruptedSaveIsNotCopiedAndStaysForTheStoreToRollBack)
{
    const QString interrupted = tmp.filePath(QStringLiteral("Documents/Cut.tvr3sql"));
    {
        // Copying the files while a large transaction has spilled into them gives the state a
        // crash would leave.
        auto db = SqlDatabase::open(databasePath, SqlDatabase::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec(QStringLiteral(
            "PRAGMA cache_size=2; BEGIN; WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM c WHERE i < 5000) INSERT INTO state SELECT hex(randomblob(100)) FROM c")).ok());
        ASSERT_TRUE(QFile::copy(databasePath, interrupted));
        ASSERT_TRUE(QFile::copy(databasePath + QStringLiteral("-journal"),
                                interrupted + QStringLiteral("-journal")));
        ASSERT_TRUE((*db)->exec(QStringLiteral("ROLLBACK")).ok());
    }
    const Snapshot documents = snapshot(tmp.filePath(QStringLiteral("Documents")));
    Result<QString> made = manager().storeBackup(interrupted);
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.errorMessage().contains(interrupted)) << qPrintable(made.errorMessage());
    EXPECT_TRUE(made.errorMessage().contains(QStringLiteral("interrupted")));
    EXPECT_EQ(snapshot(tmp.filePath(QStringLiteral("Documents"))), documents);
    EXPECT_TRUE(QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}
