#pragma once

#include "import/CardCopy.h"
#include "import/SessionImporter.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace tessivar {

// What an import from a recorder card came to.
struct CardImportOutcome {
    CardCopyResult copy;
    SessionImportOutcome sessions;
};

// The import sheet's start: copies the ticked sessions on a worker thread, reporting
// progress, then makes the fully copied ones into sessions of the document on the calling
// thread. The document is touched only on that thread. GUI thread (the thread that owns
// the object); one import per object.
class CardImport : public QObject {
    Q_OBJECT
public:
    CardImport(EVDocument &document, SessionListSide *list, QObject *parent = nullptr);
    ~CardImport() override;

    // Returns at once; progress() and finished() follow on this object's thread.
    void startImport(const QList<SessionImportRecord> &records, const CardCopyOptions &options);
    bool isRunning() const { return m_thread != nullptr; }
    // Stops after the file being copied; the sessions copied whole are still imported.
    void cancel() { m_cancel = true; }

Q_SIGNALS:
    void progress(int done, int total);
    void finished(const tessivar::CardImportOutcome &outcome);

private:
    void copyFinished(const CardCopyResult &result);

    EVDocument &m_document;
    SessionListSide *m_list;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel = false;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::CardImportOutcome)
