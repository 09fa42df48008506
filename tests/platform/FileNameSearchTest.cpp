// Finding folders by an exact name over a temporary tree: folder and file targets, links not
// followed, hidden folders not entered, unreadable places skipped, cancelling, and the roots
// a scope gives from a mount table.
#include "platform/FileNameSearch.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Each test builds its tree inside a fresh temporary folder, which is removed when the fixture is
// destroyed.
class FileNameSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // mkpath creates every missing parent folder, so callers can pass nested paths directly.
    void folder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void file(const QString &relative)
    {
        // The parent folder is created first; for a bare name QFileInfo::path() gives ".", which
        // resolves to the temporary root.
        folder(QFileInfo(relative).path());
        QFile f(path(relative));
        // Opening for writing creates an empty file, and the QFile destructor closes it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The first list is the set of places to search and the second the places to skip, as the
    // later tests show. Here the only search root is the temporary folder and nothing is skipped.
    FileNameSearch::Roots roots() const { return {{m_dir.path()}, {}}; }

    QTemporaryDir m_dir;
};

// A file hit is reported as the folder that holds it. The results are sorted by path, not in
// creation order, since b/2024 was created first yet comes last.
TEST_F(FileNameSearchTest, FileHitsBecomeTheirFoldersOnceAndSorted)
{
    file(QStringLiteral("b/2024/x.raw"));
    file(QStringLiteral("a/x.raw"));
    file(QStringLiteral("a/copy/x.raw"));
    folder(QStringLiteral("c/x.raw")); // a folder of that name is no file hit
    file(QStringLiteral("a/other.raw"));
    const auto hits = FileNameSearch::search(QStringLiteral("x.raw"),
                                             FileNameSearch::Target::File, roots());
    // a/other.raw and the folder c/x.raw add nothing, so only regular files with exactly the asked
    // name count as file hits.
    EXPECT_EQ(hits.folders, (QStringList{path(QStringLiteral("a")),
                                         path(QStringLiteral("a/copy")),
                                         path(QStringLiteral("b/2024"))}));
    EXPECT_FALSE(hits.cancelled);
}

// The match is on the whole name: "20240501-20001" starts with the asked name but is not a hit.
TEST_F(FileNameSearchTest, FolderTargetFindsFoldersOnlyAndNoPartialNames)
{
    folder(QStringLiteral("disk/20240501-2000"));
    folder(QStringLiteral("old/20240501-2000"));
    folder(QStringLiteral("old/20240501-20001"));
    file(QStringLiteral("notes/20240501-2000")); // a file of that name is no folder
    const auto hits = FileNameSearch::search(QStringLiteral("20240501-2000"),
                                             FileNameSearch::Target::Folder, roots());
    EXPECT_EQ(hits.folders, (QStringList{path(QStringLiteral("disk/20240501-2000")),
                                         path(QStringLiteral("old/20240501-2000"))}));
}

// Every x.raw here is reachable only through a link or inside a hidden folder, so the expected
// result is empty.
TEST_F(FileNameSearchTest, FollowsNoLinksAndSkipsHiddenFolders)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("deep"))));
    QFile target(outside.filePath(QStringLiteral("deep/x.raw")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    // A link to an outside folder whose deep/x.raw would be found if the link were followed.
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("link"))));
    // A link named x.raw that points to a real file: the link itself must not count as a file hit.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("deep/x.raw")),
                            path(QStringLiteral("x.raw"))));
    // A link to its own folder would loop forever if followed.
    ASSERT_TRUE(QFile::link(m_dir.path(), path(QStringLiteral("loop"))));
    // A folder whose name starts with a dot is not entered, even though the file inside has the
    // asked name.
    file(QStringLiteral(".cache/x.raw"));
    const auto hits = FileNameSearch::search(QStringLiteral("x.raw"),
                                             FileNameSearch::Target::File, roots());
    EXPECT_TRUE(hits.folders.isEmpty()) << qPrintable(hits.folders.join(u' '));
}

// The roots mix a missing path, the real tree and a regular file. The search goes on past the bad
// roots and still finds ok.
TEST_F(FileNameSearchTest, UnreadablePlacesAreSkippedAndNamed)
{
    file(QStringLiteral("ok/x.raw"));
    const QString missing = path(QStringLiteral("gone"));
    const QString notAFolder = path(QStringLiteral("ok/x.raw"));
    FileNameSearch::Roots r{{missing, m_dir.path(), notAFolder}, {}};
    const auto hits = FileNameSearch::search(QStringLiteral("x.raw"),
                                             FileNameSearch::Target::File, r);
    EXPECT_EQ(hits.folders, QStringList{path(QStringLiteral("ok"))});
    // Both the missing path and the file given as a root count as unreadable, which makes 2.
    EXPECT_EQ(hits.unreadableCount, 2);
    EXPECT_TRUE(hits.unreadable.contains(missing));
}

// The skip list stops the walk at share, although share lies inside the search root.
TEST_F(FileNameSearchTest, SkippedMountPointsAreNotEntered)
{
    file(QStringLiteral("share/x.raw"));
    file(QStringLiteral("mine/x.raw"));
    FileNameSearch::Roots r{{m_dir.path()}, {path(QStringLiteral("share"))}};
    const auto hits = FileNameSearch::search(QStringLiteral("x.raw"),
                                             FileNameSearch::Target::File, r);
    EXPECT_EQ(hits.folders, QStringList{path(QStringLiteral("mine"))});
}

// An empty name, a name with a slash and "/" alone are not searched for at all, so nothing is
// found.
TEST_F(FileNameSearchTest, EmptyOrPathLikeNamesFindNothing)
{
    file(QStringLiteral("a/x.raw"));
    for (const QString &name : {QString(), QStringLiteral("a/x.raw"), QStringLiteral("/")})
        EXPECT_TRUE(FileNameSearch::search(name, FileNameSearch::Target::File, roots())
                        .folders.isEmpty())
            << qPrintable(name);
}

// Unlike the static search(), the worker object runs in the background and reports through the
// finished signal.
TEST_F(FileNameSearchTest, WorkerAnswersAndCancels)
{
    file(QStringLiteral("a/x.raw"));
    FileNameSearch search;
    QSignalSpy finished(&search, &FileNameSearch::finished);
    search.start(QStringLiteral("x.raw"), FileNameSearch::Target::File, roots());
    ASSERT_TRUE(waitUntil([&finished] { return finished.size() == 1; }));
    // The signal's first argument carries the Hits as a QVariant.
    const auto hits = finished.at(0).at(0).value<FileNameSearch::Hits>();
    EXPECT_EQ(hits.folders, QStringList{path(QStringLiteral("a"))});

    // A second start drops the first one's answer; cancelling answers with the flag set.
    search.start(QStringLiteral("x.raw"), FileNameSearch::Target::File, roots());
    // Two starts followed by a cancel produce exactly one more finished signal, not one per start.
    search.start(QStringLiteral("x.raw"), FileNameSearch::Target::File, roots());
    search.cancel();
    ASSERT_TRUE(waitUntil([&finished] { return finished.size() == 2; }));
    // Extra events are processed so that any late answer from the replaced search would arrive and
    // show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 2);
    // Destroying a running search waits for it and answers nothing.
    {
        // Leaving the scope destroys the search while it may still be running; the test only needs
        // this to return without a crash or a hang.
        FileNameSearch dropped;
        dropped.start(QStringLiteral("x.raw"), FileNameSearch::Target::File, roots());
    }
}

TEST(FileNameSearchScopeTest, PreferenceAndMountTableGiveTheRoots)
{
    // Preference 0, 1 and 2 map to Local, Network and Both, and any other value, such as -1, maps
    // to Both.
    EXPECT_EQ(FileNameSearch::scopeFromPreference(0), FileNameSearch::Scope::Local);
    EXPECT_EQ(FileNameSearch::scopeFromPreference(1), FileNameSearch::Scope::Network);
    EXPECT_EQ(FileNameSearch::scopeFromPreference(2), FileNameSearch::Scope::Both);
    EXPECT_EQ(FileNameSearch::scopeFromPreference(-1), FileNameSearch::Scope::Both);

    QTemporaryDir dir;
    QFile table(dir.filePath(QStringLiteral("mounts")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The lines follow the /proc/mounts layout: device, mount point, type, options and two
    // numbers. In a mount point, \040 is the octal escape for a space.
    table.write("/dev/sda1 / ext4 rw 0 0\n"
                "proc /proc proc rw 0 0\n"
                "/dev/sda2 /boot ext4 rw 0 0\n"
                "/dev/sdb1 /media/field\\040disk vfat rw 0 0\n"
                "/dev/sdc1 /run/media/ann/CARD vfat rw 0 0\n"
                "/dev/sdd1 /home ext4 rw 0 0\n"
                "nas:/bats /mnt/nas nfs4 rw 0 0\n"
                "//srv/survey /mnt/smb cifs rw 0 0\n"
                "ann@host:/rec /home/ann/remote fuse.sshfs rw 0 0\n"
                "tmpfs /run/user/1000 tmpfs rw 0 0\n");
    table.close();
    const auto mounts = FileNameSearch::readMountTable(table.fileName());
    // All ten lines are read, including pseudo filesystems such as proc and tmpfs. Choosing among
    // them is left to rootsForScope.
    ASSERT_EQ(mounts.size(), 10);
    // The fourth entry shows the escape decoded: "\040" becomes a real space.
    EXPECT_EQ(mounts.at(3).mountPoint, QStringLiteral("/media/field disk"));

    const QString home = QStringLiteral("/home/ann");
    // The local roots are the home folder plus the removable mounts under /media and /run/media.
    // The root filesystem, /boot, /home, proc and tmpfs are not search roots.
    const auto local = FileNameSearch::rootsForScope(FileNameSearch::Scope::Local, mounts, home);
    EXPECT_EQ(local.search, (QStringList{home, QStringLiteral("/media/field disk"),
                                         QStringLiteral("/run/media/ann/CARD")}));
    // Network mounts go into the skip list, so a local walk of the home folder does not enter the
    // sshfs mount inside it.
    EXPECT_TRUE(local.skip.contains(QStringLiteral("/home/ann/remote")));
    EXPECT_TRUE(local.skip.contains(QStringLiteral("/mnt/nas")));

    const auto network =
        FileNameSearch::rootsForScope(FileNameSearch::Scope::Network, mounts, home);
    // The sshfs, nfs4 and cifs mounts come out in path order, not in the order they appear in the
    // table.
    EXPECT_EQ(network.search,
              (QStringList{QStringLiteral("/home/ann/remote"), QStringLiteral("/mnt/nas"),
                           QStringLiteral("/mnt/smb")}));

    // The five roots are the three local ones plus /mnt/nas and /mnt/smb.
    const auto both = FileNameSearch::rootsForScope(FileNameSearch::Scope::Both, mounts, home);
    // The share below the home folder is walked with it.
    EXPECT_EQ(both.search.size(), 5);
    // The sshfs mount lies below the home folder, so in this scope it is neither a root of its own
    // nor skipped.
    EXPECT_FALSE(both.search.contains(QStringLiteral("/home/ann/remote")));
    EXPECT_FALSE(both.skip.contains(QStringLiteral("/home/ann/remote")));
}

} // namespace
} // namespace tessivar::test
