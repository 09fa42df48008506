/*
 * Deletes sessions from a document and, when asked, moves their files to the trash in the
 * background. removeSessions resolves the ids and asks a question only when the sessions count
 * recordings. It plans each session's files with filesOf while the records still exist, then
 * queues four trash operations per session, all sharing one Pending record. After that it deletes
 * and saves through deleteSessions. The last operation to finish posts the refused paths to the
 * document's thread.
 */
#include "operations/SessionRemoval.h"

#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcRemoval, "tessivar.operations.removal")

namespace tessivar {
namespace SessionRemoval {

namespace {

QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    // n feeds the %n plural form; it is -1 for texts that have none.
    return QCoreApplication::translate("SessionRemoval", text, disambiguation, n);
}

QString withSuffix(const QString &name, const QString &suffix)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The suffix replaces the last extension: "a.b.wav" gives "a.b.csv" and "a" gives "a.csv". A
    // leading dot is not an extension, so ".x" gives ".x.csv".
    return (dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + suffix;
}

QList<Session *> sessionsOf(EVDocument &document, const QList<ObjectId> &ids)
{
    QList<Session *> sessions;
    ObjectContext &context = *document.managedObjectContext();
    for (const ObjectId &id : ids) {
        auto found = context.existingObject(id);
        // Ids that resolve to nothing, or to something other than a session, are skipped.
        if (auto *session = found ? dynamic_cast<Session *>(found.value()) : nullptr)
            sessions << session;
    }
    return sessions;
}

// What the queued operations of one removal share: the refused paths and the number of
// operations still to run. The last one hands the paths to the GUI thread.
struct Pending {
    // Counts down from four per session; whichever operation takes it to zero reports.
    std::atomic<int> remaining{0};
    QMutex mutex;
    QStringList stayed;
    std::function<void(const QStringList &)> done;
    // Becomes null if the document is destroyed before the last operation finishes, and then
    // nothing is posted.
    QPointer<EVDocument> document;
};

} // namespace

FolderFiles filesOf(const Session &session)
{
    FolderFiles files;
    files.folder = session.filelocation();
    if (files.folder.isEmpty())
        return files;
    const QDir folder(files.folder);
    QSet<QString> seen;
    const QList<Recording *> recordings = session.myRecordings();
    files.sounds.reserve(recordings.size());
    for (const Recording *recording : recordings) {
        const QString name = recording->filename();
        // Recordings that share a file name list it once, so the trash is not asked twice for one
        // path.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        if (QFileInfo::exists(folder.filePath(name)))
            files.sounds << name;
    }
    // Companions are derived only from sound files that exist, so the companions of a missing
    // sound are left alone.
    const auto companions = [&](const QString &suffix) {
        QStringList names;
        for (const QString &sound : std::as_const(files.sounds)) {
            const QString name = withSuffix(sound, suffix);
            if (QFileInfo::exists(folder.filePath(name)))
                names << name;
        }
        return names;
    };
    files.csv = companions(QStringLiteral("csv"));
    files.evCalls = companions(QStringLiteral("evCalls"));
    files.res = companions(QStringLiteral("res"));
    return files;
}

Alert question(QObject *window)
{
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = tr("Remove all files?");
    alert.text = tr("Remove recordings and derived files of the selected sessions as well? "
                    "All files will be moved to the trash.");
    // The button order matches the Answer indexes that removeSessions compares against.
    alert.buttons = {tr("Yes"), tr("Cancel"), tr("No")};
    alert.cancelButton = Cancel;
    alert.window = window;
    return alert;
}

Alert stayedAlert(const QStringList &stayed, QObject *window)
{
    QStringList folders;
    for (const QString &path : stayed) {
        // Each folder is kept once, in the order the paths first name it.
        const QString folder = QFileInfo(path).path();
        if (!folders.contains(folder))
            folders << folder;
    }
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = tr("Files left in place");
    alert.text = tr("%n file(s) could not be moved to the trash and stay in %1.", nullptr,
                    int(stayed.size()))
                     .arg(folders.join(QStringLiteral(", ")));
    alert.window = window;
    return alert;
}

Status deleteSessions(EVDocument &document, const QList<ObjectId> &ids)
{
    ObjectContext &context = *document.managedObjectContext();
    context.beginUndoGroup(tr(UndoName.toLatin1().constData()));
    // A failed delete is logged and the remaining sessions still go. The save's status is what the
    // caller gets back.
    for (Session *session : sessionsOf(document, ids))
        if (Status deleted = context.deleteObject(session); !deleted)
            qCWarning(lcRemoval).noquote() << deleted.errorMessage();
    context.endUndoGroup();
    return document.save();
}

Outcome removeSessions(EVDocument &document, const QList<ObjectId> &ids,
                       UserInterfaceService &ui, QObject *window, const FileTrash &trash,
                       std::function<void(const QStringList &stayed)> stayed)
{
    Outcome outcome;
    const QList<Session *> sessions = sessionsOf(document, ids);
    // When nothing resolves, the call reports cancelled, with nothing deleted or saved.
    if (sessions.isEmpty()) {
        outcome.cancelled = true;
        return outcome;
    }
    qint64 recordings = 0;
    // A session without a stored count adds 0. The question is asked only when the total is at
    // least one.
    for (const Session *session : sessions)
        recordings += session->recordingsCount().value_or(0);

    bool withFiles = false;
    if (recordings >= 1) {
        const int answer = ui.alert(question(window));
        // Any answer other than Yes or No, such as Cancel, stops before anything is touched.
        if (answer != Yes && answer != No) {
            outcome.cancelled = true;
            return outcome;
        }
        withFiles = answer == Yes;
    }

    if (withFiles) {
        QList<FolderFiles> plans;
        // The plans are read before deleteSessions runs, while each session still has its folder
        // and recordings.
        for (const Session *session : sessions)
            plans << filesOf(*session);
        DocumentWorkQueues *queues = document.workQueues();
        auto pending = std::make_shared<Pending>();
        pending->done = std::move(stayed);
        pending->document = &document;
        // Every session counts four operations, one per list, even when a list is empty: two
        // sessions give 8.
        pending->remaining = int(plans.size()) * 4;
        outcome.fileOperations = pending->remaining;
        const auto finishOne = [pending](QStringList refused) {
            if (!refused.isEmpty()) {
                // stayed is shared by every queued operation, so appends to it are made under the
                // mutex.
                QMutexLocker lock(&pending->mutex);
                pending->stayed << refused;
            }
            // Only the call that brings the count to zero goes on; earlier calls return here.
            if (--pending->remaining > 0)
                return;
            QStringList all;
            {
                QMutexLocker lock(&pending->mutex);
                all = pending->stayed;
            }
            if (!all.isEmpty())
                qCWarning(lcRemoval).noquote() << all.size() << "files stayed:" << all;
            // The call is queued to the document's thread, so done runs there rather than on the
            // queue's thread.
            if (pending->document && pending->done)
                QMetaObject::invokeMethod(
                    pending->document.data(),
                    [pending, all] { pending->done(all); }, Qt::QueuedConnection);
        };
        for (const FolderFiles &plan : std::as_const(plans)) {
            for (const QStringList *names : {&plan.sounds, &plan.csv, &plan.evCalls, &plan.res}) {
                QStringList paths;
                paths.reserve(names->size());
                const QDir folder(plan.folder);
                for (const QString &name : *names)
                    paths << folder.filePath(name);
                queues->otherTasksQueue()->addOperation(
                    [queues, paths, trash, finishOne](const CancellationToken &) {
                        // The count is raised only around the trash call itself.
                        queues->incrementBgOPs();
                        QStringList refused = trash.trash(paths);
                        queues->decrementBgOPs();
                        finishOne(std::move(refused));
                    });
            }
        }
    }

    outcome.removed = int(sessions.size());
    outcome.saved = deleteSessions(document, ids);
    return outcome;
}

} // namespace SessionRemoval
} // namespace tessivar
