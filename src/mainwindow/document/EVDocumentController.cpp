/*
 * Keeps the open databases: m_documents owns them and m_frontOrder ranks them with the current one
 * first. Every document enters through addDocument and leaves through removeDocument. addDocument
 * turns the document's damage and autosave-failure signals into alerts and registers a closer with
 * the termination controller, so quitting asks the same close questions as closing a window.
 * Opening returns a document already open on the same path, offers an index rebuild when only the
 * indexes are damaged, and reports what the backup check did. Errors reach the user as critical
 * alerts through presentError.
 */
#include "mainwindow/document/EVDocumentController.h"

#include "services/TerminationController.h"
#include "services/UserInterfaceService.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/UserNotifier.h"
#include "model/BackupManager.h"
#include "store/Store.h"

#include <QFileInfo>
#include <QPointer>

namespace tessivar {

EVDocumentController::EVDocumentController(UserInterfaceService *ui,
                                           TerminationController *termination,
                                           SettingsProvider settings, QObject *parent)
    : QObject(parent), m_ui(ui), m_termination(termination), m_settings(std::move(settings))
{
}

EVDocumentController::~EVDocumentController()
{
    // Each document's closer is removed before the document is deleted, so the termination
    // controller keeps no closure that points back at this controller.
    const QList<EVDocument *> documents = m_documents;
    for (EVDocument *document : documents) {
        if (m_termination)
            m_termination->removeCloser(m_closerIds.value(document));
        delete document;
    }
}

EVDocument *EVDocumentController::documentForPath(const QString &path) const
{
    // The match is exact string equality, so filePath() must return the same absolute form for an
    // already open file to be found.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (EVDocument *document : m_documents)
        if (document->filePath() == wanted)
            return document;
    return nullptr;
}

EVDocument *EVDocumentController::currentDocument() const
{
    // The most recently added document, or the one last passed to setCurrentDocument, comes first.
    return m_frontOrder.isEmpty() ? nullptr : m_frontOrder.first();
}

void EVDocumentController::setCurrentDocument(EVDocument *document)
{
    // Documents not owned here are ignored, which keeps m_frontOrder a subset of m_documents.
    if (!m_documents.contains(document))
        return;
    m_frontOrder.removeOne(document);
    m_frontOrder.prepend(document);
}

EVDocument *EVDocumentController::addDocument(std::unique_ptr<EVDocument> owned)
{
    // Ownership passes from the unique_ptr to Qt parenting. The object is freed by
    // removeDocument's deleteLater or by this controller's destructor.
    EVDocument *document = owned.release();
    document->setParent(this);
    m_documents.append(document);
    m_frontOrder.prepend(document);
    connect(document, &EVDocument::damageFound, this, [this](const QString &message) {
        presentError(tr("The database is damaged"), message, nullptr);
    });
    if (m_termination) {
        // The closer can outlive the document. Once the document is gone, the QPointer is null and
        // the closer answers yes without asking anything.
        QPointer<EVDocument> guarded(document);
        const int id = m_termination->addCloser(
            [this, guarded](std::function<void(bool)> reply) {
                if (!guarded)
                    return reply(true);
                // The same questions as closing the window, asked on that window.
                closeDocument(guarded, std::move(reply),
                              dynamic_cast<QObject *>(guarded->windowSide()));
            });
        // The id is kept so that removeDocument and the destructor can unregister this closer.
        m_closerIds.insert(document, id);
    }
    // Told once; the changes stay in memory and the next save may succeed.
    connect(document, &EVDocument::autosaveFailed, this, [this](const QString &message) {
        presentError(tr("The database could not be saved"), message, nullptr);
    });
    Q_EMIT documentAdded(document);
    return document;
}

void EVDocumentController::removeDocument(EVDocument *document)
{
    if (!m_documents.removeOne(document))
        return;
    m_frontOrder.removeOne(document);
    if (m_termination)
        m_termination->removeCloser(m_closerIds.take(document));
    Q_EMIT documentRemoved(document);
    // deleteLater rather than delete, because removal can run inside the document's own
    // canCloseDocument reply.
    document->deleteLater();
}

EVDocument *EVDocumentController::newDocument(QObject *window)
{
    auto created = EVDocument::newDocument(*m_ui, m_settings(), window);
    if (!created) {
        // A cancelled save panel ends silently; every other failure is shown.
        if (created.error().code != EVDocument::CancelledCode)
            presentError(tr("The database could not be created"), created.errorMessage(),
                         window);
        return nullptr;
    }
    // A file chosen for replacement may be open here: that document now shows a file
    // that is gone.
    if (EVDocument *stale = documentForPath(created.value()->filePath()))
        removeDocument(stale);
    return addDocument(std::move(created.value()));
}

QList<EVDocument *> EVDocumentController::openDocument(QObject *window)
{
    PanelRequest request;
    request.title = tr("Open Database");
    request.directory = m_settings().documentsFolder;
    request.nameFilters = {tr("Tessivar databases (*.%1)").arg(EVDocument::FileExtension),
                           tr("All files (*)")};
    request.allowsMultipleSelection = true;
    request.window = window;
    QList<EVDocument *> opened;
    for (const QString &path : m_ui->openPanel(request))
        if (EVDocument *document = openDocumentAt(path, window))
            opened.append(document);
    return opened;
}

EVDocument *EVDocumentController::openDocumentAt(const QString &path, QObject *window)
{
    // An already open document is returned as it is: it is not reopened and its backup is not
    // reported again.
    if (EVDocument *open = documentForPath(path))
        return open;
    auto opened = EVDocument::open(path, m_settings());
    if (!opened && Store::fileProblem(opened.error()) == Store::FileProblem::IndexesDamaged) {
        // The records are intact: rebuilding the indexes is the way out, with consent.
        Alert ask;
        ask.style = AlertStyle::Warning;
        ask.title = tr("The database is damaged");
        ask.text = opened.errorMessage();
        ask.buttons = {tr("Rebuild Indexes"), tr("Cancel")};
        ask.cancelButton = 1;
        ask.window = window;
        // Rebuild is button 0, so any other answer, including the cancel button at index 1, gives
        // up without touching the file.
        if (m_ui->alert(ask) != 0)
            return nullptr;
        if (Status rebuilt = Store::rebuildIndexes(path); !rebuilt) {
            presentError(tr("The indexes could not be rebuilt"), rebuilt.errorMessage(),
                         window);
            return nullptr;
        }
        // If the second open also fails, its error reaches the generic alert below, and the
        // rebuild is not offered again.
        opened = EVDocument::open(path, m_settings());
    }
    if (!opened) {
        presentError(tr("The database could not be opened"), opened.errorMessage(), window);
        return nullptr;
    }
    EVDocument *document = addDocument(std::move(opened.value()));
    // This runs only for documents opened here, after they are added, so the alerts can be shown
    // on the window.
    reportBackup(*document, window);
    return document;
}

void EVDocumentController::closeDocument(EVDocument *document,
                                         std::function<void(bool)> reply, QObject *window)
{
    // A document that is not owned here, for example one already removed, counts as closed, so the
    // caller's reply still runs.
    if (!m_documents.contains(document)) {
        if (reply)
            reply(true);
        return;
    }
    QPointer<EVDocument> guarded(document);
    document->canCloseDocument(
        *m_ui,
        [this, guarded, reply = std::move(reply)](bool closed) {
            // The reply may arrive after a wait, during which the document may have been removed;
            // the guard skips removing it twice.
            if (closed && guarded)
                removeDocument(guarded);
            if (reply)
                reply(closed);
        },
        window);
}

void EVDocumentController::reportBackup(EVDocument &document, QObject *window)
{
    const std::optional<BackupCheck> &check = document.backupCheck();
    if (!check)
        return;
    // The backup error, the pruning error and the success notification are independent, so one
    // open can show several of them.
    if (check->backupError)
        presentError(tr("Backup failed"), check->backupError->message, window);
    if (check->pruneError)
        presentError(tr("Old backups"), check->pruneError->message, window);
    // A non-empty backupPath means a backup was made at open time; the notification also needs a
    // notifier in the settings.
    if (!check->backupPath.isEmpty() && document.settings().notifier)
        document.settings().notifier->deliver(
            {BackupManager::notificationTitle(), BackupManager::notificationText()});
}

void EVDocumentController::presentError(const QString &title, const QString &message,
                                        QObject *window)
{
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = title;
    // The message goes through willPresentError so that it is logged before it is shown.
    alert.text = EVDocument::willPresentError(Error(message)).message;
    alert.window = window;
    m_ui->alert(alert);
}

} // namespace tessivar
