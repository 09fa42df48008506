/*
 * Adds sound files to a session in the background. addRecordingsFromArray runs its checks on the
 * GUI thread: the session must exist and be saved, the files must form a plan, and the user must
 * agree when the folder differs from the session's file location. A pool thread then reads the
 * files and makes the records through the store. workerDone handles the result on the GUI thread,
 * and finish emits finished before the adder deletes itself. An early exit returns false and
 * deletes the adder without emitting finished.
 */
#include "operations/RecordingAdder.h"

#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Session.h"
#include "operations/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>

namespace tessivar {

RecordingAdder::RecordingAdder(EVDocument &document, UserInterfaceService &ui, Options options,
                               QObject *window)
    : QObject(&document), m_document(&document), m_ui(ui), m_options(std::move(options)),
      m_window(window)
{
}

void RecordingAdder::alert(const Alert &alert)
{
    Alert shown = alert;
    shown.window = m_window;
    m_ui.alert(shown);
}

bool RecordingAdder::addRecordingsFromArray(const QStringList &paths, const ObjectId &sessionId)
{
    // Every early exit deletes the adder, so a caller must not use it after a false return.
    const auto giveUp = [this] {
        deleteLater();
        return false;
    };
    ObjectContext &context = *m_document->managedObjectContext();
    auto found = context.existingObject(sessionId);
    auto *session = found ? dynamic_cast<Session *>(found.value()) : nullptr;
    if (!session) {
        alert(simpleAlert(AlertStyle::Warning, tr("No session"),
               tr("The session to add recordings to no longer exists.")));
        return giveUp();
    }
    // The worker's records need the session's stored identity.
    if (session->objectId().isTemporary()) {
        if (Status saved = m_document->save(); !saved) {
            alert(simpleAlert(AlertStyle::Critical, tr("The session could not be saved"),
                   saved.errorMessage()));
            return giveUp();
        }
    }
    m_session = session->objectId();

    auto plan = RecordingAddition::planFiles(paths);
    if (!plan) {
        // Only a single path that is a folder gets the plan's own error message; anything else
        // gets the generic alert about missing sound files.
        if (paths.size() == 1 && QFileInfo(paths.first()).isDir())
            alert(simpleAlert(AlertStyle::Warning, tr("Folder not readable"), plan.errorMessage()));
        else
            alert(RecordingAddition::noSoundFilesAlert());
        return giveUp();
    }
    m_plan = plan.value();

    const QString location = session->filelocation();
    // Paths are compared after cleaning, so a trailing slash does not trigger the question. An
    // empty file location never asks.
    if (!location.isEmpty() && QDir::cleanPath(location) != m_plan.folder) {
        if (m_ui.alert([this] {
                Alert a = RecordingAddition::differentLocationAlert();
                a.window = m_window;
                return a;
            }())
            != 1)
            return giveUp();
    }

    RecordingAddition::Settings settings = RecordingAddition::settingsFor(
        *session, m_options.delayFactor, m_options.daylightSavingAdjustment);
    settings.zone = m_options.zone;
    settings.now = m_options.now;

    if (DocumentWorkQueues *queues = m_document->workQueues()) {
        // m_counted makes sure workerDone gives the count back only once, and only when it was
        // taken.
        queues->incrementBgOPs();
        m_counted = true;
    }
    // The worker gets copies of everything it uses and a QPointer to the adder, so it never
    // touches the adder's own members from the pool thread.
    const QStringList files = m_plan.files;
    const RecordingAddition::Plan planned = m_plan;
    const ObjectId id = m_session;
    // The shared pointer keeps the store alive while the worker runs, even if the document closes.
    const std::shared_ptr<Store> store = m_document->store();
    QPointer<RecordingAdder> self(this);
    QThreadPool::globalInstance()->start([self, files, settings, planned, id, store] {
        WorkerResult result;
        result.batch = RecordingAddition::readFiles(files, settings);
        if (result.batch)
            result.made = RecordingAddition::makeRecords(store, id, planned,
                                                         result.batch.value());
        // Delivered on the GUI thread after the merge of the save, which was posted first;
        // dropped when the adder went with its document.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result] {
                if (self)
                    self->workerDone(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void RecordingAdder::workerDone(const WorkerResult &result)
{
    // The background count is given back first, so it is returned on every path below.
    if (m_counted && m_document && m_document->workQueues()) {
        m_document->workQueues()->decrementBgOPs();
        m_counted = false;
    }
    if (!m_document) {
        finish(-1);
        return;
    }
    // A read failure is a warning and a failure to make the records is critical. In both cases
    // finished reports -1 and no undo is registered.
    if (!result.batch) {
        alert(simpleAlert(AlertStyle::Warning, tr("No recordings were added"),
                          result.batch.errorMessage()));
        finish(-1);
        return;
    }
    if (!result.made) {
        alert(simpleAlert(AlertStyle::Critical, tr("No recordings were added"),
                          result.made.errorMessage()));
        finish(-1);
        return;
    }
    // Undo is registered before the skipped-files alert is shown, so the records can be undone
    // whatever the user does with that alert.
    RecordingAddition::registerUndo(*m_document, result.made.value());
    if (auto skipped = RecordingAddition::skippedAlert(result.batch.value()))
        alert(*skipped);
    // Reports the number of recordings made, which can be fewer than the files given when some
    // were skipped.
    finish(int(result.made->recordings.size()));
}

void RecordingAdder::finish(int added)
{
    // finished always carries the session's stored id, including with -1 on failure.
    Q_EMIT finished(added, m_session);
    deleteLater();
}

} // namespace tessivar
