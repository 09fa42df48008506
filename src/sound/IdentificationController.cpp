#include "sound/IdentificationController.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "sound/IdentificationHandOff.h"
#include "sound/IdentificationProgram.h"
#include "sound/ResultImport.h"
#include "store/ObjectContext.h"

namespace tessivar {

namespace {

HandOffItem itemFor(const ObjectId &id, const Recording &r)
{
    const Session *session = r.mySession();
    return {id, session ? session->filelocation() : QString(), r.filename(),
            r.callCount().value_or(0)};
}

} // namespace

IdentificationController::IdentificationController(ObjectContext *context,
                                                   ResultImportQueue *imports,
                                                   WatchTimerFactory timers, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_imports(imports),
      m_program(new IdentificationProgram(this)),
      m_watcher(new ResultWatcher(std::move(timers), this))
{
    connect(m_program, &IdentificationProgram::failed, this, [this](const QString &message) {
        Q_EMIT userMessage(message);
        runPending();
    });
    connect(m_program, &IdentificationProgram::finished, this,
            &IdentificationController::runPending);
    connect(m_watcher, &ResultWatcher::importRequested, this,
            [this](const QList<ObjectId> &recordings) {
                m_imports->importResultsWorker(recordings, m_options.importBatchSize);
            });
}

IdentificationController::~IdentificationController() = default;

void IdentificationController::importResults(const QList<Session *> &selectedSessions,
                                             const QList<Recording *> &selectedRecordings)
{
    for (Session *session : selectedSessions)
        session->setChangedate(session->environment().currentTime());
    QList<ObjectId> ids;
    ids.reserve(selectedRecordings.size());
    for (const Recording *r : selectedRecordings)
        ids.append(r->objectId());
    m_imports->importResultsWorker(ids, m_options.importBatchSize);
}

void IdentificationController::identifySpecies(const QList<Recording *> &selection)
{
    QList<HandOffItem> items;
    for (const Recording *r : selection)
        items.append(itemFor(r->objectId(), *r));
    runProgram(IdentificationHandOff::plan(items).tables);
}

void IdentificationController::automaticHandOff(const QList<ObjectId> &recordings)
{
    if (!m_options.autoImportResults || !m_context)
        return;
    if (m_options.program.trimmed().isEmpty()) {
        Q_EMIT userMessage(IdentificationProgram::notConfiguredMessage(m_options.preferencesFile));
        return;
    }
    QList<HandOffItem> items;
    for (const ObjectId &id : recordings) {
        auto object = m_context->existingObject(id);
        if (auto *r = object ? dynamic_cast<Recording *>(*object) : nullptr)
            items.append(itemFor(id, *r));
    }
    const HandOffPlan plan = IdentificationHandOff::plan(items);
    const double wait = IdentificationHandOff::waitingTime(
        plan.tables.size(), m_options.networkStorage,
        plan.tables.isEmpty() ? QString() : plan.tables.first());
    // Watch first, so that no result file is written before the watch sees it.
    m_watcher->watch(plan.folders, wait, m_options.networkStorage);
    runProgram(IdentificationHandOff::sortedTables(plan.tables));
}

void IdentificationController::callFindingFinished(const QList<ObjectId> &recordings,
                                                   const QStringList &tables, bool blocking)
{
    if (!m_options.autoImportResults)
        return;
    if (blocking)
        runProgram(IdentificationHandOff::sortedTables(tables));
    else
        automaticHandOff(recordings);
}

void IdentificationController::runProgram(const QStringList &tables)
{
    if (m_options.program.trimmed().isEmpty()) {
        Q_EMIT userMessage(IdentificationProgram::notConfiguredMessage(m_options.preferencesFile));
        return;
    }
    // Nothing to identify: starting the program without tables would only confuse it.
    if (tables.isEmpty())
        return;
    // One program at a time; a second hand-off waits rather than being lost.
    if (m_program->isRunning()) {
        for (const QString &t : tables)
            if (!m_pending.contains(t))
                m_pending.append(t);
        return;
    }
    m_program->run(m_options.program, tables);
}

void IdentificationController::runPending()
{
    if (m_pending.isEmpty() || m_program->isRunning())
        return;
    const QStringList tables = IdentificationHandOff::sortedTables(m_pending);
    m_pending.clear();
    runProgram(tables);
}

} // namespace tessivar
