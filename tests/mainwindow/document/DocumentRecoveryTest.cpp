#include "mainwindow/DocumentFixture.h"

#include "model/Session.h"
#include "model/Taxon.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessivar;
using namespace tessivar::test;

namespace {

QStringList taxonAbbreviations(const QString &path)
{
    QStringList names;
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    auto stmt = (*db)->prepare(QStringLiteral("SELECT abbrev FROM Taxon ORDER BY Z_PK"));
    Status status;
    while (stmt.ok() && stmt->step(&status))
        names << stmt->columnText(0);
    EXPECT_TRUE(status.ok());
    return names;
}

// Another process holding a database open: a child that takes the same lock a running
// Tessivar takes and keeps it until told to go.
class OtherProcess {
public:
    explicit OtherProcess(const QString &path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        const QByteArray file = QFile::encodeName(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(file.constData(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char go;
            (void)!::read(m_release[0], &go, 1);
            ::_exit(0);
        }
        char ok = '0';
        (void)!::read(ready[0], &ok, 1);
        m_holding = ok == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherProcess()
    {
        if (m_pid > 0) {
            (void)!::write(m_release[1], "x", 1);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};

} // namespace

// A save interrupted by a crash is rolled back before the file is checked, copied into the
// backups and opened: the database opens with its last saved state, and the day's copy is
// that state too, not the torn file.
TEST_F(DocumentFixture, InterruptedSaveIsRolledBackBeforeTheBackup)
{
    ASSERT_TRUE(create(QStringLiteral("Saved.tvr3sql")));
    const QString saved = docPath(QStringLiteral("Saved.tvr3sql"));
    const QStringList before = taxonAbbreviations(saved);
    ASSERT_GT(before.size(), 10);
    const QString crashed = docPath(QStringLiteral("Crashed.tvr3sql"));
    {
        auto db = SqlDatabase::open(saved, SqlDatabase::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec(QStringLiteral("PRAGMA cache_size = 2; BEGIN; UPDATE Taxon "
                                               "SET abbrev = 'torn', genus = "
                                               "hex(zeroblob(400))")).ok());
        ASSERT_TRUE(QFile::copy(saved, crashed));
        ASSERT_TRUE(QFile::copy(saved + u"-journal", crashed + u"-journal"));
        ASSERT_TRUE((*db)->exec(QStringLiteral("ROLLBACK")).ok());
    }
    auto document = open(QStringLiteral("Crashed.tvr3sql"));
    ASSERT_TRUE(document);
    EXPECT_FALSE(QFileInfo::exists(crashed + u"-journal"));
    EXPECT_EQ(taxonAbbreviations(crashed), before);
    ASSERT_TRUE(document->backupCheck());
    const QString copy = document->backupCheck()->backupPath;
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(taxonAbbreviations(copy), before);
}

// A database another running Tessivar has open is refused with a message that says so,
// before anything reads, copies or changes it.
TEST_F(DocumentFixture, DatabaseOpenInAnotherProcessIsRefused)
{
    ASSERT_TRUE(create(QStringLiteral("Shared.tvr3sql")));
    const QString path = docPath(QStringLiteral("Shared.tvr3sql"));
    const QByteArray bytes = fileBytes(path);
    const auto backupsBefore = folderSnapshot(backupFolder());
    {
        OtherProcess other(path);
        ASSERT_TRUE(other.holding());
        auto refused = EVDocument::open(path, settings());
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.errorMessage().contains(path)) << refused.errorMessage().toStdString();
        EXPECT_TRUE(refused.errorMessage().contains(QLatin1String("open in another Tessivar")))
            << refused.errorMessage().toStdString();
        EXPECT_EQ(fileBytes(path), bytes);
        EXPECT_EQ(folderSnapshot(backupFolder()), backupsBefore);
    }
    // Once it is closed there, it opens here.
    EXPECT_TRUE(open(QStringLiteral("Shared.tvr3sql")));
}

// File ▸ New onto a database another running Tessivar has open would rename a fresh file
// over it: the other program's later saves would fail and its records be gone. It is
// refused with a message that says so, before anything is built, and the held database
// keeps every byte.
TEST_F(DocumentFixture, NewDatabaseOverOneOpenInAnotherProcessIsRefused)
{
    {
        auto held = create(QStringLiteral("Held.tvr3sql"));
        ASSERT_TRUE(held);
        auto *session = Session::insert(*held->managedObjectContext());
        session->setFilecode(QStringLiteral("kept"));
        ASSERT_TRUE(held->save().ok());
    }
    const QString path = docPath(QStringLiteral("Held.tvr3sql"));
    const auto before = folderSnapshot(documentsFolder());
    {
        OtherProcess other(path);
        ASSERT_TRUE(other.holding());
        auto refused = EVDocument::createNew(path, settings());
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.errorMessage().contains(path)) << refused.errorMessage().toStdString();
        EXPECT_TRUE(refused.errorMessage().contains(QLatin1String("open in another Tessivar")))
            << refused.errorMessage().toStdString();
        EXPECT_EQ(folderSnapshot(documentsFolder()), before);

        // The same through the save panel of File ▸ New.
        ScriptedUserInterface ui;
        ui.queueSavePath(path);
        auto viaPanel = EVDocument::newDocument(ui, settings());
        ASSERT_FALSE(viaPanel.ok());
        EXPECT_NE(viaPanel.error().code, EVDocument::CancelledCode);
        EXPECT_TRUE(viaPanel.errorMessage().contains(QLatin1String("open in another Tessivar")))
            << viaPanel.errorMessage().toStdString();
        EXPECT_EQ(folderSnapshot(documentsFolder()), before);
    }
    auto reopened = open(QStringLiteral("Held.tvr3sql"));
    ASSERT_TRUE(reopened);
    auto sessions = reopened->managedObjectContext()->fetch(FetchRequest(Session::EntityName));
    ASSERT_TRUE(sessions.ok());
    ASSERT_EQ(sessions->size(), 1);
    EXPECT_EQ(static_cast<Session *>(sessions->first())->filecode(), QStringLiteral("kept"));
}
