#include "model/BackupManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        databasePath = writeFile(tmp.filePath(QStringLiteral("Documents/Survey.tvr3sql")),
                                 "SQLite format 3 - first state", now.addYears(-2));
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
    BackupManager m = manager();
    EXPECT_FALSE(m.lastBackupDate(databasePath).has_value());  // no folder yet

    Result<QString> made = m.storeBackup(databasePath);
    ASSERT_TRUE(made.ok()) << qPrintable(made.errorMessage());
    EXPECT_EQ(*made, inBackups(QStringLiteral("20160503-Survey.tvr3sql")));
    EXPECT_EQ(contents(*made), QByteArray("SQLite format 3 - first state"));
    // The copy's own time, not the two-year-old database's.
    EXPECT_EQ(QFileInfo(*made).lastModified(), now);
    EXPECT_EQ(m.lastBackupDate(databasePath), now);
    // Nothing but the copy in the folder: no temporary file left behind.
    EXPECT_EQ(QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("20160503-Survey.tvr3sql")});

    EXPECT_EQ(contents(databasePath), QByteArray("SQLite format 3 - first state"));
    EXPECT_EQ(QFileInfo(databasePath).lastModified(), databaseTime);
}

TEST_F(Backup, SameDayCopyReplacesTheEarlierOne)
{
    BackupManager m = manager();
    ASSERT_TRUE(m.storeBackup(databasePath).ok());
    writeFile(databasePath, "second state", now);
    now = now.addSecs(3600);
    Result<QString> again = m.storeBackup(databasePath);
    ASSERT_TRUE(again.ok()) << qPrintable(again.errorMessage());
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("20160503-Survey.tvr3sql")});
    EXPECT_EQ(contents(*again), QByteArray("second state"));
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

    writeFile(databasePath, "changed later that day", now);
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
    writeFile(databasePath, "second state", now);
    Result<QString> again = m.storeBackup(databasePath);
    ASSERT_FALSE(again.ok());
    const QString target = inBackups(QStringLiteral("20160503-Survey.tvr3sql"));
    EXPECT_TRUE(again.errorMessage().contains(target)) << qPrintable(again.errorMessage());
    EXPECT_EQ(snapshot(backups()), before);
}
