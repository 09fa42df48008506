/*
 * Deletes recordings from a document after asking whether their files go to the trash as well.
 * deleteRecordings resolves the ids to recordings and asks question(). On "Yes" it builds a plan
 * with planFiles and runs trashFiles, or the given runner, while the document's work queues count
 * one background operation; only the recordings the worker handled are then deleted by
 * deleteRecords, which also stamps and recounts their sessions. On "No" every resolved recording
 * is deleted and no file is touched. deleteRecordingsFiles trashes only the sound files from
 * soundFiles and keeps every record.
 */
#include "operations/RecordingDeletion.h"

#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "model/ModelEnvironment.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "operations/SessionRemoval.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDeletion, "tessivar.operations.deletion")

namespace tessivar {
namespace RecordingDeletion {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingDeletion", text);
}

// A recording without a session gives an empty folder, which every caller treats as having no
// files.
QString folderOf(const Recording *recording)
{
    const Session *session = recording->mySession();
    return session ? session->filelocation() : QString();
}

// Replaces only the last extension; a dot at index 0, or no dot, counts as no extension. For
// example "a.b.wav" with "csv" gives "a.b.csv", ".hidden" gives ".hidden.csv" and "rec" gives
// "rec.csv".
QString withSuffix(const QString &name, const QString &suffix)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + suffix;
}

} // namespace

// The button order must match Answer (Yes 0, Cancel 1, No 2), because deleteRecordings compares
// the returned index against those values.
Alert question(QObject *window)
{
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = tr("Delete files as well?");
    alert.text = tr("Move recordings and related files to the trash as well?");
    alert.buttons = {tr("Yes"), tr("Cancel"), tr("No")};
    alert.cancelButton = Cancel;
    alert.window = window;
    return alert;
}

QList<RecordingFiles> planFiles(const QList<Recording *> &recordings)
{
    struct Entry {
        Recording *recording;
        QString folder;
    };
    // Each entry carries its folder so the folder is read once. The stable sort groups recordings
    // by folder and keeps selection order within a folder; recordings with an empty folder sort
    // first.
    QList<Entry> sorted;
    sorted.reserve(recordings.size());
    for (Recording *recording : recordings)
        if (recording)
            sorted.append({recording, folderOf(recording)});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry &a, const Entry &b) { return a.folder < b.folder; });

    QList<RecordingFiles> plan;
    plan.reserve(sorted.size());
    // Paths already given to an earlier recording. For example, "x.raw" and "x.wav" in one folder
    // both yield "x.csv", but only the first recording gets it, so no path is trashed twice.
    QSet<QString> planned;
    for (const Entry &entry : std::as_const(sorted)) {
        RecordingFiles files{entry.recording->objectId(), {}};
        const QString name = entry.recording->filename();
        if (!entry.folder.isEmpty() && !name.isEmpty()) {
            const QDir folder(entry.folder);
            for (const QString &candidate :
                 {name, withSuffix(name, QStringLiteral("csv")),
                  withSuffix(name, QStringLiteral("evCalls")),
                  withSuffix(name, QStringLiteral("res"))}) {
                const QString path = folder.filePath(candidate);
                // Existence is checked when the plan is made, so files missing at that moment
                // never reach the trash.
                if (planned.contains(path) || !QFileInfo::exists(path))
                    continue;
                planned.insert(path);
                files.paths << path;
            }
        }
        // A recording is appended even with no paths so that it still counts as handled and its
        // record is deleted.
        plan << files;
    }
    return plan;
}

TrashOutcome trashFiles(const QList<RecordingFiles> &plan, const FileTrash &trash,
                        const CancellationToken &token,
                        const std::function<void(int done)> &progress)
{
    TrashOutcome outcome;
    outcome.handled.reserve(plan.size());
    int done = 0;
    for (const RecordingFiles &files : plan) {
        // The token is checked before each recording. Recordings after the cancel point are
        // neither trashed nor listed in handled, so their records stay.
        if (token.isCancelled()) {
            outcome.cancelled = true;
            break;
        }
        // A recording counts as handled whatever the trash refuses; the refused paths are only
        // collected for the alert.
        outcome.stayed << trash.trash(files.paths);
        outcome.handled << files.recording;
        if (progress)
            progress(++done);
    }
    if (!outcome.stayed.isEmpty())
        qCWarning(lcDeletion, "%lld errors", qlonglong(outcome.stayed.size()));
    return outcome;
}

// Ids that no longer resolve to a Recording are skipped. Each session is gathered once, before any
// deletion. Its count is set only after the delete loop, so myRecordings reflects what is left.
void deleteRecords(EVDocument &document, const QList<ObjectId> &ids)
{
    ObjectContext &context = *document.managedObjectContext();
    QList<Session *> sessions;
    QList<Recording *> recordings;
    for (const ObjectId &id : ids) {
        auto found = context.existingObject(id);
        auto *recording = found ? dynamic_cast<Recording *>(found.value()) : nullptr;
        if (!recording)
            continue;
        recordings << recording;
        if (Session *session = recording->mySession(); session && !sessions.contains(session))
            sessions << session;
    }
    if (recordings.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    for (Session *session : std::as_const(sessions))
        session->setChangedate(now);
    for (Recording *recording : std::as_const(recordings))
        if (Status deleted = context.deleteObject(recording); !deleted)
            qCWarning(lcDeletion).noquote() << deleted.errorMessage();
    for (Session *session : std::as_const(sessions))
        session->setRecordingsCount(qint64(session->myRecordings().size()));
}

// Gives only the sound file of each recording, never the companions. A duplicate path keeps its
// first position.
QStringList soundFiles(const QList<Recording *> &recordings)
{
    QStringList paths;
    QSet<QString> seen;
    for (const Recording *recording : recordings) {
        if (!recording)
            continue;
        const QString folder = folderOf(recording);
        const QString name = recording->filename();
        if (folder.isEmpty() || name.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(name);
        if (!seen.contains(path)) {
            seen.insert(path);
            paths << path;
        }
    }
    return paths;
}

// Reuses the text from SessionRemoval that lists the stayed files; only the title differs.
Alert stayedAlert(const QStringList &stayed, QObject *window)
{
    Alert alert = SessionRemoval::stayedAlert(stayed, window);
    alert.title = tr("Not able to delete all files!");
    return alert;
}

namespace {

// Ids that are missing or do not name a Recording are dropped silently; the order of the ids is
// kept.
QList<Recording *> recordingsOf(EVDocument &document, const QList<ObjectId> &ids)
{
    ObjectContext &context = *document.managedObjectContext();
    QList<Recording *> recordings;
    for (const ObjectId &id : ids) {
        auto found = context.existingObject(id);
        if (auto *recording = found ? dynamic_cast<Recording *>(found.value()) : nullptr)
            recordings << recording;
    }
    return recordings;
}

} // namespace

CommandOutcome deleteRecordings(EVDocument &document, const QList<ObjectId> &ids,
                                UserInterfaceService &ui, QObject *window,
                                const FileRunner &run)
{
    CommandOutcome outcome;
    const QList<Recording *> recordings = recordingsOf(document, ids);
    // An empty selection is reported as cancelled, so the caller sees that nothing changed.
    if (recordings.isEmpty()) {
        outcome.cancelled = true;
        return outcome;
    }
    const int answer = ui.alert(question(window));
    // Any answer other than "Yes" or "No", including "Cancel", leaves both documents and files
    // untouched.
    if (answer != Yes && answer != No) {
        outcome.cancelled = true;
        return outcome;
    }
    QList<ObjectId> toDelete;
    if (answer == Yes) {
        const QList<RecordingFiles> plan = planFiles(recordings);
        DocumentWorkQueues *queues = document.workQueues();
        // The count surrounds the file work, which returns only when it is finished, so the
        // decrement comes after the work in both paths.
        if (queues)
            queues->incrementBgOPs();
        // With no runner, trashFiles runs here on the calling thread with its default token and no
        // progress callback.
        TrashOutcome trashed = run ? run(plan) : trashFiles(plan, FileTrash());
        if (queues)
            queues->decrementBgOPs();
        // Only the handled recordings lose their records; after a cancel the rest are kept.
        toDelete = trashed.handled;
        outcome.stayed = trashed.stayed;
    } else {
        for (const Recording *recording : recordings)
            toDelete << recording->objectId();
    }
    deleteRecords(document, toDelete);
    // Counts the ids handed to deleteRecords.
    outcome.deleted = int(toDelete.size());
    if (!outcome.stayed.isEmpty())
        ui.alert(stayedAlert(outcome.stayed, window));
    return outcome;
}

QStringList deleteRecordingsFiles(EVDocument &document, const QList<ObjectId> &ids,
                                  UserInterfaceService &ui, QObject *window,
                                  const FileTrash &trash)
{
    // Records and companion files are left as they are; the refused paths are both shown and
    // returned.
    const QStringList stayed = trash.trash(soundFiles(recordingsOf(document, ids)));
    if (!stayed.isEmpty())
        ui.alert(stayedAlert(stayed, window));
    return stayed;
}

} // namespace RecordingDeletion
} // namespace tessivar
