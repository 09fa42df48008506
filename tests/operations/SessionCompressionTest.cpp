// Session folders archived beside themselves: the archive read back with the folder as
// its top entry and the files' sizes, the folder gone only then, an existing zip never
// touched, a cancel that keeps the folder, and the result's wording.
#include "operations/SessionCompression.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

namespace tessivar::test {
namespace {

using namespace SessionCompression;

class SessionCompressionTest : public ::testing::Test {
protected:
    // Bytes: 200000 in a.raw, 4 in "log\n", 6 in "1;2;3\n"; the empty folder adds none but must
    // still appear in the archive.
    QString makeFolder(const QString &name)
    {
        const QString folder = m_home.file(QStringLiteral("disk/") + name);
        write(folder + QStringLiteral("/a.raw"), QByteArray(200000, 'a'));
        write(folder + QStringLiteral("/LOGFILE.TXT"), "log\n");
        write(folder + QStringLiteral("/calls/a.csv"), "1;2;3\n");
        QDir().mkpath(folder + QStringLiteral("/empty"));
        return folder;
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        // Parent folders are made first, so nested paths like calls/a.csv can be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Entry names and sizes as the archive lists them.
    static QMap<QString, quint64> contents(const QString &zipPath)
    {
        QMap<QString, quint64> map;
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
        if (!archive)
            return map;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t stat;
            zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
            map.insert(QString::fromUtf8(stat.name), stat.size);
            // Each entry must be a folder (name ends in '/'), deflated, or empty.
            EXPECT_TRUE(stat.name[strlen(stat.name) - 1] == '/' || stat.comp_method == ZIP_CM_DEFLATE
                        || stat.size == 0);
        }
        // zip_discard closes the read-only archive without writing anything.
        zip_discard(archive);
        return map;
    }

    TempHome m_home;
};

TEST_F(SessionCompressionTest, TheFolderBecomesTheTopEntryOfItsZipAndGoes)
{
    const QString folder = makeFolder(QStringLiteral("Night 1"));
    const quint64 size = checkFolderSize(folder);
    EXPECT_EQ(size, 200000u + 4u + 6u);
    double last = 0;
    const auto archive = compressFolder(folder, nullptr, [&last](double p) { last = p; });
    ASSERT_TRUE(archive.ok()) << qPrintable(archive.errorMessage());
    // The archive lies beside the folder as its name plus ".zip".
    EXPECT_EQ(archive->zipPath, m_home.file(QStringLiteral("disk/Night 1.zip")));
    EXPECT_EQ(archive->folderBytes, size);
    EXPECT_EQ(archive->zipBytes, quint64(QFileInfo(archive->zipPath).size()));
    // 200000 repeated 'a' bytes deflate well, so the zip is smaller than the folder.
    EXPECT_LT(archive->zipBytes, size);
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The folder's own name, with a trailing slash, is the top entry; the empty subfolder is kept
    // as its own entry of size 0.
    const QMap<QString, quint64> expected = {
        {"Night 1/", 0},           {"Night 1/a.raw", 200000}, {"Night 1/LOGFILE.TXT", 4},
        {"Night 1/calls/", 0},     {"Night 1/calls/a.csv", 6}, {"Night 1/empty/", 0}};
    EXPECT_EQ(contents(archive->zipPath), expected);
    // Nothing else was left in the parent folder.
    EXPECT_EQ(QDir(m_home.file(QStringLiteral("disk"))).entryList(QDir::AllEntries |
                                                                  QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Night 1.zip")});
}

TEST_F(SessionCompressionTest, AnExistingZipACancelAndAMissingFolderKeepEverything)
{
    const QString folder = makeFolder(QStringLiteral("N2"));
    // An existing zip of that name makes the call fail with ZipExists before either the zip or the
    // folder is touched.
    write(zipPathFor(folder), "mine");
    auto refused = compressFolder(folder);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, int(Failure::ZipExists));
    QFile mine(zipPathFor(folder));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    const QString other = makeFolder(QStringLiteral("N3"));
    // Cancel is set before the call: it fails with Cancelled, the folder keeps its files, and
    // neither the zip nor any file with "partial" in its name is left.
    std::atomic_bool cancel{true};
    auto cancelled = compressFolder(other, &cancel);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().code, int(Failure::Cancelled));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/a.raw")).isFile());
    EXPECT_FALSE(QFileInfo::exists(zipPathFor(other)));
    EXPECT_EQ(QDir(m_home.file(QStringLiteral("disk")))
                  .entryList({QStringLiteral("*partial*")}, QDir::AllEntries),
              QStringList());

    EXPECT_FALSE(compressFolder(m_home.file(QStringLiteral("disk/gone"))).ok());
}

TEST_F(SessionCompressionTest, TheResultSaysWhatWasSavedOrThatNothingWas)
{
    Totals totals;
    EXPECT_EQ(resultText(totals), QStringLiteral("No session folder was compressed."));
    Archive a;
    a.folderBytes = 1000;
    a.zipBytes = 420;
    add(totals, QStringLiteral("S1"), a);
    // Only successes count in totals.compressed; 420 of 1000 bytes reads "42 %", S2 is named in
    // the ZipExists sentence, and S3's cancel adds no text.
    add(totals, QStringLiteral("S2"), Error(QStringLiteral("exists"), int(Failure::ZipExists)));
    add(totals, QStringLiteral("S3"), Error(QStringLiteral("cancelled"), int(Failure::Cancelled)));
    EXPECT_EQ(totals.compressed, 1);
    EXPECT_EQ(resultText(totals),
              QStringLiteral("Reduced used space to 42 %\nAn archive already existed, so these "
                             "sessions were left as they are: S2"));
}

} // namespace
} // namespace tessivar::test
