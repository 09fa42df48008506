/*
 * Drives an import from the GUI thread. A store is opened directly or on a worker, then
 * startImport() runs Tessivar2Copy::run on a QThread and posts progress and the outcome back as
 * queued calls. copyFinished() then joins the thread and publishes the new sessions. m_thread
 * doubles as the busy flag that every starting method refuses on. m_counted records whether the
 * document's count of background operations was raised, so that it is lowered only once.
 */
#include "import/Tessivar2Import.h"

#include "import/ImportLog.h"
#include "import/SessionImporter.h"
#include "import/Tessivar2Store.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "model/ModelEnvironment.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace tessivar {

QString Tessivar2Import::defaultStorePath(const QString &genericDataFolder)
{
    return QDir(genericDataFolder).filePath(QStringLiteral("Tessivar2/Tessivar2.tvrsql"));
}

Tessivar2Import::Tessivar2Import(EVDocument &document, SessionListSide *list, QObject *parent)
    : QObject(parent), m_document(&document), m_list(list)
{
}

// Cancels and joins a running worker before the object goes away, and lowers the document's count
// only if this import raised it.
Tessivar2Import::~Tessivar2Import()
{
    if (m_thread) {
        m_cancel.cancel();
        m_thread->wait();
        delete m_thread;
        if (m_counted && m_document && m_document->workQueues())
            m_document->workQueues()->decrementBgOPs();
    }
}

Status Tessivar2Import::openStore(const QString &path)
{
    if (m_thread)
        return Error(tr("An import is running."));
    // The old store is dropped before opening, so a failure leaves no store open.
    m_store.reset();
    auto opened = Tessivar2Store::open(path);
    if (!opened)
        return opened.error();
    m_store = std::move(opened.value());
    return {};
}

bool Tessivar2Import::openStoreInBackground(const QString &path)
{
    if (m_thread)
        return false;
    QPointer<Tessivar2Import> self(this);
    // The worker only opens the store. The result goes back to the GUI thread, where the thread is
    // joined and m_store is replaced: with a null store and the message on failure. `self` makes
    // the posted call do nothing once this object is gone.
    m_thread = QThread::create([self, this, path] {
        auto opened = Tessivar2Store::open(path);
        std::shared_ptr<Tessivar2Store> store;
        QString error;
        if (opened)
            store = std::move(opened.value());
        else
            error = opened.errorMessage();
        QMetaObject::invokeMethod(
            this, [self, this, store, error] {
                if (!self)
                    return;
                // The worker posts this call as its last act, so the wait only joins a thread that
                // is ending.
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
                m_store = store;
                Q_EMIT storeOpened(error);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

bool Tessivar2Import::startImport(const QList<qint64> &sessions)
{
    if (m_thread || !m_store || !m_document)
        return false;
    // Each run gets a fresh source, so a cancel of an earlier import does not stop this one.
    m_cancel = CancellationSource();
    const std::shared_ptr<Store> target = m_document->store();
    const auto environment = m_document->settings().environment
                                 ? m_document->settings().environment
                                 : ModelEnvironment::system();
    Tessivar2Copy::Options options;
    // One moment serves the whole run; it comes from the document's environment when there is one,
    // otherwise from the system environment.
    options.now = environment->currentTime();
    if (DocumentWorkQueues *queues = m_document->workQueues()) {
        queues->incrementBgOPs();
        m_counted = true;
    }
    const std::shared_ptr<Tessivar2Store> old = m_store;
    const CancellationToken token = m_cancel.token();
    QPointer<Tessivar2Import> self(this);
    // The worker gets its own copies of the store pointer, target, sessions, options and token. It
    // uses `this` only as the context for calls posted to the GUI thread.
    m_thread = QThread::create([self, this, old, target, sessions, options, token] {
        auto outcome = Tessivar2Copy::run(
            *old, target, sessions, options, token,
            [self, this](const QString &text, int done, int total) {
                QMetaObject::invokeMethod(
                    this, [self, this, text, done, total] {
                        if (self)
                            Q_EMIT progress(text, done, total);
                    },
                    Qt::QueuedConnection);
            });
        // Queued after the merge of the copy's saves, which were posted first.
        QMetaObject::invokeMethod(
            this, [self, this, outcome] {
                if (self)
                    copyFinished(outcome);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

// Joins the finished worker and lowers the document's count. Publishing happens only on success,
// but finished() is emitted on success, failure and cancel alike.
void Tessivar2Import::copyFinished(const Result<Tessivar2Copy::Outcome> &outcome)
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_counted && m_document && m_document->workQueues())
        m_document->workQueues()->decrementBgOPs();
    m_counted = false;
    if (outcome && m_document) {
        m_importCount = int(outcome->sessions.size());
        const auto environment = m_document->settings().environment
                                     ? m_document->settings().environment
                                     : ModelEnvironment::system();
        // The import itself cannot be undone; neither can its filter of "Last Import".
        ObjectContext &context = *m_document->managedObjectContext();
        // Undo registration is switched off only around the publishing and then restored to its
        // previous state.
        const bool registering = context.isUndoRegistrationEnabled();
        context.setUndoRegistrationEnabled(false);
        SessionImporter::publishNewSessions(*m_document, m_list, outcome->sessions,
                                            environment->currentTime());
        context.setUndoRegistrationEnabled(registering);
        // The window's list is fetched again from the sidebar's group, which lists records
        // made elsewhere only then, and the new sessions are selected in it.
        if (DocumentWindowSide *window = m_document->windowSide();
            window && m_importCount > 0) {
            window->generateSet();
            window->selectSessions(outcome->sessions);
        }
        // The document is saved only when at least one session came in. A failed save is only
        // logged, and finished() still follows.
        if (m_importCount > 0)
            if (Status saved = m_document->save(); !saved)
                qCWarning(lcImport).noquote()
                    << "Saving after the Tessivar 2 import failed:" << saved.errorMessage();
    }
    Q_EMIT finished(outcome);
}

} // namespace tessivar
