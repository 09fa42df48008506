#pragma once

#include "sound/ResultWatcher.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <deque>
#include <optional>

namespace tessivar {

class EVDocument;
class IdentificationProgram;
class Recording;
class Session;
class ResultImportQueue;

// Hands call-measurement tables to the identification program, one run at a time (a
// hand-off that finds the program busy waits for its turn), and brings the results of an
// automatic hand-off into the document: when its program has ended, the recordings whose
// result files it wrote are imported; a folder watch with a timer, started with the
// program, waits only for results that a program returning early writes later. Owned by
// the document; GUI thread. Settings arrive through setOptions().
class IdentificationController : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString program;               // "IdentificationProgram"; empty: none chosen
        bool autoImportResults = false;  // "AutoImportResults"
        bool networkStorage = false;     // "ConcurrencySettingNAS"
        int importBatchSize = 50;        // ResultFile::batchSize of the import preferences
    };

    // `document` and `imports` must outlive this object.
    IdentificationController(EVDocument *document, ResultImportQueue *imports,
                             WatchTimerFactory timers = {}, QObject *parent = nullptr);
    ~IdentificationController() override;

    void setOptions(const Options &options) { m_options = options; }
    const Options &options() const { return m_options; }

    // Imports the result files of the selected recordings (in selection order) on the
    // document's import queue and marks the selected sessions as changed now. The document
    // is saved first, so that the import and the window agree on what is stored.
    void importResults(const QList<Session *> &selectedSessions,
                       const QList<Recording *> &selectedRecordings);
    // Hands the tables of the selected recordings with calls over, in selection order; no
    // watch and no import follow. When the program has ended, handedOver tells how many
    // tables went and that Import Results takes the results in.
    void identifySpecies(const QList<Recording *> &selection);
    // After a queued call-finding run (only with "AutoImportResults"): hands the tables of
    // the recordings with calls over sorted, and imports their results when the program
    // has ended.
    void automaticHandOff(const QList<ObjectId> &recordings);

    // The end of a call-finding run (only with "AutoImportResults"): after a queued run
    // the automatic hand-off of its recordings; after the blocking run the tables go to
    // the program sorted, as by Identify Species.
    void callFindingFinished(const QList<ObjectId> &recordings, const QStringList &tables,
                             bool blocking);

    // A program runs, or hand-offs wait for it.
    bool isBusy() const { return m_running.has_value() || !m_waiting.empty(); }
    int waitingHandOffs() const { return int(m_waiting.size()); }

    IdentificationProgram *program() const { return m_program; }
    ResultWatcher *watcher() const { return m_watcher; }

    // The message after a hand-off without import: `tables` tables went to the program.
    static QString handedOverMessage(int tables);
    static QString noCallsMessage();

Q_SIGNALS:
    // A sentence for the user: no program chosen, no calls to identify, or the program
    // missing, failing or hung.
    void userMessage(const QString &message);
    // A hand-off without import has ended: what went over and how to take the results in.
    void handedOver(const QString &message);

private:
    // A result file as it was before the program ran.
    struct Stamp {
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    struct HandOff {
        QStringList tables;  // as the program receives them
        bool automatic = false;
        // Automatic only: the recordings to import by folder, their result files, and
        // those files' state before the run.
        QMap<QString, QList<ObjectId>> folders;
        QHash<ObjectId, QString> resultFiles;
        QHash<ObjectId, Stamp> before;
        quint64 watch = 0;
    };

    static Stamp stampOf(const QString &path);
    bool checkProgram();
    void enqueue(HandOff handOff);
    void startNext();
    void programEnded(bool succeeded);
    void watchEnded(const QList<ObjectId> &recordings, quint64 watch);
    // Saves the document when edited; false (and the user told) when that fails.
    bool saveBeforeImport();
    void importAwaited(const QList<ObjectId> &recordings);

    EVDocument *m_document;
    ResultImportQueue *m_imports = nullptr;
    IdentificationProgram *m_program = nullptr;
    ResultWatcher *m_watcher = nullptr;
    Options m_options;
    std::optional<HandOff> m_running;
    std::deque<HandOff> m_waiting;
    // Watches for results written after their program had ended; each imports once.
    QSet<quint64> m_fallbackWatches;
};

} // namespace tessivar
