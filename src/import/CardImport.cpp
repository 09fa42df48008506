/*
 * Runs a card copy on a QThread created per import and brings its results back to the object's
 * thread with queued calls. Progress is re-emitted as progress(), and the final result goes to
 * copyFinished. copyFinished joins the thread and then imports the copied sessions into the
 * document.
 */
#include "import/CardImport.h"

#include <QMetaObject>
#include <QPointer>

namespace tessivar {

CardImport::CardImport(EVDocument &document, SessionListSide *list, QObject *parent)
    : QObject(parent), m_document(document), m_list(list)
{
}

CardImport::~CardImport()
{
    if (m_thread) {
        m_cancel = true;
        // Cancellation is requested before waiting, so the copy stops after its current file
        // instead of running to its end.
        m_thread->wait();
        delete m_thread;
    }
}

void CardImport::startImport(const QList<SessionImportRecord> &records,
                             const CardCopyOptions &options)
{
    if (m_thread)
        return;
    m_cancel = false;
    QPointer<CardImport> self(this);
    m_thread = QThread::create([this, self, records, options] {
        CardCopy copy;
        const CardCopyResult result = copy.run(
            records, options,
            [this, self](int done, int total) {
                // Queued: the bar moves on the GUI thread while the copy goes on.
                QMetaObject::invokeMethod(
                    this, [this, self, done, total] {
                        if (self)
                            Q_EMIT progress(done, total);
                    },
                    Qt::QueuedConnection);
            },
            &m_cancel);
        QMetaObject::invokeMethod(
            this, [this, self, result] {
                if (self)
                    copyFinished(result);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void CardImport::copyFinished(const CardCopyResult &result)
{
    // The worker posted this call as its last step, so wait returns once its function has
    // returned.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;

    CardImportOutcome outcome;
    outcome.copy = result;
    // Without a target folder the list is empty: the import still ends as every import does.
    outcome.sessions = SessionImporter(m_document, m_list).importSessions(result.prepared);
    Q_EMIT finished(outcome);
}

} // namespace tessivar
