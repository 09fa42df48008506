#pragma once

#include "sound/CallAnalysisSettings.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace tessivar {

class DocumentWorkQueues;
class EVDocument;
class UserInterfaceService;

// One contiguous stretch of a run's recordings: [start, start + length).
struct BatchRange {
    int start = 0;
    int length = 0;
    bool moreFollow = false;
    bool operator==(const BatchRange &) const = default;
};

// What one call-finding run did, told once when its last batch is done or the rest was
// cancelled.
struct CallFindingReport {
    int queued = 0;       // recordings handed to the run
    int analysed = 0;     // callCount and analyzedOn stored
    int withCalls = 0;    // of those, recordings with at least one call
    int notAnalysed = 0;  // file gone, unreadable or not saved: record unchanged
    bool cancelled = false;
    QStringList problems;  // one line per file problem, naming the file
    QStringList tablePaths;
    // The recordings of a queued run, in run order; a blocking run leaves it empty.
    QList<ObjectId> recordings;
    bool blocking = false;  // the run the user waited for
};

// The call-analysis commands of one document on its selected recordings: call finding in
// batches on the document's analysis queue (the files of a batch analysed in parallel on a
// bounded pool, the batch's records saved in one transaction of their own context, which
// the document merges), and resetting and cleaning of results in batches on its
// cleaning queue. Checks folders and files first and tells the user through `ui`; reports
// the problems of a run once at its end. Owned by the document's window wiring (parented
// to the document); GUI thread only.
class CallAnalysisController : public QObject {
    Q_OBJECT
public:
    using SettingsSource = std::function<CallAnalysisSettings()>;
    // Whether a folder can take the companion files.
    using FolderCheck = std::function<bool(const QString &folder)>;

    // `settings` is read on the GUI thread each time a command starts. Neither `document`
    // nor `ui` is owned; `ui` must outlive this object.
    CallAnalysisController(EVDocument *document, UserInterfaceService *ui,
                           SettingsSource settings);
    ~CallAnalysisController() override;

    // The batches of n recordings of size b.
    static QList<BatchRange> batches(int n, int b);
    // Writable, and not marked read-only by its permission bits (which even an
    // administrator's account then respects).
    static bool isWritableFolder(const QString &folder);
    void setFolderCheck(FolderCheck check) { m_folderCheck = std::move(check); }

    // Call finding on the selected recordings: the write and file checks with their
    // alerts, "changedate" of the selected sessions, the document saved so that the
    // workers read what the user sees, then (after a reset when the preferences ask for
    // one) the batches. Returns the recordings handed on; empty when nothing runs.
    QList<ObjectId> otherFindCalls();
    // Queues the batches of call finding for `ids` and returns at once.
    void findCallsWorker(const QList<ObjectId> &ids);
    // The run the user waits for ("CallFinderBlocking"): the same checks (no "changedate"),
    // the reset first when the preferences ask for it, then the recordings one after the
    // other on a worker thread of its own, with linearProgress after each; ends with
    // runFinished. Not on the analysis queue and not cancellable. Returns the recordings
    // handed on; empty when nothing runs (or a blocking run is already going).
    QList<ObjectId> linearCallFinder();
    bool isLinearRunActive() const { return m_linear != nullptr; }
    // Drops the waiting batches; the running batch finishes its recordings.
    void cancelCallAnalysis();

    // Resets the selected recordings (no call finding follows).
    void resetRecordings();
    // Queues the reset batches for `ids`; with `findCalls` call finding follows for the
    // same ids once the last batch is done (the document is saved first).
    void resetRecordingsInArray(const QList<ObjectId> &ids, bool findCalls);
    // Removes the identification results of the selected recordings.
    void cleanResults();

    // Number of pool threads a batch's recordings share.
    int maxThreadCount() const { return m_pool.maxThreadCount(); }
    void setMaxThreadCount(int count) { m_pool.setMaxThreadCount(count); }

    static constexpr const char *UndoName = "Cleaning Calls";

Q_SIGNALS:
    // A run ended; problems, if any, were also shown to the user.
    void runFinished(const tessivar::CallFindingReport &report);
    // A reset or clean batch has been applied.
    void cleaningBatchDone(int length);
    // The blocking run started with `total` recordings, and has finished `done` of them.
    void linearStarted(int total);
    void linearProgress(int done, int total);

private:
    struct Run;
    std::optional<QList<ObjectId>> checkSelection();
    void stampSelectedSessions();
    void batchDone(const std::shared_ptr<Run> &run, const CallFindingReport &part, bool last);
    void finishRun(const std::shared_ptr<Run> &run);
    void finishRunsAfterDrain(int count);
    // `onQueue`: a batch of the cleaning queue, which advances its progress row.
    void applyCleaning(const QList<ObjectId> &ids, bool reset, bool onQueue = true);
    void saveDocumentIfEdited();

    EVDocument *m_document;
    QPointer<DocumentWorkQueues> m_queues;  // null once the document has gone
    UserInterfaceService *m_ui;
    SettingsSource m_settings;
    FolderCheck m_folderCheck;
    QThreadPool m_pool;
    QList<std::shared_ptr<Run>> m_runs;
    QThread *m_linear = nullptr;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::CallFindingReport)
