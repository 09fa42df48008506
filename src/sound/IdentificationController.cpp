/*
 * Coordinates an external identification program and the import of its results. Manual and
 * automatic hand-offs wait in a FIFO queue, and startNext() runs one at a time through
 * IdentificationProgram. Its finished or failed signal ends the hand-off in programEnded(). For
 * automatic hand-offs, the result files are stamped before the run and a ResultWatcher watch runs
 * alongside the program. When the program ends, changed files are imported at once and the rest
 * get a fallback watch, whose importRequested triggers the import. Every import first saves an
 * edited document, then goes through ResultImportQueue.
 */
#include "sound/IdentificationController.h"

#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "sound/IdentificationHandOff.h"
#include "sound/IdentificationProgram.h"
#include "sound/ResultFile.h"
#include "sound/ResultImport.h"
#include "store/ObjectContext.h"

#include <QDir>
#include <QFileInfo>

namespace tessivar {

namespace {

HandOffItem itemFor(const ObjectId &id, const Recording &r)
{
    // Without a session the folder is empty, and a missing call count becomes 0.
    const Session *session = r.mySession();
    return {id, session ? session->filelocation() : QString(), r.filename(),
            r.callCount().value_or(0)};
}

} // namespace

IdentificationController::IdentificationController(EVDocument *document,
                                                   ResultImportQueue *imports,
                                                   WatchTimerFactory timers, QObject *parent)
    : QObject(parent),
      m_document(document),
      m_imports(imports),
      m_program(new IdentificationProgram(this)),
      m_watcher(new ResultWatcher(std::move(timers), this))
{
    // A failure shows its message and then ends the running hand-off as unsuccessful. finished
    // ends it as successful.
    connect(m_program, &IdentificationProgram::failed, this, [this](const QString &message) {
        Q_EMIT userMessage(message);
        programEnded(false);
    });
    connect(m_program, &IdentificationProgram::finished, this,
            [this] { programEnded(true); });
    connect(m_watcher, &ResultWatcher::importRequested, this,
            &IdentificationController::watchEnded);
}

IdentificationController::~IdentificationController() = default;

QString IdentificationController::handedOverMessage(int tables)
{
    const QString handed =
        tables == 1 ? tr("The identification program has identified 1 call-measurement table.")
                    : tr("The identification program has identified %1 call-measurement "
                         "tables.").arg(tables);
    return handed + QLatin1Char(' ')
           + tr("Choose Analysis ▸ Import Results to take its results into the recordings.");
}

QString IdentificationController::noCallsMessage()
{
    return tr("None of the selected recordings has calls, so there is nothing to identify. "
              "Find their calls first (Analysis ▸ Find Calls).");
}

void IdentificationController::importResults(const QList<Session *> &selectedSessions,
                                             const QList<Recording *> &selectedRecordings)
{
    // The change dates are set before the save below, so the save includes them. If the save
    // fails, the dates stay set but nothing is imported.
    for (Session *session : selectedSessions)
        session->setChangedate(session->environment().currentTime());
    QList<ObjectId> ids;
    ids.reserve(selectedRecordings.size());
    for (const Recording *r : selectedRecordings)
        ids.append(r->objectId());
    if (!saveBeforeImport())
        return;
    m_imports->importResultsWorker(ids, m_options.importBatchSize);
}

void IdentificationController::identifySpecies(const QList<Recording *> &selection)
{
    // The program is checked first, so an unconfigured program is reported instead of the "no
    // calls" message.
    if (!checkProgram())
        return;
    QList<HandOffItem> items;
    for (const Recording *r : selection)
        items.append(itemFor(r->objectId(), *r));
    HandOff handOff;
    // A manual hand-off carries only tables: no folders and no result files, so startNext() starts
    // no watch for it.
    handOff.tables = IdentificationHandOff::plan(items).tables;
    if (handOff.tables.isEmpty()) {
        Q_EMIT userMessage(noCallsMessage());
        return;
    }
    enqueue(std::move(handOff));
}

void IdentificationController::automaticHandOff(const QList<ObjectId> &recordings)
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    if (!m_options.autoImportResults || !context || !checkProgram())
        return;
    QList<HandOffItem> items;
    for (const ObjectId &id : recordings) {
        // Ids that no longer exist, or that are not Recordings, are dropped.
        auto object = context->existingObject(id);
        if (auto *r = object ? dynamic_cast<Recording *>(*object) : nullptr)
            items.append(itemFor(id, *r));
    }
    const HandOffPlan plan = IdentificationHandOff::plan(items);
    // Nothing to identify: starting the program without tables would only confuse it.
    if (plan.tables.isEmpty())
        return;
    HandOff handOff;
    handOff.automatic = true;
    // The tables are sorted because startNext() passes the first table to waitingTime().
    handOff.tables = IdentificationHandOff::sortedTables(plan.tables);
    handOff.folders = plan.folders;
    // Only recordings with calls get a result file to watch. Its path is derived from the sound
    // file folder/filename.
    for (const HandOffItem &item : items)
        if (item.callCount > 0)
            handOff.resultFiles.insert(item.recording,
                                       ResultFile::pathForSoundFile(
                                           QDir(item.folder).filePath(item.filename)));
    enqueue(std::move(handOff));
}

void IdentificationController::callFindingFinished(const QList<ObjectId> &recordings,
                                                   const QStringList &tables, bool blocking)
{
    // With automatic import off, neither mode hands anything over.
    if (!m_options.autoImportResults)
        return;
    if (!blocking) {
        automaticHandOff(recordings);
        return;
    }
    // A blocking run hands over only its tables as a non-automatic hand-off. It then ends with the
    // handedOver message, and no watch or import follows.
    if (!checkProgram() || tables.isEmpty())
        return;
    HandOff handOff;
    handOff.tables = IdentificationHandOff::sortedTables(tables);
    enqueue(std::move(handOff));
}

bool IdentificationController::checkProgram()
{
    // A path made only of whitespace counts as not configured.
    if (!m_options.program.trimmed().isEmpty())
        return true;
    Q_EMIT userMessage(IdentificationProgram::notConfiguredMessage());
    return false;
}

void IdentificationController::enqueue(HandOff handOff)
{
    m_waiting.push_back(std::move(handOff));
    startNext();
}

void IdentificationController::startNext()
{
    // One program at a time; a later hand-off waits rather than being lost.
    if (m_running || m_waiting.empty())
        return;
    // m_running is engaged exactly while a program runs. It is cleared in programEnded().
    m_running = std::move(m_waiting.front());
    m_waiting.pop_front();
    HandOff &handOff = *m_running;
    if (handOff.automatic) {
        // A missing file gets the default stamp, whose exists is false. A file created later
        // therefore always differs from it.
        for (auto it = handOff.resultFiles.cbegin(); it != handOff.resultFiles.cend(); ++it)
            handOff.before.insert(it.key(), stampOf(it.value()));
        // The watch starts with the program, so that its waiting time is the program's.
        handOff.watch = m_watcher->watch(
            handOff.folders,
            IdentificationHandOff::waitingTime(handOff.tables.size(), m_options.networkStorage,
                                               handOff.tables.first()),
            m_options.networkStorage);
    }
    // A program that cannot start reports it through `failed`, which ends this hand-off.
    m_program->run(m_options.program, handOff.tables);
}

IdentificationController::Stamp IdentificationController::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A stamp is existence, modification time and size. Rewriting a file with the same time and
    // size is not seen as a change.
    return {true, info.lastModified(), info.size()};
}

void IdentificationController::programEnded(bool succeeded)
{
    // Ending signals that arrive when no hand-off runs are ignored.
    if (!m_running)
        return;
    // The hand-off is moved out and cleared before startNext() below can put the next one into
    // m_running.
    HandOff handOff = std::move(*m_running);
    m_running.reset();
    if (!handOff.automatic) {
        // The message appears only on success, but the next hand-off starts either way.
        if (succeeded)
            Q_EMIT handedOver(handedOverMessage(int(handOff.tables.size())));
        startNext();
        return;
    }
    // The program has ended: what it wrote is complete. Those recordings are imported
    // now; the watch stays only for results that a program returning early writes later.
    m_watcher->cancel(handOff.watch);
    QList<ObjectId> written;
    QMap<QString, QList<ObjectId>> pending;
    qsizetype pendingCount = 0;
    for (auto it = handOff.folders.cbegin(); it != handOff.folders.cend(); ++it) {
        for (const ObjectId &id : it.value()) {
            const QString path = handOff.resultFiles.value(id);
            // A file counts as written when it exists now and its stamp differs. For example,
            // {false} before and existing now means written. {true, t, 100} before and after means
            // pending.
            if (stampOf(path).exists && !(stampOf(path) == handOff.before.value(id))) {
                written.append(id);
            } else {
                pending[it.key()].append(id);
                ++pendingCount;
            }
        }
    }
    if (!written.isEmpty())
        importAwaited(written);
    // A failed program was reported; what it did not write keeps its earlier results.
    if (succeeded && pendingCount > 0) {
        // QMap iterates keys in order, so the waiting time is based on the first file of the
        // alphabetically first pending folder. It uses an empty path when that folder's list is
        // empty.
        const QString first = pending.first().isEmpty()
                                  ? QString()
                                  : handOff.resultFiles.value(pending.first().first());
        // Only ids stored here may import in watchEnded(), and removing one there makes each
        // fallback watch import at most once.
        m_fallbackWatches.insert(m_watcher->watch(
            pending,
            IdentificationHandOff::waitingTime(pendingCount, m_options.networkStorage, first),
            m_options.networkStorage));
    }
    startNext();
}

void IdentificationController::watchEnded(const QList<ObjectId> &recordings, quint64 watch)
{
    // The watch that ran with the program has no say: the program's end decided (even when
    // this request was already on its way then). Only a fallback watch imports.
    if (m_fallbackWatches.remove(watch))
        importAwaited(recordings);
}

bool IdentificationController::saveBeforeImport()
{
    // Without a document, or when nothing has been edited, the import proceeds without saving.
    if (!m_document || !m_document->isDocumentEdited())
        return true;
    const Status saved = m_document->save();
    if (saved)
        return true;
    Q_EMIT userMessage(tr("The database could not be saved before the results were imported, "
                          "so they were not imported: %1 Save the database, then choose "
                          "Analysis ▸ Import Results.")
                           .arg(saved.errorMessage()));
    return false;
}

void IdentificationController::importAwaited(const QList<ObjectId> &recordings)
{
    // An empty list returns before any save is attempted.
    if (recordings.isEmpty() || !saveBeforeImport())
        return;
    m_imports->importResultsWorker(recordings, m_options.importBatchSize, true);
}

} // namespace tessivar
