/*
 * Archives a session folder into a zip beside it using libzip, with zlib as a quick
 * compressibility probe. entriesOf lists the folder as entry names under the folder's own name.
 * writeFolderZip opens an archive under a temporary name, adds those entries and sets each file's
 * compression method. It registers progress and cancel callbacks that share one CallbackState with
 * the caller's flag and function, and writes everything in zip_close. It then reads the result
 * back with verify and only after that renames it to the target. compressFolder wraps this at
 * level 6 and removes the folder, while add and resultText fold per-session results into Totals
 * and a summary.
 */
#include "operations/SessionCompression.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <zip.h>
#include <zlib.h>

#include <algorithm>

namespace tessivar::SessionCompression {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionCompression", text);
}

// libzip's last error on this archive as text, for messages after a failed libzip call on it.
QString zipError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Both libzip callbacks get this as their state. It points at the caller's flag and function, so
// it has to live until zip_close returns, which is where the callbacks run. Either pointer may be
// null.
struct CallbackState {
    const std::atomic_bool *cancel = nullptr;
    const std::function<void(double)> *progress = nullptr;
};

// What the folder holds, as archive entry names ("<name>/sub/file") with their sizes;
// folders end in "/" and have size 0.
struct Entry {
    QString path;
    QString name;
    bool folder = false;
    quint64 size = 0;
};

// Hidden and system items are included. A symlink to a directory fails both branches and is
// skipped, as is a broken link. Example: "/data/S1" holding "sub/a.wav" gives "S1/", "S1/sub/",
// "S1/sub/a.wav".
QList<Entry> entriesOf(const QString &folder)
{
    const QDir root(folder);
    const QString top = root.dirName();
    // The root comes first, as a folder entry named "<top>/", so the archive unpacks into one
    // folder of the same name.
    QList<Entry> entries{{folder, top + QLatin1Char('/'), true, 0}};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = top + QLatin1Char('/') + root.relativeFilePath(path);
        if (info.isDir() && !info.isSymLink())
            entries << Entry{path, name + QLatin1Char('/'), true, 0};
        else if (info.isFile())
            entries << Entry{path, name, false, quint64(info.size())};
    }
    return entries;
}

// The archive read back: every entry there with the size of its file.
Status verify(const QString &zipPath, const QList<Entry> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS,
                              &error);
    if (!archive)
        return Error(tr("The archive \"%1\" could not be read back.").arg(zipPath));
    Status status;
    // The count includes the folder entries, which libzip stores as entries of their own, so any
    // entry that failed to land shows up here.
    if (zip_get_num_entries(archive, 0) != entries.size()) {
        status = Error(tr("The archive \"%1\" holds %2 entries instead of %3.")
                           .arg(zipPath)
                           .arg(zip_get_num_entries(archive, 0))
                           .arg(entries.size()));
    } else {
        for (const Entry &entry : entries) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            // stat.size is the uncompressed size, so folder entries compare with 0. A file whose
            // size changed after entriesOf listed it fails this check.
            if (zip_stat(archive, entry.name.toUtf8().constData(), 0, &stat) != 0
                || stat.size != entry.size) {
                status = Error(tr("The archive \"%1\" does not hold \"%2\" whole.")
                                   .arg(zipPath, entry.name));
                break;
            }
        }
    }
    // The archive was opened read-only, so discarding it only closes it.
    zip_discard(archive);
    return status;
}

// Whether deflate would keep more than 90 % of the file's first 64 KiB.
bool barelyShrinks(const QString &path)
{
    // Answers false for an unreadable file, for a file under 4096 bytes, or when the probe fails,
    // so that each of these cases is deflated.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sample = file.read(64 * 1024);
    if (sample.size() < 4096)
        return false;
    // compressBound gives the worst-case output size; compress2 then overwrites packed with the
    // real size. Level 1 keeps the probe fast. Example: 65536 bytes packing to 60000 is more than
    // 58982.4, so the file is stored.
    uLongf packed = compressBound(uLong(sample.size()));
    QByteArray out(qsizetype(packed), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &packed,
                  reinterpret_cast<const Bytef *>(sample.constData()), uLong(sample.size()), 1)
        != Z_OK)
        return false;
    return double(packed) > 0.9 * double(sample.size());
}

} // namespace

quint64 checkFolderSize(const QString &folder)
{
    quint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The max with 0 keeps a negative size from wrapping the unsigned total.
        total += quint64(std::max<qint64>(0, it.fileInfo().size()));
    }
    return total;
}

QString zipPathFor(const QString &folder)
{
    // cleanPath drops a trailing slash; without it "/a/S1/" would have an empty file name and give
    // "/a/.zip" instead of "/a/S1.zip".
    const QFileInfo info(QDir::cleanPath(folder));
    return QDir(info.path()).filePath(info.fileName() + QStringLiteral(".zip"));
}

Result<quint64> writeFolderZip(const QString &folder, const QString &zipPath, int level,
                               const std::atomic_bool *cancel,
                               const std::function<void(double)> &progress,
                               bool storeIncompressible)
{
    const QString clean = QDir::cleanPath(folder);
    if (!QFileInfo(clean).isDir())
        return Error(tr("The folder \"%1\" does not exist.").arg(clean), int(Failure::Failed));
    // exists() follows links, so a dangling symlink at the target is caught only by isSymLink.
    if (QFileInfo::exists(zipPath) || QFileInfo(zipPath).isSymLink())
        return Error(tr("\"%1\" already exists; the folder was left as it is.").arg(zipPath),
                     int(Failure::ZipExists));

    const QList<Entry> entries = entriesOf(clean);
    // Written under a temporary name so that no half archive ever carries the real one.
    const QString partial =
        zipPath + QStringLiteral(".partial-") + QUuid::createUuid().toString(QUuid::Id128);
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_EXCL,
                              &error);
    if (!archive)
        return Error(tr("The archive \"%1\" could not be created.").arg(zipPath),
                     int(Failure::Failed));
    // Each failure after the open goes through here, so the handle is discarded and the temporary
    // file is removed.
    auto fail = [&](const QString &message, Failure failure) -> Result<quint64> {
        zip_discard(archive);
        QFile::remove(partial);
        return Error(message, int(failure));
    };
    for (const Entry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        if (entry.folder) {
            if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                return fail(zipError(archive), Failure::Failed);
            continue;
        }
        // Start 0 and length -1 take the whole file, which libzip reads only during zip_close.
        zip_source_t *source =
            zip_source_file(archive, QFile::encodeName(entry.path).constData(), 0, -1);
        if (!source)
            return fail(tr("\"%1\" could not be read: %2").arg(entry.path, zipError(archive)),
                        Failure::Failed);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source,
                                               ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A source that zip_file_add rejected is still owned here and has to be freed.
            zip_source_free(source);
            return fail(zipError(archive), Failure::Failed);
        }
        // Out-of-range levels are clamped, so 0 becomes 1 and 12 becomes 9.
        if (storeIncompressible && barelyShrinks(entry.path))
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                     zip_uint32_t(std::clamp(level, 1, 9)));
    }
    CallbackState state{cancel, progress ? &progress : nullptr};
    // The progress callback fires at 1 % steps of the work done inside zip_close.
    zip_register_progress_callback_with_state(
        archive, 0.01,
        [](zip_t *, double done, void *data) {
            auto *s = static_cast<CallbackState *>(data);
            if (s->progress)
                (*s->progress)(done);
        },
        nullptr, &state);
    zip_register_cancel_callback_with_state(
        archive,
        [](zip_t *, void *data) -> int {
            auto *s = static_cast<CallbackState *>(data);
            // A nonzero return asks libzip to stop writing.
            return s->cancel && s->cancel->load() ? 1 : 0;
        },
        nullptr, &state);
    if (zip_close(archive) != 0) {
        // A cancel is told apart from other failures by reading the flag again once zip_close has
        // failed; the handle is still open, so fail discards it.
        const bool cancelled = cancel && cancel->load();
        const QString message = cancelled
                                    ? tr("The archive of \"%1\" was cancelled.").arg(clean)
                                    : tr("The archive \"%1\" could not be written: %2")
                                          .arg(zipPath, zipError(archive));
        return fail(message, cancelled ? Failure::Cancelled : Failure::Failed);
    }
    // The check runs on the temporary file, before the real name is taken.
    if (const Status read = verify(partial, entries); !read) {
        QFile::remove(partial);
        return Error(read.errorMessage(), int(Failure::Failed));
    }
    // rename() does not replace: a zip that appeared meanwhile is kept.
    if (!QFile::rename(partial, zipPath)) {
        // Every rename failure is reported as ZipExists, so add lists the session as kept rather
        // than failed.
        QFile::remove(partial);
        return Error(tr("\"%1\" could not be named; the folder was left as it is.")
                         .arg(zipPath),
                     int(Failure::ZipExists));
    }
    // The answer is the total of the sizes recorded at listing time.
    quint64 bytes = 0;
    for (const Entry &entry : entries)
        bytes += entry.size;
    return bytes;
}

Result<Archive> compressFolder(const QString &folder, const std::atomic_bool *cancel,
                               const std::function<void(double)> &progress)
{
    const QString clean = QDir::cleanPath(folder);
    if (!QFileInfo(clean).isDir())
        return Error(tr("The session folder \"%1\" does not exist.").arg(clean),
                     int(Failure::Failed));
    Archive result;
    result.zipPath = zipPathFor(clean);
    // Level 6, the usual balance of deflate: the highest level costs far more time for
    // little gain on sound files.
    const Result<quint64> written = writeFolderZip(clean, result.zipPath, 6, cancel, progress);
    if (!written)
        return written.error();
    result.folderBytes = *written;
    // The archive's size is read from disk under its final name.
    result.zipBytes = quint64(QFileInfo(result.zipPath).size());
    // A folder that is not fully removed still counts as success, because the archive is whole;
    // only removalError records the problem.
    if (!QDir(clean).removeRecursively())
        result.removalError = tr("The folder \"%1\" could not be removed completely.").arg(clean);
    return result;
}

// A cancel adds nothing and records no error; only the last removal error is kept.
void add(Totals &totals, const QString &session, const Result<Archive> &archive)
{
    if (archive) {
        totals.before += archive->folderBytes;
        totals.after += archive->zipBytes;
        ++totals.compressed;
        if (!archive->removalError.isEmpty())
            totals.removalError = archive->removalError;
        return;
    }
    if (archive.error().code == int(Failure::ZipExists))
        totals.kept << session;
    else if (archive.error().code != int(Failure::Cancelled))
        totals.errors << archive.errorMessage();
}

QString resultText(const Totals &totals)
{
    QStringList lines;
    // A run with compressed archives but zero bytes before also reports none, which avoids a
    // division by zero.
    if (totals.compressed == 0 || totals.before == 0) {
        lines << tr("No session folder was compressed.");
    } else {
        // Example: before 1000 and after 420 gives 0.42, printed as "42 %".
        const float ratio = float(totals.after) / float(totals.before);
        lines << tr("Reduced used space to %1 %").arg(QString::asprintf("%.0f", ratio * 100.0));
    }
    if (!totals.kept.isEmpty())
        lines << tr("An archive already existed, so these sessions were left as they are: %1")
                     .arg(totals.kept.join(QStringLiteral(", ")));
    lines << totals.errors;
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessivar::SessionCompression
