#pragma once

#include "import/FolderRecorderSession.h"
#include "import/SessionImporter.h"
#include "store/ObjectId.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <optional>

namespace tessivar {

class EVDocument;

// What the sheet asked for: one project, location and flag for every session of the run.
struct FolderImportChoices {
    ObjectId project;   // invalid: none
    ObjectId location;  // invalid: none
    int flag = 7;       // 0 to 6, or 7 for no flag
};

struct FolderImportOutcome {
    QList<ObjectId> sessions;   // saved, in folder order
    QList<ImportAlert> alerts;  // everything the user is told at the end, in order
    std::optional<Error> saveError;  // the save that stopped the run
    bool cancelled = false;
};

// Imports recorder folders as sessions. A worker reads the log beside the first folder and
// each folder's XML files and works out its session; the GUI thread writes each session with
// its recordings and saves it at once, so a stopped or failed run keeps the sessions before
// it. The run is one undo step. GUI thread (the thread that owns the object); one run per
// object.
class EVFolderRecorderImport : public QObject {
    Q_OBJECT
public:
    static inline const QString UndoName = QStringLiteral("Recorder folder import");

    EVFolderRecorderImport(EVDocument &document, SessionListSide *list,
                           QObject *parent = nullptr);
    ~EVFolderRecorderImport() override;

    // Returns at once; progress() and finished() follow on this object's thread.
    void start(const QStringList &folders, const FolderImportChoices &choices);
    bool isRunning() const { return m_running; }
    // Stops after the folder being read; the sessions saved so far stay.
    void cancel() { m_cancel = true; }

    // The end alerts for what the run met apart from the store.
    static QList<ImportAlert> alertsFor(const QList<FolderSessionPlan> &plans);

Q_SIGNALS:
    void progress(int done, int total);
    void finished(const tessivar::FolderImportOutcome &outcome);

private:
    void logRead(const QList<ImportAlert> &alerts);
    void folderPlanned(const FolderSessionPlan &plan);
    void readingDone();
    Result<ObjectId> writeSession(const FolderSessionPlan &plan);
    void finish();

    EVDocument &m_document;
    SessionListSide *m_list;
    FolderImportChoices m_choices;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel = false;
    bool m_running = false;
    bool m_stopped = false;  // a save failed: later plans are dropped
    int m_total = 0;
    QList<FolderSessionPlan> m_plans;  // without their recordings, for the end alerts
    FolderImportOutcome m_outcome;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::FolderImportOutcome)
