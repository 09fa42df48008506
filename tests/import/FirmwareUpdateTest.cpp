// The firmware list and download against a loopback server, and the card step on a disk
// image file: never the internet, never a real device.
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include "base/CocoaCryptoHashing.h"
#include "import/CardFormatter.h"
#include "import/FirmwareCard.h"
#include "import/FirmwareUpdate.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tessivar::test {
namespace {

// Builds an update list with one update element per url and md5 pair. Every entry gets generation
// 2 and the description "Firmware 2.7", so the tests vary only the url and the checksum.
QByteArray listXml(const QList<QPair<QString, QString>> &urlsAndMd5s)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<updates>\n";
    for (const auto &[url, md5] : urlsAndMd5s)
        xml += "  <update>\n    <evversion>2</evversion>\n    <desc>Firmware 2.7</desc>\n"
               "    <url>" + url.toUtf8() + "</url>\n    <md5>" + md5.toUtf8()
               + "</md5>\n  </update>\n";
    return xml + "</updates>\n";
}

// Returns an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison rather than an error.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FirmwareList, ReadsEntriesAndRefusesHostileOnes)
{
    // Three of the four entries are dropped without failing the whole list: one hides a slash
    // behind percent encoding, one is a local file url, and one names a folder.
    const auto good = FirmwareUpdate::parseList(
        listXml({{QStringLiteral("https://maker.example/fw/ev2_27.bin"), QStringLiteral("ab")},
                 {QStringLiteral("https://maker.example/fw/..%2Fx"), QStringLiteral("cd")},
                 {QStringLiteral("file:///etc/passwd"), QStringLiteral("ef")},
                 {QStringLiteral("https://maker.example/fw/"), QStringLiteral("01")}}));
    ASSERT_TRUE(good.ok()) << good.problem.text.toStdString();
    ASSERT_EQ(good.entries.size(), 1);  // the others name no plain file on the web
    EXPECT_EQ(good.entries[0].value(QStringLiteral("desc")), QStringLiteral("Firmware 2.7"));
    EXPECT_EQ(good.entries[0].generation(), 2);
    // The download name is the last path segment of the url, here ev2_27.bin.
    EXPECT_EQ(*good.entries[0].downloadName(), QStringLiteral("ev2_27.bin"));

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each of these lists must fail as a whole: a DOCTYPE with an external entity, a list cut
    // after 60 bytes, and one whose MaxListBytes spaces plus its own tags go past the limit.
    const QList<Case> bad = {
        {"doctype", "<?xml version=\"1.0\"?><!DOCTYPE u [<!ENTITY x SYSTEM \"file:///etc/"
                    "passwd\">]><updates><update><url>&x;</url></update></updates>"},
        {"truncated", listXml({{QStringLiteral("https://a.example/f.bin"), {}}}).left(60)},
        {"huge", "<updates>" + QByteArray(FirmwareUpdate::MaxListBytes, ' ') + "</updates>"},
    };
    for (const Case &c : bad) {
        const auto parsed = FirmwareUpdate::parseList(c.bytes);
        EXPECT_FALSE(parsed.ok()) << c.name;
        // All three failures share one title and an "Error " prefix in the text, and none leaves
        // partial entries behind.
        EXPECT_EQ(parsed.problem.title, QStringLiteral("Parsing Error!")) << c.name;
        EXPECT_TRUE(parsed.problem.text.startsWith(QStringLiteral("Error "))) << c.name;
        EXPECT_TRUE(parsed.entries.isEmpty()) << c.name;
    }
}

class FirmwareDownloadTest : public ::testing::Test {
protected:
    struct Outcome {
        QString path;
        ImportAlert problem;
    };
    // Runs one download to its end. The entry carries only the url and md5 fields, the file goes
    // into the temporary folder, and the event loop spins until finished fires. If it never fires,
    // the wait's expectation fails and an empty Outcome is returned, so the caller's checks fail
    // instead of throwing.
    Outcome download(const QUrl &url, const QString &md5)
    {
        FirmwareEntry entry;
        entry.fields = {{QStringLiteral("url"), url.toString()}, {QStringLiteral("md5"), md5}};
        FirmwareDownload download(&m_network);
        std::optional<Outcome> outcome;
        QObject::connect(&download, &FirmwareDownload::finished,
                         [&outcome](const QString &path, const ImportAlert &problem) {
                             outcome = Outcome{path, problem};
                         });
        download.start(entry, m_downloads.path());
        EXPECT_TRUE(waitUntil([&outcome] { return outcome.has_value(); }));
        return outcome.value_or(Outcome{});
    }
    QString downloaded(const QString &name) const { return m_downloads.filePath(name); }
    // Only the named files are left: no temporary file stays behind.
    QStringList leftFiles() const
    {
        // Hidden files are listed too, so a leftover dot-prefixed partial file would also be
        // counted.
        return QDir(m_downloads.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QNetworkAccessManager m_network;
    QTemporaryDir m_downloads;
    LoopbackHttpServer m_server;
    const QByteArray m_firmware = QByteArray("EVFW") + QByteArray(70000, '\x5a');
};

TEST_F(FirmwareDownloadTest, MatchingFileLandsUnderItsName)
{
    m_server.setRoute("/fw/ev2.bin", m_firmware);
    // An empty file of the same name exists beforehand, so the download has to replace a file
    // rather than create one.
    ASSERT_TRUE(QFile(downloaded(QStringLiteral("ev2.bin"))).open(QIODevice::WriteOnly));
    const Outcome outcome = download(m_server.url().resolved(QUrl(QStringLiteral("fw/ev2.bin"))),
                                     CocoaCryptoHashing::md5HexHash(m_firmware));
    EXPECT_TRUE(outcome.problem.title.isEmpty()) << outcome.problem.text.toStdString();
    EXPECT_EQ(outcome.path, downloaded(QStringLiteral("ev2.bin")));
    EXPECT_EQ(fileBytes(outcome.path), m_firmware);  // the older file was replaced
    EXPECT_EQ(leftFiles(), QStringList{QStringLiteral("ev2.bin")});
}

// Whatever goes wrong, the file of that name from before stays as it was.
TEST_F(FirmwareDownloadTest, DamagedDownloadsAreDroppedAndTheOlderFileStays)
{
    // One checksum serves all three cases: the correct one for the undamaged firmware.
    const QString md5 = CocoaCryptoHashing::md5HexHash(m_firmware);
    m_server.setRoute("/fw/right.bin", m_firmware);
    // wrong.bin has the firmware's length but byte 10 replaced by '!', so only the checksum can
    // tell it apart.
    m_server.setRoute("/fw/wrong.bin", QByteArray(m_firmware).replace(10, 1, "!"));
    // This case is expected to fail even though its md5 matches the 1000 bytes served, so a
    // checksum check alone would not catch it. The route is also given the full firmware size.
    m_server.setRoute("/fw/cut.bin", m_firmware.left(1000), m_firmware.size());
    struct Case {
        const char *name;
        QString file;
        QString md5;
    };
    // The upper-case case serves the right bytes. It is expected to be refused only because its
    // checksum text differs in case from what md5HexHash returns.
    const QList<Case> cases = {
        {"upper-case md5", QStringLiteral("right.bin"), md5.toUpper()},
        {"wrong bytes", QStringLiteral("wrong.bin"), md5},
        {"truncated", QStringLiteral("cut.bin"), CocoaCryptoHashing::md5HexHash(m_firmware.left(1000))},
    };
    for (const Case &c : cases) {
        // Before each case, a file of the target name is written with known content. That content
        // must survive the failed download unchanged.
        QFile older(downloaded(c.file));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older firmware");
        older.close();
        const Outcome outcome =
            download(m_server.url().resolved(QUrl(QStringLiteral("fw/") + c.file)), c.md5);
        EXPECT_TRUE(outcome.path.isEmpty()) << c.name;
        EXPECT_EQ(outcome.problem.title, QStringLiteral("Download damaged")) << c.name;
        EXPECT_EQ(fileBytes(downloaded(c.file)), QByteArray("older firmware")) << c.name;
    }
    // Exactly the three older files remain. The failed downloads left nothing else, hidden files
    // included.
    EXPECT_EQ(leftFiles().size(), 3);
}

TEST_F(FirmwareDownloadTest, RefusedConnectionMeansNoInternet)
{
    // unusedUrl gives an address nothing listens on, so the connection is refused. That maps to
    // the "No internet connection" title and leaves no file behind.
    const Outcome outcome =
        download(LoopbackHttpServer::unusedUrl().resolved(QUrl(QStringLiteral("fw.bin"))),
                 QStringLiteral("00"));
    EXPECT_EQ(outcome.problem.title, QStringLiteral("No internet connection"));
    EXPECT_TRUE(leftFiles().isEmpty());

    // The list fetch reports a refused connection with the same title. The entries argument is
    // ignored here.
    FirmwareListFetch fetch(&m_network);
    std::optional<ImportAlert> problem;
    QObject::connect(&fetch, &FirmwareListFetch::finished,
                     [&problem](const QList<FirmwareEntry> &, const ImportAlert &p) {
                         problem = p;
                     });
    fetch.start(LoopbackHttpServer::unusedUrl().resolved(QUrl(FirmwareUpdate::ListPath)));
    ASSERT_TRUE(waitUntil([&problem] { return problem.has_value(); }));
    EXPECT_EQ(problem->title, QStringLiteral("No internet connection"));
}

TEST_F(FirmwareDownloadTest, ListIsFetchedFromTheMakersSite)
{
    // The route is keyed by ListPath, and the request check below pins that path to its literal
    // value, so a change to ListPath fails this test.
    m_server.setRoute(FirmwareUpdate::ListPath.toUtf8(),
                      listXml({{QStringLiteral("https://maker.example/a.bin"),
                                QStringLiteral("00")}}));
    FirmwareListFetch fetch(&m_network);
    std::optional<QList<FirmwareEntry>> entries;
    QObject::connect(&fetch, &FirmwareListFetch::finished,
                     [&entries](const QList<FirmwareEntry> &e, const ImportAlert &p) {
                         // A successful fetch passes an alert with an empty title. The check sits
                         // inside the handler because the handler runs before waitUntil returns.
                         EXPECT_TRUE(p.title.isEmpty());
                         entries = e;
                     });
    fetch.start(m_server.url().resolved(QUrl(FirmwareUpdate::ListPath)));
    ASSERT_TRUE(waitUntil([&entries] { return entries.has_value(); }));
    ASSERT_EQ(entries->size(), 1);
    // The server saw exactly one request, for the list path, and nothing else.
    EXPECT_EQ(m_server.requestPaths(), QList<QByteArray>{"/echovane/evupdate-de.xml"});
}

TEST(FirmwareCard, WholeDiskOfAPartition)
{
    // A trailing partition number is dropped from sd names. For mmcblk and nvme names the "p" goes
    // with it: /dev/nvme0n1p3 gives /dev/nvme0n1, which keeps the n1 part.
    const QList<QPair<QString, QString>> good = {
        {QStringLiteral("/dev/sdb1"), QStringLiteral("/dev/sdb")},
        {QStringLiteral("/dev/sdab12"), QStringLiteral("/dev/sdab")},
        {QStringLiteral("/dev/mmcblk0p1"), QStringLiteral("/dev/mmcblk0")},
        {QStringLiteral("/dev/mmcblk11p2"), QStringLiteral("/dev/mmcblk11")},
        {QStringLiteral("/dev/nvme0n1p3"), QStringLiteral("/dev/nvme0n1")},
    };
    for (const auto &[partition, disk] : good)
        EXPECT_EQ(FirmwareCardWriter::wholeDiskName(partition).value(), disk)
            << partition.toStdString();
    // Each of these must give an error result: names that are already whole disks, another naming
    // style (disk3s1), a path outside /dev, and an empty string.
    for (const char *bad : {"/dev/sdb", "/dev/mmcblk0", "/dev/disk3s1", "/tmp/sdb1", ""})
        EXPECT_FALSE(FirmwareCardWriter::wholeDiskName(QString::fromLatin1(bad)).ok()) << bad;
}

// The card step on an image file: one FAT32 partition labelled ECHOVANE holding the file.
class FirmwareCardTest : public ::testing::Test {
protected:
    // Skips the test when any of the five tools is missing from /usr/sbin or /usr/bin. minfo is
    // not on the list; it is used later only if it runs.
    void SetUp() override
    {
        for (const char *tool : {"sfdisk", "mkfs.fat", "mcopy", "mdir", "mtype"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                               {QStringLiteral("/usr/sbin"),
                                                QStringLiteral("/usr/bin")})
                    .isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
        m_image = m_dir.filePath(QStringLiteral("card.img"));
        QFile image(m_image);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        // A 64 MiB image stands for the whole card. The extended part reads as zeros, which the
        // no-write test relies on.
        ASSERT_TRUE(image.resize(64LL * 1024 * 1024));
        image.close();
        m_firmwareFile = m_dir.filePath(QStringLiteral("ev2_27.bin"));
        QFile firmware(m_firmwareFile);
        ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
        firmware.write(m_firmware);
        firmware.close();
        // One mounted volume whose device is the image file, labelled ECHOVANE, with the image's
        // size.
        m_volumes = {{m_image, m_dir.filePath(QStringLiteral("ECHOVANE")),
                      QStringLiteral("ECHOVANE"), 64LL * 1024 * 1024, true}};
        // The helper reads its volumes through this lambda. A test can therefore change m_volumes
        // and call rescan to present another card or none.
        m_watcher = std::make_unique<EVSDCardHelper>([this] { return m_volumes; });
        m_watcher->rescan();
        ASSERT_TRUE(m_watcher->hasSDCard());
    }

    // The image stands for the card's disk; copying goes through mtools.
    FirmwareCardWriter::Operations imageOperations()
    {
        FirmwareCardWriter::Operations ops;
        // wholeDisk returns the image path unchanged and counts its calls. The count lets a test
        // prove the writer never got that far.
        ops.wholeDisk = [this](const QString &device) -> Result<QString> {
            ++m_resolved;
            return device;
        };
        // unmount always succeeds, and formatting runs the real standard commands against the
        // image. Copying goes through mcopy into the partition, and eject only counts.
        ops.unmount = [](const MountedVolume &) { return Status(); };
        ops.formatCommands = &FirmwareCardWriter::standardFormatCommands;
        ops.copyOnto = [this](const QString &disk, const QString &file) -> Status {
            const auto out = tool({QStringLiteral("mcopy"), QStringLiteral("-i"), volume(disk),
                                   file, QStringLiteral("::/")});
            return out ? Status() : Status(out.error());
        };
        ops.eject = [this](const QString &) { ++m_ejected; };
        return ops;
    }
    QString volume(const QString &disk) const
    {
        // mtools reads "path@@offset" as the image seen from that byte offset. The file system
        // inside the partition is addressed this way, rather than the partition table at the
        // image's start; the offset is the start sector times 512 bytes.
        return disk + QStringLiteral("@@%1").arg(FirmwareCardWriter::PartitionStartSector * 512);
    }
    // Runs the first argument as the program, with the rest as its arguments. A timeout after 60 s
    // or a non-zero exit gives an error holding standard error; otherwise standard output is
    // returned.
    static Result<QByteArray> tool(const QStringList &arguments)
    {
        QProcess process;
        process.start(arguments.first(), arguments.mid(1));
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return Error(QString::fromUtf8(process.readAllStandardError()));
        return process.readAllStandardOutput();
    }
    // Runs the card writer with the image operations. The confirm callback checks the dialog
    // title, runs whileAsked so a test can change things during the question, and answers confirm.
    // If write refuses to start, its problem comes back at once. Otherwise finished is awaited for
    // up to 60 s, and a "hung" alert is returned if it never comes.
    ImportAlert writeCard(bool confirm, const std::function<void()> &whileAsked = {})
    {
        FirmwareCardWriter writer(*m_watcher, imageOperations());
        std::optional<ImportAlert> finished;
        QObject::connect(&writer, &FirmwareCardWriter::finished,
                         [&finished](const ImportAlert &p) { finished = p; });
        ImportAlert problem;
        const bool started = writer.write(
            m_firmwareFile,
            [&](const QString &title, const QString &) {
                EXPECT_EQ(title, CardFormatter::ConfirmTitle);
                if (whileAsked)
                    whileAsked();
                return confirm;
            },
            &problem);
        if (!started)
            return problem;
        EXPECT_TRUE(waitUntil([&finished] { return finished.has_value(); }, 60000));
        return finished.value_or(ImportAlert{QStringLiteral("hung"), {}});
    }

    QTemporaryDir m_dir;
    QString m_image;
    QString m_firmwareFile;
    // 4 + 300000 = 300004 bytes of firmware.
    const QByteArray m_firmware = QByteArray("EVFW") + QByteArray(300000, '\x42');
    QList<MountedVolume> m_volumes;
    std::unique_ptr<EVSDCardHelper> m_watcher;
    int m_resolved = 0;
    int m_ejected = 0;
};

TEST_F(FirmwareCardTest, ImageGetsOneFat32PartitionWithTheFile)
{
    const ImportAlert problem = writeCard(true);
    ASSERT_TRUE(problem.title.isEmpty()) << problem.text.toStdString();
    // One successful write ejects exactly once.
    EXPECT_EQ(m_ejected, 1);

    auto table = tool({QStringLiteral("/usr/sbin/sfdisk"), QStringLiteral("-d"), m_image});
    ASSERT_TRUE(table.ok()) << table.errorMessage().toStdString();
    // sfdisk's dump must show a dos partition table with exactly one partition of type c.
    EXPECT_TRUE(table->contains("label: dos"));
    EXPECT_EQ(table->count("type=c"), 1) << table->toStdString();
    // sfdisk may pad the start field with blanks, so both spellings of start 2048 are accepted.
    EXPECT_TRUE(table->contains("start=        2048") || table->contains("start=2048"))
        << table->toStdString();
    auto listing = tool({QStringLiteral("mdir"), QStringLiteral("-i"), volume(m_image),
                         QStringLiteral("::/")});
    ASSERT_TRUE(listing.ok()) << listing.errorMessage().toStdString();
    // The directory listing shows the volume label ECHOVANE set by formatting.
    EXPECT_TRUE(listing->contains("ECHOVANE")) << listing->toStdString();
    auto copied = tool({QStringLiteral("mtype"), QStringLiteral("-i"), volume(m_image),
                        QStringLiteral("::/ev2_27.bin")});
    ASSERT_TRUE(copied.ok()) << copied.errorMessage().toStdString();
    // Matching hashes of the file read back through mtype show the copy arrived whole.
    EXPECT_EQ(CocoaCryptoHashing::md5HexHash(*copied), CocoaCryptoHashing::md5HexHash(m_firmware));
    auto kind = tool({QStringLiteral("minfo"), QStringLiteral("-i"), volume(m_image),
                      QStringLiteral("::")});
    // minfo is optional: without it, the FAT32 check is skipped.
    if (kind.ok())
        EXPECT_TRUE(kind->contains("FAT32")) << kind->toStdString();
}

TEST_F(FirmwareCardTest, NothingIsWrittenWithoutConfirmationOrOnAnotherDevice)
{
    // The first MiB of the still blank image, which includes the partition table sector, is kept
    // to prove that none of the runs below writes to it.
    const QByteArray blank = fileBytes(m_image).left(1024 * 1024);
    // Declining ends the write with an empty alert.
    EXPECT_TRUE(writeCard(false).title.isEmpty());  // declined: no alert either
    // Another card takes the place while the user is asked.
    const ImportAlert swapped = writeCard(true, [this] {
        m_volumes[0].device = m_dir.filePath(QStringLiteral("other.img"));
        m_watcher->rescan();
    });
    EXPECT_EQ(swapped.title, QStringLiteral("SDHC card not accessible"));
    // No card at all.
    m_volumes.clear();
    m_watcher->rescan();
    EXPECT_EQ(writeCard(true).title, QStringLiteral("SDHC card not accessible"));
    // wholeDisk was never called in any of the three runs, so each refusal came before the disk
    // was touched. The image's first MiB is still identical.
    EXPECT_EQ(m_resolved, 0);
    EXPECT_EQ(fileBytes(m_image).left(1024 * 1024), blank);
}

} // namespace
} // namespace tessivar::test
