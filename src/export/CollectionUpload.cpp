/*
 * Prepares a collection of recordings for upload and sends it. prepare() checks the sender, makes
 * a private folder under the temporary root, copies the recordings into a top folder, writes the
 * sender note beside them, zips the folder and reports the upload size. send() pushes that archive
 * to the account's address with libcurl, reading it in chunks and passing percentages and
 * cancellation through callbacks. Failures carry the codes that failureTitle() names. After a
 * successful prepare() the caller owns the private folder and removes it with
 * removePrivateFolder(); a failing prepare() removes it itself.
 */
#include "export/CollectionUpload.h"

#include "base/Log.h"
#include "base/TextCodec.h"
#include "operations/SessionCompression.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <cmath>
#include <mutex>

namespace tessivar::CollectionUpload {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CollectionUpload", text);
}

// Raw sound barely shrinks: the fastest deflate, and noise-like files stored, keep the
// archive step close to a plain copy.
constexpr int ZipLevel = 1;
// Above this many bytes sizeQuestionMegabytes() returns a size to ask about.
constexpr quint64 SizeQuestionAbove = 20'000'000;
// Bytes assumed per recording when no archive size is known.
constexpr quint64 EstimatePerRecording = 1'500'000;
// Both the most a read callback returns and libcurl's upload buffer size.
constexpr size_t ChunkBytes = 32'768;

Status writeNote(const QString &path, const Sender &sender)
{
    // An encoding failure and a write failure give the same message, with different reasons;
    // QSaveFile replaces the file only after a full write and commit.
    const Result<QByteArray> bytes = senderNote(sender);
    if (!bytes)
        return Error(tr("\"%1\" could not be written: %2").arg(path, bytes.errorMessage()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()
        || !file.commit())
        return Error(tr("\"%1\" could not be written: %2").arg(path, file.errorString()));
    return {};
}

// State shared by send() and the libcurl callbacks; its pointers point to send()'s locals, which
// live through curl_easy_perform.
struct Transfer {
    QFile *file = nullptr;
    quint64 size = 0;
    const std::atomic_bool *cancel = nullptr;
    const std::function<void(int)> *percent = nullptr;
    int lastPercent = 0;
    bool readFailed = false;
    bool cancelled = false;
};

size_t readChunk(char *buffer, size_t size, size_t items, void *data)
{
    auto *t = static_cast<Transfer *>(data);
    // At most ChunkBytes per call; a read of 0 at end of file ends the upload.
    const qint64 read = t->file->read(buffer, qint64(std::min(size * items, ChunkBytes)));
    if (read < 0) {
        // Marked so send() reports a file read error rather than the code libcurl derives from the
        // abort.
        t->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(read);
}

int transferInfo(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto *t = static_cast<Transfer *>(data);
    if (t->cancel && t->cancel->load()) {
        t->cancelled = true;
        // Any nonzero return makes libcurl abort the transfer.
        return 1;
    }
    if (t->size > 0 && t->percent && *t->percent) {
        // Bytes sent against the expected size, capped at 100: 5,000,000 of 20,000,000 gives 25;
        // it is reported only when it rises, and never for a size of 0.
        const int now = int(std::min<quint64>(100, quint64(sent) * 100 / t->size));
        if (now > t->lastPercent) {
            t->lastPercent = now;
            (*t->percent)(now);
        }
    }
    return 0;
}

int failureOf(CURLcode code)
{
    // Failures to reach, log into or find the remote place are open errors, read errors are read
    // errors, and every other code counts as a network write error.
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return StreamOpenError;
    case CURLE_READ_ERROR:
        return FileReadError;
    default:
        return NetworkWriteError;
    }
}

} // namespace

QString failureTitle(int code)
{
    switch (code) {
    case NoUploaderName:
        return tr("No uploader name");
    case NoTemporaryFolder:
        return tr("No temporary folder");
    case FolderProblem:
        return tr("Temporary folder problem");
    case ZipProblem:
        return tr("Archive problem");
    case StreamOpenError:
        return tr("Stream open error");
    case FileReadError:
        return tr("File read error");
    case NetworkWriteError:
        return tr("Network write error");
    case Cancelled:
        return tr("Upload cancelled");
    default:
        // Unknown codes get this general title.
        return tr("Upload problem");
    }
}

Status checkSender(const Sender &sender)
{
    // Only the name is required: "Al" is refused, "Ali" passes.
    if (sender.name.size() < 3)
        return Error(tr("For uploading files to our server at least a name should be given, "
                        "best all fields are filled out."),
                     NoUploaderName);
    return {};
}

QString safeName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        // Keeps ASCII letters, digits, '-', '_' and '.'; "Jö Smith" becomes "J__Smith".
        const bool keep = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-')
                          || c == QLatin1Char('_') || c == QLatin1Char('.');
        safe += keep ? c : QLatin1Char('_');
    }
    return safe;
}

QString zipName(const QString &name, double secondsSince1970)
{
    // "%f" gives six decimals, so name "Al B" and 1.5 give "RecCollection-Al_B-1.500000.zip".
    return QStringLiteral("RecCollection-%1-%2.zip")
        .arg(safeName(name), QString::asprintf("%f", secondsSince1970));
}

Result<QByteArray> senderNote(const Sender &sender)
{
    // Four lines: name, e-mail, reason, comment; the encoder's error is passed on to writeNote().
    const QString text = QStringLiteral("%1\n%2\n%3\n%4")
                             .arg(sender.name, sender.email, sender.reason, sender.comment);
    return TextCodec::encodeStrict(text, TextEncoding::MacRoman, SenderFileName);
}

quint64 uploadSize(std::optional<quint64> archiveSize, int recordings)
{
    if (archiveSize)
        return *archiveSize;
    // A negative count counts as none; 4 recordings give 6,000,000 bytes.
    return quint64(std::max(0, recordings)) * EstimatePerRecording;
}

std::optional<qint64> sizeQuestionMegabytes(quint64 bytes)
{
    // 20,000,000 bytes or less asks nothing; 31,457,280 bytes gives 30.
    if (bytes <= SizeQuestionAbove)
        return std::nullopt;
    return qint64(std::llround(double(bytes) / 1024.0 / 1024.0));
}

void removePrivateFolder(const QString &privateFolder)
{
    // An empty path would make QDir name the current directory, so it is ignored.
    if (!privateFolder.isEmpty())
        QDir(privateFolder).removeRecursively();
}

Result<Prepared> prepare(const QList<RecordingExport::Source> &sources, const Sender &sender,
                         const QString &tempRoot, double secondsSince1970,
                         const std::atomic_bool *cancel,
                         const std::function<void(double)> &progress)
{
    if (Status checked = checkSender(sender); !checked)
        return checked.error();
    if (tempRoot.isEmpty() || !QFileInfo(tempRoot).isDir())
        return Error(tr("No temporary folder could be created. The operation is cancelled."),
                     NoTemporaryFolder);
    // A folder of this upload alone: the temporary directory is shared by every user and
    // every running copy of the program.
    QTemporaryDir made(QDir(tempRoot).filePath(QStringLiteral("tessivar-upload-XXXXXX")));
    if (!made.isValid())
        return Error(tr("No temporary folder could be created in \"%1\": %2")
                         .arg(tempRoot, made.errorString()),
                     NoTemporaryFolder);
    // The folder must outlive this call because the archive lies in it; from here on every failure
    // goes through fail(), which removes it.
    made.setAutoRemove(false);
    Prepared prepared;
    prepared.privateFolder = made.path();
    const auto fail = [&prepared](const QString &message, int code) -> Result<Prepared> {
        removePrivateFolder(prepared.privateFolder);
        return Error(message, code);
    };
    const QString folder = QDir(prepared.privateFolder).filePath(TopFolderName);
    if (!QDir().mkpath(folder))
        return fail(tr("The folder \"%1\" could not be created.").arg(folder), FolderProblem);

    // The copy gets its own source that is never cancelled, so the caller's flag is checked only
    // after copying ends; copy failures are kept, not fatal.
    CancellationSource copyCancel;
    const RecordingExport::Outcome copied =
        RecordingExport::copyRecordingstoDestination(sources, folder, copyCancel.token());
    prepared.copyFailures = copied.failures;
    if (cancel && cancel->load())
        return fail(failureTitle(Cancelled), Cancelled);

    // A missing note does not stop the upload; its message is kept for the caller.
    if (Status note = writeNote(QDir(folder).filePath(SenderFileName), sender); !note)
        prepared.noteProblem = note.errorMessage();

    const QString name = zipName(sender.name, secondsSince1970);
    // The archive lies beside the top folder, not inside the folder it zips.
    prepared.zipPath = QDir(prepared.privateFolder).filePath(name);
    const Result<quint64> zipped =
        SessionCompression::writeFolderZip(folder, prepared.zipPath, ZipLevel, cancel, progress,
                                           true);
    if (!zipped) {
        if (zipped.error().code == int(SessionCompression::Failure::Cancelled))
            return fail(failureTitle(Cancelled), Cancelled);
        return fail(tr("The archive \"%1\" could not be made: %2")
                        .arg(name, zipped.errorMessage()),
                    ZipProblem);
    }
    const QFileInfo zip(prepared.zipPath);
    // The real archive size when the file exists, otherwise the per-recording estimate.
    prepared.size = uploadSize(zip.exists() ? std::optional<quint64>(quint64(zip.size()))
                                            : std::nullopt,
                               int(sources.size()));
    return prepared;
}

QUrl targetAddress(const QUrl &folder, const QString &zipName)
{
    QUrl url = folder;
    // The user info is dropped; credentials go to libcurl as separate options.
    url.setUserInfo(QString());
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(zipName)),
                QUrl::StrictMode);
    return url;
}

Status send(const Account &account, const QString &zipPath, quint64 size,
            const std::atomic_bool *cancel, const std::function<void(int)> &percent)
{
    static std::once_flag initialised;
    // libcurl's global set-up runs once per process, whichever call comes first.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const QString name = QFileInfo(zipPath).fileName();
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("%1 (%2)").arg(file.errorString(), name), FileReadError);

    CURL *curl = curl_easy_init();
    if (!curl)
        return Error(tr("The transfer could not be set up (%1).").arg(name), StreamOpenError);
    // The progress percentage uses the size passed in, while libcurl is told the file's actual
    // size below.
    Transfer transfer{&file, size, cancel, &percent};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = targetAddress(account.address, name).toEncoded();
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, long(ChunkBytes));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl uses no signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled transfer ends instead of hanging: under 1 byte/s for a minute.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    const CURLcode code = curl_easy_perform(curl);
    // The handle is released before the result is read; the transfer and error buffer stay valid
    // as locals.
    curl_easy_cleanup(curl);
    if (code == CURLE_OK)
        return {};
    // A cancel is reported as such, whatever code libcurl returned for the abort.
    if (transfer.cancelled)
        return Error(failureTitle(Cancelled), Cancelled);
    // libcurl's detailed message when it wrote one, otherwise its generic text for the code.
    const QString reason = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                          : QString::fromUtf8(curl_easy_strerror(code));
    const int failure = transfer.readFailed ? int(FileReadError) : failureOf(code);
    qCWarning(lcApp).noquote() << "Collection upload of" << name << "failed:" << reason;
    return Error(tr("%1 (%2)").arg(reason, name), failure);
}

} // namespace tessivar::CollectionUpload
