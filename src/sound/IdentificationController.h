#pragma once

#include "sound/ResultWatcher.h"
#include "store/ObjectId.h"

#include <QObject>
#include <QPointer>

namespace tessivar {

class IdentificationProgram;
class ObjectContext;
class Recording;
class Session;
class ResultImportQueue;

// Hands call-measurement tables to the identification program and, after a call-finding
// run, watches the recording folders for its result files and queues their import. Owned
// by the document; GUI thread. Settings arrive through setOptions().
class IdentificationController : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString program;               // "IdentificationProgram"; empty: none chosen
        bool autoImportResults = false;  // "AutoImportResults"
        bool networkStorage = false;     // "ConcurrencySettingNAS"
        int importBatchSize = 50;        // ResultFile::batchSize of the import preferences
        QString preferencesFile;         // where the preferences are kept, for messages
    };

    // `context` is the document's context; `imports` must outlive this object.
    IdentificationController(ObjectContext *context, ResultImportQueue *imports,
                             WatchTimerFactory timers = {}, QObject *parent = nullptr);
    ~IdentificationController() override;

    void setOptions(const Options &options) { m_options = options; }
    const Options &options() const { return m_options; }

    // Imports the result files of the selected recordings (in selection order) on the
    // document's import queue and marks the selected sessions as changed now.
    void importResults(const QList<Session *> &selectedSessions,
                       const QList<Recording *> &selectedRecordings);
    // Hands the tables of the selected recordings with calls over, in selection order;
    // no watch follows.
    void identifySpecies(const QList<Recording *> &selection);
    // After a queued call-finding run (only with "AutoImportResults"): watches the folders
    // of the recordings with calls, then hands their tables over sorted.
    void automaticHandOff(const QList<ObjectId> &recordings);

    // The end of a call-finding run (only with "AutoImportResults"): after a queued run
    // the automatic hand-off of its recordings; after the blocking run the tables go to
    // the program sorted, and no watch follows.
    void callFindingFinished(const QList<ObjectId> &recordings, const QStringList &tables,
                             bool blocking);

    IdentificationProgram *program() const { return m_program; }
    ResultWatcher *watcher() const { return m_watcher; }

Q_SIGNALS:
    // A sentence for the user: no program chosen, or the program missing, failing or hung.
    void userMessage(const QString &message);

private:
    void runProgram(const QStringList &tables);
    void runPending();

    QPointer<ObjectContext> m_context;
    ResultImportQueue *m_imports = nullptr;
    IdentificationProgram *m_program = nullptr;
    ResultWatcher *m_watcher = nullptr;
    Options m_options;
    // Tables handed over while the program was still busy: they go next, in one run.
    QStringList m_pending;
};

} // namespace tessivar
