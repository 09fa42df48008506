/*
 * Runs the call-analysis commands of one document. It checks the selection's folders and files,
 * then either queues call finding in batches on the document's analysis queue or runs it on a
 * thread of its own, and it queues reset and clean batches on the cleaning queue. Each queued
 * finding run is a shared Run kept in m_runs; its batches post partial reports back to the GUI
 * thread, where batchDone adds them up and finishRun reports the run once and drops it. Runs whose
 * batches were dropped by a cancel are ended by the queue's drain instead.
 */
#include "sound/CallAnalysisController.h"

#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "services/UserInterfaceService.h"
#include "sound/RecordingCallAnalysis.h"
#include "sound/SoundLog.h"
#include "store/ObjectContext.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <latch>
#include <vector>

namespace tessivar {

// The shared state of one call-finding run, touched on the GUI thread only.
struct CallAnalysisController::Run {
    QList<ObjectId> ids;
    // Number of queued batches; when the queue drains, finishRunsAfterDrain marks the run
    // cancelled if batchesDone is still below it.
    int batches = 0;
    int batchesDone = 0;
    // Running total of the batch reports; queued and recordings are set when the run is made, and
    // the counts and lines grow with each batch.
    CallFindingReport report;
};

namespace {

// Adds one batch's counts and lines onto a run's total; queued, cancelled, recordings and blocking
// stay as the run set them.
void addUp(CallFindingReport &total, const CallFindingReport &part)
{
    total.analysed += part.analysed;
    total.withCalls += part.withCalls;
    total.notAnalysed += part.notAnalysed;
    total.problems += part.problems;
    total.tablePaths += part.tablePaths;
}

// Turns a batch's results into a partial report; each of the three outcomes handled here counts
// into either analysed or notAnalysed, so their sum is the batch's recording count, which
// batchDone uses as its progress step.
CallFindingReport summarise(const std::vector<RecordingAnalysis> &results)
{
    CallFindingReport part;
    for (const RecordingAnalysis &r : results) {
        switch (r.outcome) {
        case RecordingAnalysis::Outcome::Analysed:
            ++part.analysed;
            if (r.callCount > 0)
                ++part.withCalls;
            break;
        case RecordingAnalysis::Outcome::MissingFile:
            ++part.notAnalysed;
            // A missing file gets its problem line here; a failed one relies on the lines its
            // result carries, which are added below for every outcome.
            part.problems << QObject::tr("The recording file %1 is missing.").arg(r.soundPath);
            break;
        case RecordingAnalysis::Outcome::Failed:
            ++part.notAnalysed;
            break;
        }
        part.problems += r.problems;
        if (!r.tablePath.isEmpty())
            part.tablePaths << r.tablePath;
    }
    return part;
}

// A single-button alert, used for every message this controller shows.
Alert okAlert(AlertStyle style, const QString &title, const QString &text)
{
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.text = text;
    alert.buttons = QStringList{QObject::tr("Ok")};
    return alert;
}

} // namespace

CallAnalysisController::CallAnalysisController(EVDocument *document, UserInterfaceService *ui,
                                               SettingsSource settings)
    : QObject(document),
      m_document(document),
      m_queues(document->workQueues()),
      m_ui(ui),
      m_settings(std::move(settings)),
      m_folderCheck(&CallAnalysisController::isWritableFolder)
{
    // Registered so that a CallFindingReport can travel through queued signal connections.
    qRegisterMetaType<CallFindingReport>();
    // The pool's size bounds how many files of one batch are analysed at the same time;
    // setMaxThreadCount can change it.
    m_pool.setMaxThreadCount(QThread::idealThreadCount());
    // After a cancel the dropped batches never report; the drained queue ends their runs.
    connect(m_document->workQueues()->analyzeQueue(), &WorkQueue::operationCountChanged, this,
            &CallAnalysisController::finishRunsAfterDrain, Qt::QueuedConnection);
}

// The order matters: analysis batches start tasks on m_pool and wait for them, so that queue is
// cancelled and drained before the pool is waited for; a blocking run's thread has no parent, so
// it is joined and freed here last.
CallAnalysisController::~CallAnalysisController()
{
    // The batches use this object's pool and post to it: none may outlive it. When the
    // document goes first, its queues have already waited for their operations.
    if (DocumentWorkQueues *queues = m_queues.data()) {
        queues->analyzeQueue()->cancelAllOperations();
        queues->analyzeQueue()->waitForDone();
        queues->cleaningQueue()->waitForDone();
    }
    m_pool.waitForDone();
    if (m_linear) {
        m_linear->wait();
        delete m_linear;
    }
}

// Splits n items into consecutive ranges of b. For example, n = 7 and b = 3 give {0,3,more},
// {3,3,more}, {6,1,last}, and n = 6 gives two ranges with the second last. moreFollow is false
// only on the final range. n of 0 gives no ranges, and so does b below 1, where the loop could not
// advance.
QList<BatchRange> CallAnalysisController::batches(int n, int b)
{
    QList<BatchRange> ranges;
    if (b < 1)
        return ranges;
    for (int start = 0; start < n; start += b)
        ranges.append({start, std::min(b, n - start), start + b < n});
    return ranges;
}

bool CallAnalysisController::isWritableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // The "user" bits are the current account's effective rights, which an administrator
    // always has; the mode bits tell whether the folder was made read-only.
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup
                           | QFileDevice::WriteOther;
    // A folder passes only if it is a directory, the account may write to it, and at least one of
    // its owner, group or other write bits is set.
    return info.isDir() && info.isWritable() && (info.permissions() & writeBits);
}

// Returns nullopt after a warning as soon as one selected session's folder fails m_folderCheck;
// sessions with an invalid file location are not checked. Otherwise it returns the selected
// recordings whose sound file exists, possibly none, after saying how many were left out.
std::optional<QList<ObjectId>> CallAnalysisController::checkSelection()
{
    DocumentSelection *selection = m_document->selection();
    for (Session *session : selection->selectedSessionRecords()) {
        if (session->fileLocationInvalid())
            continue;
        if (!m_folderCheck(session->filelocation())) {
            m_ui->alert(okAlert(
                AlertStyle::Warning, tr("Write protected filepath"),
                tr("At least one filelocation is write protected. Tessivar needs to write to "
                   "the filelocation to create measurement files. Please fix permissions "
                   "before proceeding.")));
            return std::nullopt;
        }
    }
    QList<ObjectId> run;
    qulonglong missing = 0;
    for (Recording *recording : selection->selectedRecordingRecords()) {
        Session *session = recording->mySession();
        const QString path = RecordingCallAnalysis::soundPath(
            session ? session->filelocation() : QString(), recording->filename());
        // A recording without a session or a file name counts as missing even if the built path
        // happens to name a file.
        if (session && !recording->filename().isEmpty() && QFileInfo(path).isFile())
            run.append(recording->objectId());
        else
            ++missing;
    }
    if (missing > 0) {
        m_ui->alert(okAlert(
            AlertStyle::Informational, tr("Missing recording files"),
            tr("For %1 recordings the files couldn't be located. Please check that each "
               "sessions file location is set correctly and that the files were not "
               "deleted. I continue call analysis with the existing files.")
                .arg(missing)));
    }
    return run;
}

void CallAnalysisController::stampSelectedSessions()
{
    // One timestamp is shared by all sessions of the command.
    const QDateTime now = QDateTime::currentDateTime();
    for (Session *session : m_document->selection()->selectedSessionRecords())
        session->setChangedate(now);
}

void CallAnalysisController::saveDocumentIfEdited()
{
    if (!m_document->isDocumentEdited())
        return;
    const Status saved = m_document->save();
    // A failed save is reported but does not stop the command that asked for it.
    if (!saved)
        m_ui->alert(okAlert(AlertStyle::Warning, tr("Could not save"), saved.errorMessage()));
}

QList<ObjectId> CallAnalysisController::otherFindCalls()
{
    // The blocking preference hands over the whole command, including its checks, so the sessions'
    // change date is not stamped on that path.
    if (m_settings().callFinderBlocking)
        return linearCallFinder();
    const auto run = checkSelection();
    // Both nullopt (a write-protected folder) and an empty list end the command without starting
    // anything.
    if (!run || run->isEmpty())
        return {};
    stampSelectedSessions();
    if (m_settings().cleanCallsBeforeCallFinder) {
        // With the reset first, the last reset batch saves and starts the finding; otherwise the
        // save happens here, right before the batches are queued.
        resetRecordingsInArray(*run, true);
    } else {
        saveDocumentIfEdited();
        findCallsWorker(*run);
    }
    return *run;
}

void CallAnalysisController::findCallsWorker(const QList<ObjectId> &ids)
{
    if (ids.isEmpty())
        return;
    // Settings are read once here and copied into every batch, so a preference change during the
    // run only affects later runs.
    const CallAnalysisSettings settings = m_settings();
    // With setting 0 the batch size is 3, so 7 recordings become three batches of 3, 3 and 1.
    const QList<BatchRange> ranges =
        batches(int(ids.size()), CallAnalysisSettings::findingBatchSize(
                                     settings.concurrencySettingFinding));
    auto run = std::make_shared<Run>();
    run->ids = ids;
    run->batches = int(ranges.size());
    run->report.queued = int(ids.size());
    run->report.recordings = ids;
    // The run stays in m_runs until finishRun removes it; the batch lambdas share ownership, so a
    // report that arrives after removal still has a valid run.
    m_runs.append(run);

    DocumentWorkQueues *queues = m_document->workQueues();
    // The progress row grows by the whole run now and advances batch by batch in batchDone.
    queues->searchCallsRow()->addToCounter(quint64(ids.size()));
    const std::shared_ptr<Store> store = m_document->store();
    for (const BatchRange &range : ranges) {
        const QList<ObjectId> slice = ids.mid(range.start, range.length);
        // Everything is captured by value; the CancellationToken is never consulted, so a dropped
        // batch never starts, but a started one runs to its end.
        queues->analyzeQueue()->addOperation([this, run, slice, store, settings,
                                              last = !range.moreFollow](
                                                 const CancellationToken &) {
            // A started batch finishes all its recordings: their inputs read in one context,
            // the files analysed in parallel on the pool, the results saved together.
            ObjectContext context(store);
            context.setUndoRegistrationEnabled(false);
            std::vector<RecordingAnalysisInput> inputs;
            for (const ObjectId &id : slice)
                inputs.push_back(RecordingCallAnalysis::readInput(context, id));
            std::vector<RecordingAnalysis> results(inputs.size());
            // The latch starts at the batch size and each pool task counts down once, so the wait
            // returns only after every file of the batch has been analysed.
            std::latch done(std::ptrdiff_t(inputs.size()));
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                // The tasks hold references into this lambda's frame, which the wait below keeps
                // alive until all of them are done; each task writes only its own slot of results.
                m_pool.start([&results, &done, &inputs, &settings, i] {
                    results[i] = RecordingCallAnalysis::analyzeFile(inputs[i], settings);
                    done.count_down();
                });
            }
            done.wait();
            // All results of one batch are stored with the same time stamp.
            RecordingCallAnalysis::storeResults(context, slice, results,
                                                QDateTime::currentDateTime());
            const CallFindingReport part = summarise(results);
            // batchDone runs on the GUI thread, the only thread that touches Run; last tells it
            // that this was the run's final batch.
            QMetaObject::invokeMethod(
                this, [this, run, part, last] { batchDone(run, part, last); },
                Qt::QueuedConnection);
        });
    }
}

QList<ObjectId> CallAnalysisController::linearCallFinder()
{
    // Only one blocking run exists at a time; a second request returns empty at once.
    if (m_linear)
        return {};
    const auto run = checkSelection();
    if (!run || run->isEmpty())
        return {};
    const CallAnalysisSettings settings = m_settings();
    if (settings.cleanCallsBeforeCallFinder) {
        // Cheap record edits: done here, then saved so that the worker reads them.
        applyCleaning(*run, true, false);
        saveDocumentIfEdited();
    }
    const QList<ObjectId> ids = *run;
    const std::shared_ptr<Store> store = m_document->store();
    const int total = int(ids.size());
    Q_EMIT linearStarted(total);
    // Counted with the document's background file tasks, so that closing is refused with
    // "Tasks running" instead of waiting for the rest of the run.
    m_queues->incrementBgOPs();
    // The user waits behind a progress sheet, but the GUI thread stays free to draw it.
    m_linear = QThread::create([this, ids, store, settings, total] {
        std::vector<RecordingAnalysis> results;
        for (int i = 0; i < total; ++i) {
            // Recordings are handled one at a time through the store, with progress posted after
            // each one as i + 1 of total.
            results.push_back(RecordingCallAnalysis::analyze(store, ids[i], settings));
            QMetaObject::invokeMethod(
                this, [this, i, total] { Q_EMIT linearProgress(i + 1, total); },
                Qt::QueuedConnection);
        }
        CallFindingReport report = summarise(results);
        report.queued = total;
        // recordings stays empty for a blocking run, and blocking marks the report for its
        // receivers.
        report.blocking = true;
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                // The thread has nothing left to do once it has posted this, so the wait joins it
                // before deletion; clearing m_linear makes isLinearRunActive false and allows a
                // new blocking run.
                m_linear->wait();
                delete m_linear;
                m_linear = nullptr;
                // The queues may already be gone if the document closed while the run went on.
                if (m_queues)
                    m_queues->decrementBgOPs();
                // A fresh Run lets finishRun report this the same way as a queued run; it is added
                // and removed within this one call.
                auto run = std::make_shared<Run>();
                run->report = report;
                m_runs.append(run);
                finishRun(run);
            },
            Qt::QueuedConnection);
    });
    m_linear->start();
    return ids;
}

void CallAnalysisController::batchDone(const std::shared_ptr<Run> &run,
                                       const CallFindingReport &part, bool last)
{
    // part.analysed + part.notAnalysed is the batch's recording count, so the row advances by one
    // per recording whatever the outcome.
    m_document->workQueues()->searchCallsRow()->advance(
        quint64(part.analysed + part.notAnalysed));
    addUp(run->report, part);
    ++run->batchesDone;
    // Either condition ends the run; if both batchDone and the drain reach finishRun, it still
    // reports only once.
    if (last || run->batchesDone == run->batches)
        finishRun(run);
}

void CallAnalysisController::finishRunsAfterDrain(int count)
{
    // A drain reported late may meet a run queued since: only a queue empty now counts.
    if (count != 0 || m_document->workQueues()->analyzeQueue()->operationCount() != 0)
        return;
    // Copied because finishRun removes entries from m_runs during the loop.
    const auto runs = m_runs;
    for (const auto &run : runs) {
        run->report.cancelled = run->batchesDone < run->batches;
        finishRun(run);
    }
}

void CallAnalysisController::finishRun(const std::shared_ptr<Run> &run)
{
    // removeOne fails for a run that has already finished, which limits each run to one alert and
    // one runFinished.
    if (!m_runs.removeOne(run))
        return;
    const CallFindingReport &report = run->report;
    if (report.notAnalysed > 0 || !report.problems.isEmpty()) {
        // At most ten problem lines are shown; for example, 13 problems show the first ten plus "…
        // and 3 more.".
        QStringList lines = report.problems.mid(0, 10);
        if (report.problems.size() > 10)
            lines << tr("… and %1 more.").arg(report.problems.size() - 10);
        m_ui->alert(okAlert(AlertStyle::Warning, tr("Call analysis incomplete"),
                            tr("%1 of %2 recordings could not be analysed; the others were "
                               "analysed.\n\n%3")
                                .arg(report.notAnalysed)
                                .arg(report.queued)
                                .arg(lines.join(QLatin1Char('\n')))));
    }
    // Emitted whether or not an alert was shown.
    Q_EMIT runFinished(report);
}

void CallAnalysisController::cancelCallAnalysis()
{
    // The queues drop the batches not yet started; their runs then end through
    // finishRunsAfterDrain.
    m_document->workQueues()->cancelCallAnalysis();
}

void CallAnalysisController::resetRecordings()
{
    stampSelectedSessions();
    resetRecordingsInArray(m_document->selectedRecordings(), false);
}

void CallAnalysisController::cleanResults()
{
    // The sessions are stamped before the empty check, so this happens even when no recording is
    // selected.
    stampSelectedSessions();
    const QList<ObjectId> ids = m_document->selectedRecordings();
    if (ids.isEmpty())
        return;
    const CallAnalysisSettings settings = m_settings();
    DocumentWorkQueues *queues = m_document->workQueues();
    queues->cleanCallsRow()->addToCounter(quint64(ids.size()));
    const int size = CallAnalysisSettings::cleanBatchSize(settings.concurrencySettingCleaning);
    for (const BatchRange &range : batches(int(ids.size()), size)) {
        const QList<ObjectId> slice = ids.mid(range.start, range.length);
        // The queue operation only posts the edit back; the edit runs in applyCleaning on the GUI
        // thread against the document's context, while the queue paces the batches.
        queues->cleaningQueue()->addOperation([this, slice](const CancellationToken &) {
            QMetaObject::invokeMethod(
                this, [this, slice] { applyCleaning(slice, false); }, Qt::QueuedConnection);
        });
    }
}

void CallAnalysisController::resetRecordingsInArray(const QList<ObjectId> &ids, bool findCalls)
{
    if (ids.isEmpty())
        return;
    const CallAnalysisSettings settings = m_settings();
    DocumentWorkQueues *queues = m_document->workQueues();
    queues->cleanCallsRow()->addToCounter(quint64(ids.size()));
    const int size = CallAnalysisSettings::resetBatchSize(settings.concurrencySettingCleaning);
    for (const BatchRange &range : batches(int(ids.size()), size)) {
        const QList<ObjectId> slice = ids.mid(range.start, range.length);
        // Only the final batch carries the finding, and it hands on all ids, not just its own
        // slice.
        const bool thenFind = findCalls && !range.moreFollow;
        queues->cleaningQueue()->addOperation(
            [this, slice, ids, thenFind](const CancellationToken &) {
                QMetaObject::invokeMethod(
                    this,
                    [this, slice, ids, thenFind] {
                        // Each reset batch becomes one undo step of its own.
                        applyCleaning(slice, true);
                        if (thenFind) {
                            // The workers read the store: it must hold the reset first.
                            saveDocumentIfEdited();
                            findCallsWorker(ids);
                        }
                    },
                    Qt::QueuedConnection);
            });
    }
}

void CallAnalysisController::applyCleaning(const QList<ObjectId> &ids, bool reset,
                                           bool onQueue)
{
    // The records live in the document's own context so that a reset can be undone as one
    // named step per batch.
    ObjectContext *context = m_document->managedObjectContext();
    // Only a reset is grouped for undo; removing results opens no group.
    if (reset)
        context->beginUndoGroup(tr(UndoName));
    for (const ObjectId &id : ids) {
        auto object = context->existingObject(id);
        auto *recording = object ? dynamic_cast<Recording *>(*object) : nullptr;
        // Ids that no longer resolve to a Recording are logged and skipped; the rest of the batch
        // goes on, and progress still advances by the full batch size.
        if (!recording) {
            qCWarning(lcSound).noquote() << "cleaning skips" << id.toString()
                                         << object.errorMessage();
            continue;
        }
        if (reset)
            recording->cleanDerivedValues();
        else
            recording->removeResults();
    }
    if (reset)
        context->endUndoGroup();
    if (!onQueue)
        return;
    m_document->workQueues()->cleanCallsRow()->advance(quint64(ids.size()));
    Q_EMIT cleaningBatchDone(int(ids.size()));
}

} // namespace tessivar
