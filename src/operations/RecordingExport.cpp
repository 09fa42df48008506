/*
 * Copies or converts the sound files of recordings from their session folders into a target
 * folder. sources() reads each recording's file name, session folder and folder validity into
 * plain Source values. exportWaveFiles and copyRecordingstoDestination then work only on those
 * values: they check the cancellation token before each file and collect one failure sentence per
 * file. Both rely on copyOne, which never copies a file onto itself or over an existing one and
 * keeps the source's modification time. failureAlert turns the collected failures into a single
 * warning.
 */
#include "operations/RecordingExport.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "sound/EVRaw2Wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessivar {
namespace RecordingExport {

namespace {

QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("RecordingExport", text, disambiguation, n);
}

// A canonical path is empty for a file that does not exist, so a missing source never matches.
// Symlinks and relative spellings of the same file do match.
bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies `source` to `target` unless a file is there already; the failure names the file.
QString copyOne(const QString &source, const QString &target)
{
    // The self-copy check comes first, so copying a file onto itself is reported as such rather
    // than as "already exists".
    if (samePath(source, target))
        return tr("%1 was not copied onto itself.").arg(source);
    if (QFileInfo::exists(target))
        return tr("%1 already exists and was kept.").arg(target);
    if (!QFileInfo::exists(source))
        return tr("%1 does not exist.").arg(source);
    QFile file(source);
    if (!file.copy(target)) {
        // A half-written copy must not stay behind under the recording's name.
        if (QFileInfo::exists(target) && QFileInfo(target).size() != QFileInfo(source).size())
            QFile::remove(target);
        return tr("%1 could not be copied to %2: %3")
            .arg(source, QFileInfo(target).path(), file.errorString());
    }
    // The recording time is read from the file's modification time: keep it.
    QFile copy(target);
    // ExistingOnly stops this open from creating a file. If the open fails, the copy keeps its new
    // timestamp and is still counted as written.
    if (copy.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return {};
}

} // namespace

QString Source::path() const
{
    return QDir(folder).filePath(filename);
}

// folderValid needs a session that is not flagged invalid and has a non-empty location. A source
// with no session is still listed, but it is invalid.
QList<Source> sources(const QList<Recording *> &recordings)
{
    QList<Source> list;
    list.reserve(recordings.size());
    for (const Recording *recording : recordings) {
        if (!recording || recording->filename().isEmpty())
            continue;
        const Session *session = recording->mySession();
        Source source;
        source.filename = recording->filename();
        source.folder = session ? session->filelocation() : QString();
        source.folderValid = session && !session->fileLocationInvalid()
                             && !source.folder.isEmpty();
        list << source;
    }
    return list;
}

Outcome exportWaveFiles(const QList<Source> &sources, const QString &targetFolder,
                        const CancellationToken &token)
{
    Outcome outcome;
    const QDir target(targetFolder);
    for (const Source &source : sources) {
        if (token.isCancelled()) {
            outcome.cancelled = true;
            break;
        }
        // Sources in invalid folders are neither written nor listed as failures.
        if (!source.folderValid)
            continue;
        const QString path = source.path();
        if (!QFileInfo::exists(path)) {
            outcome.failures << tr("%1 does not exist.").arg(path);
            continue;
        }
        // The suffix is lowercased, so "x.WAV" is copied as well.
        if (QFileInfo(path).suffix().toLower() == QLatin1String("wav")) {
            // Already a WAV file: its header is not samples, so it goes as it is.
            const QString copy = target.filePath(source.filename);
            if (const QString failure = copyOne(path, copy); !failure.isEmpty())
                outcome.failures << failure;
            else
                outcome.written << source.filename;
            continue;
        }
        // The output file must be configured before samples are written. The name recorded is
        // taken from the converter's own target path, not built here.
        EVRaw2Wav converter(path, targetFolder);
        Status status = converter.configureOutputFile();
        if (status)
            status = converter.writeRawSamplesToWav();
        if (status)
            outcome.written << QFileInfo(converter.targetPath()).fileName();
        else
            outcome.failures << status.errorMessage();
    }
    return outcome;
}

Outcome copyRecordingstoDestination(const QList<Source> &sources, const QString &destination,
                                    const CancellationToken &token)
{
    Outcome outcome;
    // Works on a copy sorted by folder; the stable sort keeps selection order within each folder.
    QList<Source> sorted = sources;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Source &a, const Source &b) { return a.folder < b.folder; });
    const QDir target(destination);
    for (const Source &source : std::as_const(sorted)) {
        if (token.isCancelled()) {
            outcome.cancelled = true;
            break;
        }
        if (!source.folderValid)
            continue;
        const QString failure = copyOne(source.path(), target.filePath(source.filename));
        if (failure.isEmpty())
            outcome.written << source.filename;
        else
            outcome.failures << failure;
    }
    return outcome;
}

std::optional<Alert> failureAlert(const QString &title, const Outcome &outcome,
                                  QObject *window)
{
    if (outcome.failures.isEmpty())
        return std::nullopt;
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = title;
    // At most ten failures are listed. For example, with 13 failures the alert says 13 failed,
    // lists 10 and adds "… and 3 more."
    QStringList shown = outcome.failures.mid(0, 10);
    if (outcome.failures.size() > shown.size())
        shown << tr("… and %n more.", nullptr, int(outcome.failures.size() - shown.size()));
    alert.text = tr("%n file(s) failed:", nullptr, int(outcome.failures.size()))
                 + QLatin1Char('\n') + shown.join(QLatin1Char('\n'));
    alert.window = window;
    return alert;
}

} // namespace RecordingExport
} // namespace tessivar
