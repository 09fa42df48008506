#pragma once

#include "store/ObjectId.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace tessivar {

class DocumentWorkQueues;
class Store;

// What an import of result files did, gathered over its batches and reported once.
struct ResultImportReport {
    int recordings = 0;      // recordings visited
    int imported = 0;        // recordings whose species were replaced from a result file
    int withoutResult = 0;   // recordings without a result file: left as they were
    int withoutSpecies = 0;  // of the imported, recordings whose file named no species
    // Sound files whose result file was awaited (after a hand-off) but never came.
    QStringList neverCame;
    // Abbreviations that no taxon has, with how often they were skipped.
    QMap<QString, int> unknownAbbrevs;
    // One line per file that could not be read whole or was read with a reservation.
    QStringList problems;

    void merge(const ResultImportReport &other);
    // Whether the user needs to read the report: skipped abbreviations, problems, result
    // files that never came, or result files that named no species at all.
    bool hasRemarks() const;
    // A few lines for the user: counts, the unknown abbreviations, the problems.
    QString text() const;
};

// Imports result files into Species records, one batch on the calling thread in a context
// of its own over `store`; nothing on the GUI thread. A recording without a result file, or
// whose file cannot be read, is left untouched; otherwise its species are replaced by one
// per known taxon of the file, in the file's order. Taxa are looked up once per batch.
// `progress` (may be empty) is called with the number of recordings done after every
// `progressStep` recordings and after the last one. With `awaited`, a missing result file
// is reported in neverCame (the program was asked for it) instead of only counted.
ResultImportReport importResultBatch(const std::shared_ptr<Store> &store,
                                     const QList<ObjectId> &recordings,
                                     qsizetype progressStep = 0,
                                     const std::function<void(qsizetype)> &progress = {},
                                     bool awaited = false);

// Queues result imports on the document's import queue in batches and, when the queue has
// drained, announces the report of everything imported since the last announcement. The
// progress row advances per batch; each queue operation writes at least CommitSize
// recordings (whole batches) in one transaction, because a commit to the file costs far
// more than a small batch's work.
// Owned by the document; GUI thread. Batches still queued when it is destroyed finish but
// announce nothing.
class ResultImportQueue : public QObject {
    Q_OBJECT
public:
    ResultImportQueue(std::shared_ptr<Store> store, DocumentWorkQueues *queues,
                      QObject *parent = nullptr);

    static constexpr qsizetype CommitSize = 500;

    // Queues the recordings in batches of `batchSize` (ResultFile::batchSize) and returns.
    // `awaited`: the identification program was asked for these results (see
    // importResultBatch).
    void importResultsWorker(const QList<ObjectId> &recordings, int batchSize,
                             bool awaited = false);

Q_SIGNALS:
    void importFinished(const tessivar::ResultImportReport &report);

private:
    struct Shared {
        std::mutex mutex;
        ResultImportReport report;
        bool pending = false;
    };
    void queueCountChanged(int count);

    std::shared_ptr<Store> m_store;
    DocumentWorkQueues *m_queues = nullptr;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::ResultImportReport)
