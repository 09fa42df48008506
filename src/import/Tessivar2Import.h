#pragma once

#include "base/CancellationToken.h"
#include "import/Tessivar2Copy.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

namespace tessivar {

class EVDocument;
class SessionListSide;
class Tessivar2Store;

// One import from a previous-version store into a document: opens the store and lists its
// sessions, then copies the chosen ones on a worker thread (Tessivar2Copy) while the
// window stays live, and ends as every import does: the new sessions are the "Last
// Import" group's content and the list's selection, and the document is saved. While the
// worker runs the document counts a running task and will not close. GUI thread; one copy
// at a time.
class Tessivar2Import : public QObject {
    Q_OBJECT
public:
    // The previous version's own database in its usual place, below the folder of
    // application data ("GenericDataLocation").
    static QString defaultStorePath(const QString &genericDataFolder);

    Tessivar2Import(EVDocument &document, SessionListSide *list, QObject *parent = nullptr);
    ~Tessivar2Import() override;

    // Opens `path` (a copy of it: the user's file is never touched); the error names the
    // file and what is wrong with it. Replaces any store opened before, also on failure.
    Status openStore(const QString &path);
    // The same on a worker (the copy and the check of a large store take seconds);
    // storeOpened() follows. False while a copy or an opening runs.
    bool openStoreInBackground(const QString &path);
    const Tessivar2Store *store() const { return m_store.get(); }

    // Starts copying the old sessions `sessions` (Z_PK, in this order); progress() and
    // finished() follow. False when no store is open or a copy runs.
    bool startImport(const QList<qint64> &sessions);
    bool isRunning() const { return m_thread != nullptr; }
    // Stops before the next session; nothing of the sessions is kept.
    void cancel() { m_cancel.cancel(); }
    // The number of sessions imported so far (0 until a copy succeeded).
    int importCount() const { return m_importCount; }

Q_SIGNALS:
    void storeOpened(const QString &errorMessage);  // empty: opened
    void progress(const QString &text, int done, int total);
    // The copy is over and published (or failed, or was cancelled: then `outcome` holds
    // the error, whose code is Tessivar2Copy::CancelledCode for a cancel).
    void finished(const tessivar::Result<tessivar::Tessivar2Copy::Outcome> &outcome);

private:
    void copyFinished(const Result<Tessivar2Copy::Outcome> &outcome);

    QPointer<EVDocument> m_document;
    SessionListSide *m_list;
    std::shared_ptr<Tessivar2Store> m_store;
    QThread *m_thread = nullptr;
    CancellationSource m_cancel;
    int m_importCount = 0;
    bool m_counted = false;
};

} // namespace tessivar
