// The collection upload: sender note, private folder and archive as an outside reader sees
// them, and the FTP transfer against stand-in servers on loopback.

#include "PythonCheck.h"
#include "export/CollectionUpload.h"
#include "export/CollectionUploadRun.h"
#include "support/LoopbackFtpServer.h"
#include "support/MessageLog.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

using namespace CollectionUpload;

// The one password every server here accepts; the FTP tests search each command, error message and
// captured log for it, to show it travels only in PASS.
const QString Password = QStringLiteral("s3cret-pass");

// Builds the sender for a test with only the name varying; checkSender refuses "ab" and accepts
// "abc", so two characters is the shortest refused name the cases use.
CollectionUpload::Sender sender(const QString &name = QStringLiteral("Anaïs Müller"))
{
    return {name, QStringLiteral("anais@example.org"), QStringLiteral("Species check"),
            QStringLiteral("Two calls, 45 kHz – see R1")};
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expectation instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A gtest ASSERT inside this void helper returns only from the helper; the calling test goes on
// even if the file was not created.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// name -> bytes of every entry, as Python's zipfile reads the archive.
QJsonObject zipEntries(const QString &zip)
{
    // zipfile's testzip returns None only when every entry's CRC matches, so a damaged archive
    // makes the assert fail; entry bytes go through base64 because JSON holds only text.
    return pythonJson(QStringLiteral("import json,sys,zipfile,base64\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "assert z.testzip() is None\n"
                                     "print(json.dumps({i.filename: base64.b64encode(z.read(i))"
                                     ".decode() for i in z.infolist()}))\n"),
                      {zip});
}

// A name absent from the map yields an empty string and so an empty array, which shows up as a
// mismatch rather than a crash.
QByteArray entry(const QJsonObject &entries, const QString &name)
{
    return QByteArray::fromBase64(entries.value(name).toString().toLatin1());
}

TEST(CollectionUploadTest, NamesSizesAndTheSenderCheck)
{
    EXPECT_FALSE(checkSender(sender(QStringLiteral("ab"))).ok());
    EXPECT_EQ(checkSender(sender(QStringLiteral("ab"))).error().code, int(NoUploaderName));
    EXPECT_TRUE(checkSender(sender(QStringLiteral("abc"))).ok());

    // Here '/', ' ', '#' and '?' each become one underscore, keeping the length at seven, while
    // '-', '_' and '.' stay as they are.
    EXPECT_EQ(safeName(QStringLiteral("a/b c#?")), QStringLiteral("a_b_c__"));
    EXPECT_EQ(safeName(QStringLiteral("Jo-e_1.x")), QStringLiteral("Jo-e_1.x"));
    // The safe name sits between the fixed prefix and the time, and the time 1700000000.5 is
    // written with six decimals.
    EXPECT_EQ(zipName(QStringLiteral("a/b c#?"), 1700000000.5),
              QStringLiteral("RecCollection-a_b_c__-1700000000.500000.zip"));
    // The archive name is percent-encoded and appended after a slash to the folder path: the space
    // becomes %20 and the percent sign %25.
    EXPECT_EQ(targetAddress(QUrl(QStringLiteral("ftp://host/in")), QStringLiteral("a b%.zip"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("ftp://host/in/a%20b%25.zip"));

    const struct {
        std::optional<quint64> size;
        int recordings;
        std::optional<qint64> megabytes;
    } cases[] = {
        {20'000'000, 0, std::nullopt},
        {20'000'001, 0, 19},
        {std::nullopt, 14, 20},  // 21,000,000 estimated
        {std::nullopt, 13, std::nullopt},
    };
    // No question up to 20,000,000 bytes; 20,000,001 bytes is about 19.07 mebibytes and is asked
    // as 19; fourteen recordings estimate 21,000,000 (1,500,000 each), about 20.03, giving 20;
    // thirteen give 19,500,000 and no question.
    for (const auto &c : cases)
        EXPECT_EQ(sizeQuestionMegabytes(uploadSize(c.size, c.recordings)), c.megabytes)
            << c.recordings;
}

// Each test gets a fresh TempHome holding a session folder with three recordings and an empty
// temporary root; the FTP tests inherit it.
class CollectionUploadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sessionFolder = m_home.file(QStringLiteral("session"));
        m_temp = m_home.file(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(m_sessionFolder));
        ASSERT_TRUE(QDir().mkpath(m_temp));
        // Seeds 1 to 3 give the same bytes on every run, and each file is i bytes longer than
        // 40,000, so no two recordings are equal.
        for (int i = 0; i < 3; ++i) {
            // Noise, as sound is: it barely shrinks in the archive.
            QRandomGenerator random(quint32(i + 1));
            QByteArray bytes;
            for (int k = 0; k < 40'000 + i; ++k)
                bytes.append(char(random.bounded(256)));
            const QString name = QStringLiteral("R%1.raw").arg(i);
            writeFile(QDir(m_sessionFolder).filePath(name), bytes);
            m_sources << RecordingExport::Source{m_sessionFolder, name, true};
            // Kept by file name to compare later with the archive's entries.
            m_bytes.insert(name, bytes);
        }
    }

    // The fixed time makes the archive name predictable; on failure the expectation is recorded
    // and an empty Prepared returned, so the test runs on to its own failing checks.
    Prepared prepared(const Sender &who = sender())
    {
        auto made = prepare(m_sources, who, m_temp, 1700000000.5);
        EXPECT_TRUE(made.ok()) << qPrintable(made.errorMessage());
        return made.ok() ? *made : Prepared();
    }

    TempHome m_home;
    QString m_sessionFolder;
    QString m_temp;
    QList<RecordingExport::Source> m_sources;
    QHash<QString, QByteArray> m_bytes;
};

TEST_F(CollectionUploadFixture, TheArchiveHoldsTheRecordingsAndTheNoteBelowItsTopFolder)
{
    // A leftover of another run or user stays untouched.
    const QString leftover = QDir(m_temp).filePath(TopFolderName);
    // The leftover sits directly in the temporary root, beside the private folder prepare creates,
    // and must still hold its file at the end.
    ASSERT_TRUE(QDir().mkpath(leftover));
    writeFile(QDir(leftover).filePath(QStringLiteral("other.raw")), "theirs");

    const Prepared made = prepared();
    EXPECT_TRUE(made.noteProblem.isEmpty()) << qPrintable(made.noteProblem);
    // The separator in the prefix keeps a sibling folder whose name merely starts with the root's
    // from passing.
    EXPECT_TRUE(made.privateFolder.startsWith(m_temp + QLatin1Char('/')));
    // The default sender's space and both of its non-ASCII letters each become an underscore in
    // the archive name.
    EXPECT_EQ(QFileInfo(made.zipPath).fileName(),
              QStringLiteral("RecCollection-Ana_s_M_ller-1700000000.500000.zip"));
    // The reported size is the archive's size on disk, the value the FTP tests pass to send.
    EXPECT_EQ(made.size, quint64(QFileInfo(made.zipPath).size()));
    // Unlike a session's compression, the upload's writer leaves its folder in place.
    EXPECT_TRUE(QFileInfo(QDir(made.privateFolder).filePath(TopFolderName)).isDir());

    // Python reads the archive as an outside reader would, not through the code that wrote it.
    const QJsonObject entries = zipEntries(made.zipPath);
    QStringList names = entries.keys();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("AnalyzeCollection/"),
                                  QStringLiteral("AnalyzeCollection/000-sender.txt"),
                                  QStringLiteral("AnalyzeCollection/R0.raw"),
                                  QStringLiteral("AnalyzeCollection/R1.raw"),
                                  QStringLiteral("AnalyzeCollection/R2.raw")}));
    for (auto it = m_bytes.cbegin(); it != m_bytes.cend(); ++it)
        EXPECT_EQ(entry(entries, QStringLiteral("AnalyzeCollection/") + it.key()), it.value())
            << qPrintable(it.key());
    // The note must equal the stored golden file byte for byte, encoding included.
    EXPECT_EQ(entry(entries, QStringLiteral("AnalyzeCollection/000-sender.txt")),
              readAll(fixturePath(QStringLiteral("../golden/export/000-sender.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(leftover).filePath(QStringLiteral("other.raw"))));

    removePrivateFolder(made.privateFolder);
    // After removePrivateFolder the private folder itself no longer exists.
    EXPECT_FALSE(QFileInfo::exists(made.privateFolder));
}

TEST_F(CollectionUploadFixture, RefusalsAndANoteThatCannotBeWritten)
{
    // A name outside Mac OS Roman: no note, but the archive is made.
    const Prepared made = prepared(sender(QStringLiteral("Łukasz")));
    // The problem text names the note file, and the archive is still made, only without that
    // entry.
    EXPECT_TRUE(made.noteProblem.contains(SenderFileName)) << qPrintable(made.noteProblem);
    const QJsonObject entries = zipEntries(made.zipPath);
    EXPECT_FALSE(entries.contains(QStringLiteral("AnalyzeCollection/000-sender.txt")));
    EXPECT_TRUE(entries.contains(QStringLiteral("AnalyzeCollection/R0.raw")));
    // Emptying the temporary root here is required: the refusal cases below expect it to stay
    // empty.
    removePrivateFolder(made.privateFolder);

    // Refused before anything is copied.
    const struct {
        const char *name;
        Sender who;
        QString tempRoot;
        Failure failure;
    } cases[] = {
        {"two characters", sender(QStringLiteral("ab")), m_temp, NoUploaderName},
        {"no temporary directory", sender(), QString(), NoTemporaryFolder},
        {"missing temporary directory", sender(), m_home.file(QStringLiteral("gone")),
         NoTemporaryFolder},
    };
    for (const auto &c : cases) {
        const auto refused = prepare(m_sources, c.who, c.tempRoot, 1.0);
        ASSERT_FALSE(refused.ok()) << c.name;
        EXPECT_EQ(refused.error().code, int(c.failure)) << c.name;
        // The two missing-root cases never use m_temp, so only the short-name case truly shows
        // nothing was written there.
        EXPECT_TRUE(QDir(m_temp).isEmpty()) << c.name;
    }
}

class FtpUploadTest : public CollectionUploadFixture {
protected:
    // Sends zip as user collector with the given password, waits up to 60 seconds for the sent
    // signal and returns its first argument; if none arrives, an error status makes the caller's
    // checks fail.
    Status sendTo(const QUrl &folder, const QString &zip, const QString &password = Password,
                  QList<int> *percents = nullptr)
    {
        // The server runs on this thread's event loop, the transfer on a worker.
        CollectionUploadRun run;
        QSignalSpy sent(&run, &CollectionUploadRun::sent);
        if (percents)
            QObject::connect(&run, &CollectionUploadRun::sendProgress,
                             [percents](int p) { percents->append(p); });
        // The size comes from the file; for a path that does not exist QFileInfo reports 0.
        run.send({folder, QStringLiteral("collector"), password}, zip, QFileInfo(zip).size());
        EXPECT_TRUE(waitUntil([&] { return sent.count() > 0; }, 60000));
        return sent.isEmpty() ? Status(Error(QStringLiteral("no answer")))
                              : sent.at(0).at(0).value<Status>();
    }
};

TEST_F(FtpUploadTest, TheArchiveArrivesWholeUnderItsName)
{
    const Prepared made = prepared();
    // Extended passive mode, and plain passive mode when the server refuses the former.
    for (const bool refuseEpsv : {false, true}) {
        LoopbackFtpServer server("collector", Password.toUtf8());
        server.setRefusesEpsv(refuseEpsv);
        MessageLog log("tessivar.app");
        QList<int> percents;
        const Status status = sendTo(server.url(), made.zipPath, Password, &percents);
        ASSERT_TRUE(status.ok()) << qPrintable(status.errorMessage());
        // The file arrives under /incoming/ with the archive's name unchanged.
        const QByteArray path = "/incoming/" + QFileInfo(made.zipPath).fileName().toUtf8();
        ASSERT_TRUE(server.files().contains(path)) << server.files().keys().join(' ').constData();
        EXPECT_EQ(server.files().value(path), readAll(made.zipPath));
        // PASV appears only in the pass where EPSV was refused, so the client tries EPSV first.
        EXPECT_EQ(server.commands().contains("PASV"), refuseEpsv);
        // Progress must be reported, end at 100 and never go back.
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.last(), 100);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        // The password travels in PASS alone: never in a path the server sees.
        for (const QByteArray &command : server.commands())
            if (!command.startsWith("PASS"))
                EXPECT_FALSE(command.contains(Password.toUtf8())) << command.constData();
        EXPECT_FALSE(log.messages().join('\n').contains(Password));
    }
    removePrivateFolder(made.privateFolder);
}

TEST_F(FtpUploadTest, FailuresAreMappedAndNameTheArchive)
{
    // Three noise files of about 40,000 bytes each barely shrink, so the archive is well over
    // 40,000 bytes and DropAfter cuts the transfer midway.
    const Prepared made = prepared();
    const QString name = QFileInfo(made.zipPath).fileName();
    const struct {
        const char *name;
        LoopbackFtpServer::Fault fault;
        Failure failure;
    } cases[] = {
        {"login refused", LoopbackFtpServer::Fault::RefuseLogin, StreamOpenError},
        {"dropped after 40,000 bytes", LoopbackFtpServer::Fault::DropAfter, NetworkWriteError},
        {"storage full (552)", LoopbackFtpServer::Fault::StorageFull, NetworkWriteError},
    };
    for (const auto &c : cases) {
        LoopbackFtpServer server("collector", Password.toUtf8());
        server.setFault(c.fault, 40'000);
        MessageLog log("tessivar.app");
        const Status status = sendTo(server.url(), made.zipPath);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().code, int(c.failure)) << c.name << " "
                                                       << qPrintable(status.errorMessage());
        // Each failure message names the archive, while neither the message nor the log shows the
        // password.
        EXPECT_TRUE(status.errorMessage().contains(name)) << c.name;
        EXPECT_FALSE(status.errorMessage().contains(Password)) << c.name;
        EXPECT_FALSE(log.messages().join('\n').contains(Password)) << c.name;
        EXPECT_TRUE(log.contains(name)) << c.name;
        // No file stays on the server after a refused, dropped or full transfer.
        EXPECT_TRUE(server.files().isEmpty()) << c.name;
    }
    EXPECT_EQ(failureTitle(StreamOpenError), QStringLiteral("Stream open error"));
    EXPECT_EQ(failureTitle(NetworkWriteError), QStringLiteral("Network write error"));
    EXPECT_EQ(failureTitle(FileReadError), QStringLiteral("File read error"));

    // Nobody listening, and an archive that is gone.
    QTcpServer probe;
    // Listening on a free port and closing it again leaves an address where a connection is
    // expected to be refused, which maps to StreamOpenError.
    probe.listen(QHostAddress::LocalHost);
    const QUrl nobody(QStringLiteral("ftp://127.0.0.1:%1/in/").arg(probe.serverPort()));
    probe.close();
    EXPECT_EQ(sendTo(nobody, made.zipPath).error().code, int(StreamOpenError));
    LoopbackFtpServer server("collector", Password.toUtf8());
    // An archive path that does not exist maps to FileReadError even with a working server.
    EXPECT_EQ(sendTo(server.url(), made.zipPath + QStringLiteral(".gone")).error().code,
              int(FileReadError));
    removePrivateFolder(made.privateFolder);
}

TEST_F(FtpUploadTest, CancelEndsAStalledTransfer)
{
    LoopbackFtpServer server("collector", Password.toUtf8());
    // The Stall fault keeps the transfer hanging, so only cancel can end it.
    server.setFault(LoopbackFtpServer::Fault::Stall);
    const Prepared made = prepared();
    CollectionUploadRun run;
    QSignalSpy sent(&run, &CollectionUploadRun::sent);
    run.send({server.url(), QStringLiteral("collector"), Password}, made.zipPath, made.size);
    // Waiting until STOR was sent makes cancel act during the data transfer, not during login.
    ASSERT_TRUE(waitUntil([&] {
        return !server.commands().isEmpty() && server.commands().last().startsWith("STOR");
    }));
    run.cancel();
    ASSERT_TRUE(waitUntil([&] { return sent.count() > 0; }));
    // The sent signal still fires, with Cancelled as its status code.
    EXPECT_EQ(sent.at(0).at(0).value<Status>().error().code, int(Cancelled));
    removePrivateFolder(made.privateFolder);
}

// The same transfer against an FTP server of another make (Debian's pyftpdlib).
TEST_F(FtpUploadTest, AnotherServerReceivesTheSameBytes)
{
    // The system interpreter at a fixed path is used; the test is skipped when pyftpdlib cannot be
    // imported within 30 seconds.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess check;
    check.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/install-deps)";
    const QString root = m_home.file(QStringLiteral("ftp-root"));
    // ftp-root becomes the user's home, and the upload targets its in folder.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/in")));
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // argv[1] is the home folder and argv[2] the password; perm elw lets the user change
    // directory, list and store files, and port 0 lets the system choose, printed before serving.
    server.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,logging\n"
                                 "from pyftpdlib.authorizers import DummyAuthorizer\n"
                                 "from pyftpdlib.handlers import FTPHandler\n"
                                 "from pyftpdlib.servers import FTPServer\n"
                                 "logging.disable(logging.CRITICAL)\n"
                                 "a = DummyAuthorizer()\n"
                                 "a.add_user('collector', sys.argv[2], sys.argv[1], perm='elw')\n"
                                 "FTPHandler.authorizer = a\n"
                                 "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                                 "print(s.socket.getsockname()[1], flush=True)\n"
                                 "s.serve_forever()\n"),
                  root, Password});
    // The first output line is the port; stderr is shown if nothing arrives within 30 seconds.
    ASSERT_TRUE(server.waitForReadyRead(30000)) << server.readAllStandardError().toStdString();
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    const Prepared made = prepared();
    const Status status =
        sendTo(QUrl(QStringLiteral("ftp://127.0.0.1:%1/in/").arg(port)), made.zipPath);
    EXPECT_TRUE(status.ok()) << qPrintable(status.errorMessage());
    const QString arrived = root + QStringLiteral("/in/") + QFileInfo(made.zipPath).fileName();
    EXPECT_EQ(readAll(arrived), readAll(made.zipPath));
    EXPECT_EQ(sendTo(QUrl(QStringLiteral("ftp://127.0.0.1:%1/in/").arg(port)), made.zipPath,
                     QStringLiteral("wrong"))
                  .error()
                  .code,
              int(StreamOpenError));
    // The script serves forever, so it is killed and then waited on.
    server.kill();
    server.waitForFinished(10000);
    removePrivateFolder(made.privateFolder);
}

} // namespace
} // namespace tessivar::test
