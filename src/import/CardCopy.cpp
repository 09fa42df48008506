/*
 * Copies the ticked sessions of a recorder card into target folders, or registers them where they
 * lie, and turns each record into one ready for import. run walks the records in order: it refuses
 * unsafe names, finds the session's folder on the card, copies the card log once per target
 * folder, then copies each recording through copyFile. copyFile writes a hidden ".partial" file
 * with POSIX calls, keeps the source times and renames it when whole. Across sessions run shares a
 * progress counter and the folders that already hold the log; a vanished log, a cancel or a
 * missing target ends the loop.
 */
#include "import/CardCopy.h"

#include "import/LogFields.h"
#include "import/LogFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivar {
namespace {

// The flagged value given when the sheet chose no flag; run maps item n to n - 1 and item 0 or
// less to this.
constexpr int NoFlag = 7;

// Messages name a session by its start text; only when that is empty do they name it by its file
// code.
QString describeSession(const SessionImportRecord &record)
{
    const QString start = record.startText();
    if (!start.isEmpty())
        return start;
    return QStringLiteral("the session with file code \"%1\"").arg(record.filecode);
}

// The system error text is decoded with the local 8-bit codec.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when the scope ends.
struct Descriptor {
    // -1 means no descriptor. Code that closes by hand sets it back to -1, so the destructor does
    // not close twice.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The stop of a copy whose log went away: with its folder the card (or card folder) went;
// otherwise only the log file did.
void stopForMissingLog(CardCopyResult &result, const QString &sourceLog)
{
    // A missing folder means the card or card folder is gone; a folder that is still there means
    // only the log file vanished.
    const QString folder = QFileInfo(sourceLog).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        result.stopTitle = CardCopy::CardRemovedTitle;
        result.stopText = QStringLiteral("\"%1\" is no longer there: the recorder card was "
                                         "removed and the import stopped. The recordings "
                                         "copied before stay whole.")
                              .arg(folder);
        return;
    }
    result.stopTitle = CardCopy::LogMissingTitle;
    result.stopText = QStringLiteral("The log file \"%1\" is no longer there, so the sessions "
                                     "after it could not be copied. The recordings copied "
                                     "before stay whole.")
                          .arg(sourceLog);
}

// leftOutText compares reasons against this exact text, so every partly copied session must use
// this constant.
const QString NotWhole = QStringLiteral("not all of its files could be copied");

} // namespace

// Lists the session names in the same order as leftOut.
QStringList CardCopyResult::leftOutSessions() const
{
    QStringList sessions;
    for (const LeftOutSession &s : leftOut)
        sessions << s.session;
    return sessions;
}

QString CardCopyResult::leftOutText() const
{
    if (leftOut.isEmpty())
        return {};
    QStringList items;
    bool partlyCopied = false;
    for (const LeftOutSession &s : leftOut) {
        items << QStringLiteral("%1 (%2)").arg(s.session, s.reason);
        // This is a string comparison. Only reasons equal to NotWhole add the note about files
        // left in the target folder.
        partlyCopied = partlyCopied || s.reason == NotWhole;
    }
    QString text = QStringLiteral("These sessions were not imported: %1.")
                       .arg(items.join(QStringLiteral("; ")));
    if (partlyCopied)
        text += QStringLiteral(" The files already copied stay in the target folder.");
    return text;
}

int CardCopy::fileCount(const QList<SessionImportRecord> &records)
{
    // Only ticked records count, each with every logged recording. Refused names are included too,
    // because run advances past them. Example: ticked sessions of 3 and 4 files plus an unticked
    // one of 5 give 7.
    int count = 0;
    for (const SessionImportRecord &record : records)
        if (record.importMe)
            count += int(record.recordings.size());
    return count;
}

QString CardCopy::subFolderWithDateForSession(const SessionImportRecord &session,
                                              const QString &targetPath)
{
    // Only a readable date: its parts are digits, so the name stays inside the target.
    const QStringList parts = session.startdate.split(u'.');
    if (!LogFields::parseDate(session.startdate).isValid() || parts.size() != 3
        || targetPath.isEmpty())
        return {};
    // Example: start date "01.05.19" splits into "01", "05", "19", so the base is
    // targetPath/190501.
    const QString base = QDir(targetPath).filePath(parts.at(2) + parts.at(1) + parts.at(0));
    QString candidate = base;
    // isSymLink is tested as well because exists follows links, and a dangling link reports false.
    // If 190501 and 190501-1 are taken, the candidate becomes 190501-2.
    for (int suffix = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
         ++suffix)
        candidate = base + QStringLiteral("-%1").arg(suffix);
    if (!QDir().mkpath(candidate))
        return {};
    return candidate;
}

CardCopy::FileCopy CardCopy::copyFile(const QString &source, const QString &target)
{
    const auto fail = [&](const QString &problem) {
        return FileCopy{false, QStringLiteral("\"%1\" could not be copied to \"%2\": %3")
                                   .arg(source, target, problem)};
    };
    // An existing target, even a dangling link, is never overwritten.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return fail(QStringLiteral("a file of that name is already there"));

    const QByteArray from = QFile::encodeName(source);
    Descriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return fail(errno == ENOENT ? QStringLiteral("the file is missing") : errnoText(errno));
    struct stat info {};
    if (::fstat(in.fd, &info) != 0)
        return fail(errnoText(errno));
    // Directories, devices and other non-regular files are refused, because st_size drives the
    // copy loop.
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("not a file"));

    // Written under a hidden temporary name and renamed when whole: a card pulled out or a
    // full disk leaves no half recording under the real name.
    const QFileInfo targetInfo(target);
    // Example: target "/t/REC001.WAV" is written first as "/t/.REC001.WAV.partial".
    const QString partial =
        targetInfo.dir().filePath(u'.' + targetInfo.fileName() + QStringLiteral(".partial"));
    const QByteArray partialName = QFile::encodeName(partial);
    // O_EXCL makes the open fail if a partial file of that name already exists, so a leftover is
    // never reused or overwritten.
    Descriptor out{::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          0644)};
    if (out.fd < 0)
        return fail(errnoText(errno));
    // errno is passed in by value, so the error is captured before close and unlink can change it.
    // Setting fd to -1 keeps the Descriptor from closing again.
    const auto abandon = [&](int error) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(partialName.constData());
        return fail(errnoText(error));
    };

    // Exactly the size seen by fstat is copied. The kernel copy is tried first, and the loop falls
    // back to read and write for good.
    off_t remaining = info.st_size;
    bool kernelCopy = true;
    while (remaining > 0) {
        ssize_t moved = -1;
        if (kernelCopy) {
            moved = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t(remaining), 0);
            // These errors mean the kernel cannot copy between these two files, for example across
            // file systems. The loop continues with the same remaining count on the buffered path.
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL
                              || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            // A 64 KiB buffer on the stack for each read.
            char buffer[1 << 16];
            const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return abandon(errno);
            }
            moved = got;
            // Short writes are resumed from the byte reached; an interrupted write is retried.
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = ::write(out.fd, buffer + written, size_t(got - written));
                if (put < 0) {
                    if (errno == EINTR)
                        continue;
                    return abandon(errno);
                }
                written += put;
            }
        }
        // Only copy_file_range can reach here with a negative count; an interrupted call is
        // retried.
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        // A zero count while bytes remain means the source ended early, so the partial file is
        // removed.
        if (moved == 0) {
            // The source ended early: it shrank or its medium went away.
            ::close(out.fd);
            out.fd = -1;
            ::unlink(partialName.constData());
            return fail(QStringLiteral("the file ended before all of it was read"));
        }
        remaining -= moved;
    }
    // The recording's time is read from the file's modification time: keep it.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.fd, times) != 0)
        return abandon(errno);
    // A failing close can still report a write that did not land, so it is checked before the
    // rename. The descriptor counts as released either way.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        const int error = errno;
        ::unlink(partialName.constData());
        return fail(errnoText(error));
    }
    out.fd = -1;
    // Only after this rename does a file exist under the target name, so an interrupted copy never
    // leaves one there.
    if (::rename(partialName.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(partialName.constData());
        return fail(errnoText(error));
    }
    return {true, {}};
}

void CardCopy::setAsideMicrophoneTests(SessionImportRecord &record)
{
    // The test recording is removed from the session even when its rename fails.
    const auto setAside = [&record](qsizetype index) {
        const QFileInfo file(record.recordings.at(index).filename);
        // A failed rename leaves the file as it is; the test is left out all the same.
        QFile::rename(file.filePath(), file.dir().filePath(MicTestPrefix + file.fileName()));
        record.recordings.removeAt(index);
    };
    // The first recording is checked only when the last was a test. Example: [T, A, B, T] becomes
    // [A, B], while [T, A, B] stays unchanged.
    if (record.recordings.isEmpty() || !record.recordings.last().isTestSignal())
        return;
    // The last recording is set aside before the first, so index 0 still points at the first.
    setAside(record.recordings.size() - 1);
    if (!record.recordings.isEmpty() && record.recordings.first().isTestSignal())
        setAside(0);
}

CardCopyResult CardCopy::run(const QList<SessionImportRecord> &records,
                             const CardCopyOptions &options, const Progress &progress,
                             const std::atomic<bool> *cancel)
{
    CardCopyResult result;
    const QDir source(options.sourcePath);
    const QString sourceLog = options.logFile.isEmpty()
                                  ? source.filePath(LogFileReader::LogFileName)
                                  : options.logFile;
    const int total = fileCount(records);
    int done = 0;
    // Folders into which this run has copied the log already.
    QStringList logCopiedInto;
    bool logGone = false;
    // Progress is reported only when the count actually moved.
    const auto advance = [&](qsizetype files) {
        done += int(files);
        if (progress && files > 0)
            progress(done, total);
    };
    const auto stopCancelled = [&result] {
        result.stopTitle = CancelledTitle;
        result.stopText = CancelledText;
    };

    for (const SessionImportRecord &original : records) {
        if (!original.importMe)
            continue;
        if (cancel && cancel->load()) {
            stopCancelled();
            break;
        }
        // A copy, so the caller's records stay untouched.
        SessionImportRecord record = original;
        // A name from the log that would lead out of the session's folder is refused
        // before anything is read, written, linked or renamed under it.
        const qsizetype logged = record.recordings.size();
        record.recordings.removeIf([&](const RecordingImportRecord &recording) {
            if (LogFields::isPlainFileName(recording.filename))
                return false;
            ++result.refusedNames;
            result.errors << CardCopyError{
                recording.filename, QString(),
                QStringLiteral("The recording \"%1\" of the session %2 was refused: its name "
                               "holds a path separator or a parent step.")
                    .arg(recording.filename, describeSession(record))};
            return true;
        });
        // Refused names still move the counter, so done can reach fileCount's total.
        advance(logged - record.recordings.size());

        const RecordingFolderSearch search =
            LogFileReader::findRecordingFolder(record, options.sourcePath, options.logVersion);
        const QString fromFolder = search.folder().isEmpty() ? options.sourcePath
                                                             : search.folder();
        // True when the recordings lie in a folder other than the card's root.
        const bool cardFolder = QDir::cleanPath(fromFolder) != QDir::cleanPath(source.path());
        const QDir from(fromFolder);

        // In place, filelocation is the root, or the session's own card folder when it has
        // recordings there, and every filename becomes a full path under that folder.
        if (options.noFileCopy) {
            record.filelocation = options.sourcePath;
            if (cardFolder && !record.recordings.isEmpty()) {
                record.filelocation = from.path();
                // The session's folder gets a link to the card's log; a failure is harmless.
                QFile::link(sourceLog, from.filePath(LogFileReader::LogFileName));
            }
            for (RecordingImportRecord &recording : record.recordings)
                recording.filename = from.filePath(recording.filename);
        } else {
            // The log must still be there: a removed card fails every file, and the user
            // is told once instead.
            if (!QFileInfo(sourceLog).isFile()) {
                stopForMissingLog(result, sourceLog);
                break;
            }
            if (options.createSubfolders
                && !LogFields::parseDate(record.startdate).isValid()) {
                // Without a start date the session has no dated folder: it alone stays
                // out.
                result.leftOut << LeftOutSession{
                    describeSession(record),
                    QStringLiteral("its start date \"%1\" cannot be read, so it has no dated "
                                   "folder")
                        .arg(record.startdate)};
                // The skipped session's files still count toward progress.
                advance(record.recordings.size());
                continue;
            }
            const QString target =
                options.createSubfolders
                    ? subFolderWithDateForSession(record, options.targetPath)
                    : (QDir().mkpath(options.targetPath) ? options.targetPath : QString());
            // No target ends the whole run and clears prepared, so nothing at all is handed over.
            if (target.isEmpty()) {
                result.stopTitle = TargetMissingTitle;
                result.stopText = TargetMissingText;
                result.prepared.clear();
                return result;
            }
            record.filelocation = target;
            const QDir to(target);
            bool whole = true;
            const QString targetLog = QDir::cleanPath(to.filePath(LogFileReader::LogFileName));
            // With dated folders off every session shares one targetLog, so the log is copied only
            // for the first of them.
            if (!logCopiedInto.contains(targetLog)) {
                const FileCopy log = copyFile(sourceLog, targetLog);
                if (log.ok) {
                    logCopiedInto << targetLog;
                } else {
                    // Without its log the session is not copied: its files stay on the card.
                    result.errors << CardCopyError{sourceLog, targetLog, log.message};
                    result.leftOut << LeftOutSession{describeSession(record), NotWhole};
                    advance(record.recordings.size());
                    continue;
                }
            }
            // Cancel is polled before each file; a cancel in mid-session leaves that session
            // incomplete.
            for (RecordingImportRecord &recording : record.recordings) {
                if (cancel && cancel->load()) {
                    whole = false;
                    break;
                }
                const QString name = recording.filename;
                const QString targetFile = to.filePath(name);
                const FileCopy copied = copyFile(from.filePath(name), targetFile);
                // After a failed file the loop keeps trying the rest, and the session is then left
                // out as a whole.
                if (!copied.ok) {
                    result.errors << CardCopyError{from.filePath(name), targetFile,
                                                   copied.message};
                    whole = false;
                    // A failure while the log is also gone means the card went away, so the rest
                    // of this session is not tried.
                    if (!QFileInfo(sourceLog).isFile()) {
                        logGone = true;
                        break;
                    }
                }
                recording.filename = targetFile;
                advance(1);
            }
            // An incomplete session goes to leftOut. The run then stops for a lost log or a
            // cancel, and otherwise moves on to the next session.
            if (!whole) {
                result.leftOut << LeftOutSession{describeSession(record), NotWhole};
                if (logGone) {
                    stopForMissingLog(result, sourceLog);
                    break;
                }
                if (cancel && cancel->load()) {
                    stopCancelled();
                    break;
                }
                continue;
            }
        }

        // This runs in both modes, so the MicTest- rename applies to the copies or, when nothing
        // is copied, to the files on the card.
        setAsideMicrophoneTests(record);
        record.location = options.location;
        record.project = options.project;
        // Example: flag item 0 gives NoFlag, and item 3 gives 2.
        record.flagged = options.flagItem <= 0 ? NoFlag : options.flagItem - 1;
        result.prepared << record;
    }
    return result;
}

} // namespace tessivar
