#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "operations/RecordingExport.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

namespace tessivar {

// Getting selected recordings to the maker's collection service: the sender's note, a zip
// of the copied recordings in a private temporary folder, and its FTP transfer. Each step
// is a blocking function for a worker thread; errors carry one of the codes below and a
// message naming the file and the reason. Stateless; any thread.
namespace CollectionUpload {

enum Failure {
    NoUploaderName = 1,
    NoTemporaryFolder,
    FolderProblem,     // the private folder could not be made
    ZipProblem,        // the archive could not be written; nothing is sent
    StreamOpenError,   // resolve, connect, login, refused path
    FileReadError,
    NetworkWriteError,
    Cancelled,
};
// The alert title of a failure ("Stream open error", ...).
QString failureTitle(int code);

struct Sender {
    QString name;
    QString email;
    QString reason;
    QString comment;
};
// At least 3 characters of name, else NoUploaderName with its sentence.
Status checkSender(const Sender &sender);
// Letters, digits, "-", "_" and "." are kept, any other character becomes "_".
QString safeName(const QString &name);
// "RecCollection-<safe name>-<seconds since 1970 with six decimals>.zip".
QString zipName(const QString &name, double secondsSince1970);
// The four texts joined by line feeds in Mac OS Roman; a character it lacks fails.
Result<QByteArray> senderNote(const Sender &sender);
inline const QString SenderFileName = QStringLiteral("000-sender.txt");
inline const QString TopFolderName = QStringLiteral("AnalyzeCollection");

// The archive's size when read, else 1,500,000 bytes per recording.
quint64 uploadSize(std::optional<quint64> archiveSize, int recordings);
// Megabytes to ask about for an upload this large (above 20,000,000 bytes), else nothing.
std::optional<qint64> sizeQuestionMegabytes(quint64 bytes);

struct Prepared {
    QString privateFolder;  // removed as a whole at the end
    QString zipPath;
    quint64 size = 0;       // uploadSize()
    QString noteProblem;    // the sender note was not written: why (the upload goes on)
    QStringList copyFailures;
};
// Copies the recordings into "<private>/AnalyzeCollection", writes the sender note there
// and zips the folder (top folder kept, fast deflate) into "<private>/<zip name>".
// `tempRoot` is the user's temporary directory; the private folder inside it is made new
// for this upload, so leftovers of other runs are never touched. On failure or cancel
// nothing is left behind. `progress` gets 0..1 while zipping.
Result<Prepared> prepare(const QList<RecordingExport::Source> &sources, const Sender &sender,
                         const QString &tempRoot, double secondsSince1970,
                         const std::atomic_bool *cancel = nullptr,
                         const std::function<void(double)> &progress = {});
void removePrivateFolder(const QString &privateFolder);

struct Account {
    QUrl address;  // the collection folder; the archive goes directly below it
    QString user;
    QString password;
};
// The address the archive is stored at: the folder and the percent-encoded name.
QUrl targetAddress(const QUrl &folder, const QString &zipName);
// Sends the file by FTP (passive), 32,768 bytes at a time; `percent` gets each new whole
// percentage of `size`. The password goes to the transfer alone, never into the address
// or a log line.
Status send(const Account &account, const QString &zipPath, quint64 size,
            const std::atomic_bool *cancel = nullptr,
            const std::function<void(int)> &percent = {});

} // namespace CollectionUpload
} // namespace tessivar
