#pragma once

#include "base/Result.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace tessivar {

class ObjectContext;
class Store;

// Finds recordings whose species cache lists results but which have no Species records
// left, and rebuilds the records from the cache. The search is one SQL query on a worker
// with its own connection, so the window stays responsive; the repair runs on the main
// context as ordinary unsaved changes. Owned by the document's window; start() and the
// repair on the GUI thread.
class IdentificationCacheCheck : public QObject {
    Q_OBJECT
public:
    // `context` is the document's main context; it must outlive this object.
    explicit IdentificationCacheCheck(ObjectContext *context, QObject *parent = nullptr);

    // The primary keys of the recordings with a non-empty cache and no Species. Any thread:
    // opens its own connection.
    static Result<QList<qint64>> findInconsistentRecordings(const Store &store);
    // Rebuilds the Species of those recordings from their caches and returns how many
    // entries it restored. Entries whose abbreviation names no taxon, or several, are
    // skipped with a log line. `manualIdName` is the preceding step of top-level taxa.
    static int repair(ObjectContext &context, const QList<qint64> &recordingKeys,
                      const QString &manualIdName);

    // Searches on a worker, then repairs here; finished() follows. Does nothing while a
    // search is under way.
    void start();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // `restored` entries were rebuilt (0: the database was consistent or the search failed).
    void finished(int restored);

private:
    void searched(const Result<QList<qint64>> &keys);

    ObjectContext *m_context;
    bool m_running = false;
};

} // namespace tessivar
