/*
 * Implements the recording and session file actions of a document window and registers them on
 * NeighbourServices. The actions cover removing sessions, adding recordings, deleting recordings
 * behind a trash progress sheet, exporting WAV, copying files, showing them in the file manager
 * and the details pane. Every action gets the RecordingOperationsServices captured by value at
 * install time. Long work runs off the GUI thread, on the document's other-tasks queue or the
 * global pool. Results come back through a queued call on the application object, and QPointer
 * guards drop follow-up work when the window or document has gone.
 */
#include "operations/ui/RecordingFileOperations.h"

#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableDrop.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/tables/ui/OpenWithMenu.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "model/Session.h"
#include "operations/RecordingAdder.h"
#include "operations/RecordingExport.h"
#include "operations/SessionRemoval.h"
#include "operations/SimpleAlert.h"
#include "operations/ui/RecordingDetailsPane.h"
#include "platform/FileManager.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tessivar {

namespace {

// A local tr, so these free functions translate under the "RecordingOperations" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingOperations", text);
}

EVDocumentWindow *windowOf(EVDocument &document)
{
    // Null when the document has no window side or it is not an EVDocumentWindow; callers then
    // skip all window follow-up.
    return dynamic_cast<EVDocumentWindow *>(document.windowSide());
}

void tell(UserInterfaceService &ui, Alert alert, QObject *window)
{
    alert.window = window;
    ui.alert(alert);
}

// Runs `work` on the global pool and hands its result to `done` on the GUI thread, unless
// `guard` went meanwhile.
template <typename T>
void onWorker(QObject *guard, std::function<T()> work, std::function<void(const T &)> done)
{
    // The QPointer is copied into both lambdas but read only in the queued call on the GUI thread.
    QPointer<QObject> alive(guard);
    QThreadPool::globalInstance()->start([alive, work = std::move(work), done = std::move(done)] {
        // work runs on a pool thread, and its result is copied into the queued lambda.
        T result = work();
        // Queued on the application object, so done runs on the GUI thread whichever pool thread
        // finished.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, done, result] {
                if (alive)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

// ---- Sessions ------------------------------------------------------------------------

void removeSessions(EVDocument &document, const QList<ObjectId> &ids,
                    const RecordingOperationsServices &s)
{
    EVDocumentWindow *window = windowOf(document);
    QPointer<EVDocumentWindow> guard(window);
    // The group selection is read before removal, so the same group can be reselected after the
    // sidebar is redrawn.
    const IndexPath group = window ? window->groupSelectionIndexPath() : IndexPath();
    UserInterfaceService *ui = s.ui;
    // The callback alerts only when something stayed; the alert is parented to the window if it
    // still exists.
    const SessionRemoval::Outcome outcome = SessionRemoval::removeSessions(
        document, ids, *ui, window, s.trash, [ui, guard](const QStringList &stayed) {
            if (!stayed.isEmpty())
                ui->alert(SessionRemoval::stayedAlert(stayed, guard.data()));
        });
    // A cancelled removal leaves selection and sidebar untouched. A failed save is reported, but
    // the window is still refreshed.
    if (outcome.cancelled)
        return;
    if (!outcome.saved)
        tell(*ui, simpleAlert(AlertStyle::Critical, tr("The change could not be saved"),
                   outcome.saved.errorMessage()), window);
    if (!window)
        return;
    window->selectionChain()->generateSet();
    // Deferred 200 ms and guarded, since the window may close in between; the group is reselected
    // only if one was selected before.
    QTimer::singleShot(200, window, [guard, group] {
        if (!guard)
            return;
        guard->redrawSidebar();
        if (!group.isEmpty())
            guard->selectGroup(group);
    });
}

void addRecordings(EVDocument &document, const QStringList &paths, const ObjectId &session,
                   const RecordingOperationsServices &s)
{
    RecordingAdder::Options options;
    if (s.preferences) {
        const int delay = s.preferences->value(QStringLiteral("DelayFactor")).toInt();
        // A missing, zero or negative DelayFactor falls back to 10; 3 stays 3. Without preferences
        // the Options defaults stand.
        options.delayFactor = delay > 0 ? delay : 10;
        options.daylightSavingAdjustment =
            s.preferences->boolValue(QStringLiteral("DaylightSavingAdjustment"));
    }
    EVDocumentWindow *window = windowOf(document);
    // The adder is parented to the window, or to nothing when there is none. Its finished handler
    // uses the adder as context, so the handler is disconnected when the adder is destroyed.
    auto *adder = new RecordingAdder(document, *s.ui, options, window);
    QPointer<EVDocumentWindow> guard(window);
    QObject::connect(adder, &RecordingAdder::finished, adder,
                     [guard](int added, const ObjectId &id) {
                         // A negative added count skips the refresh and the selection.
                         if (!guard || added < 0)
                             return;
                         guard->sessionTable()->viewport()->update();
                         guard->selectionChain()->refreshRecordingSet();
                         guard->selectSessions({id});
                     });
    adder->addRecordingsFromArray(paths, session);
}

void addRecordingsFromOpenPanel(EVDocument &document, QObject *window,
                                const RecordingOperationsServices &s)
{
    const QList<Session *> sessions = document.selection()->selectedSessionRecords();
    // Exactly one session must be selected; none or several gets the single-session alert.
    if (sessions.size() != 1) {
        s.ui->alert(RecordingAddition::singleSessionAlert(window));
        return;
    }
    Session *session = sessions.first();
    const QString location = session->filelocation();
    const SessionTableDrop cards(s.volumeLabel ? s.volumeLabel : &VolumeLabel::ofPath);
    QStringList paths;
    // Asks again until no chosen path lies on a recorder card; an empty answer leaves without any
    // change.
    for (;;) {
        PanelRequest request;
        request.title = tr("Add recordings");
        request.message = tr("Import single / multiple sound files (recordings) or\n"
                             " a single folder containing sound files");
        request.allowsMultipleSelection = true;
        request.nameFilters = {tr("Sound files (*.raw *.wav *.wave *.RAW *.WAV *.WAVE)")};
        // The panel opens in the session's folder.
        request.directory = location;
        request.window = window;
        paths = s.ui->openPanel(request);
        if (paths.isEmpty())
            return;
        const QStringList onCard = cards.recorderCardPaths(paths);
        if (onCard.isEmpty())
            break;
        // Refused like a location the panel does not accept: told, then asked again.
        const Error error = RecordingAddition::cardError(onCard);
        s.ui->alert(simpleAlert(AlertStyle::Warning, SessionTableDrop::cardAlertTitle(), error.message,
                                window));
    }
    // A session with a temporary id is saved first, and its id is read only after that save.
    if (session->objectId().isTemporary()) {
        if (Status saved = document.save(); !saved) {
            s.ui->alert(simpleAlert(AlertStyle::Critical, tr("The session could not be saved"),
                         saved.errorMessage(), window));
            return;
        }
    }
    // When the session has a folder, the files must come from that same folder after cleanPath; an
    // empty folder accepts any choice.
    if (!location.isEmpty()
        && QDir::cleanPath(location) != RecordingAddition::chosenFolder(paths)) {
        s.ui->alert(RecordingAddition::panelLocationAlert(window));
        return;
    }
    const ObjectId id = session->objectId();
    QPointer<EVDocument> guard(&document);
    const RecordingOperationsServices services = s;
    // Adding runs 100 ms later with copies of the paths, id and services, and only if the document
    // still exists.
    QTimer::singleShot(100, &document, [guard, paths, id, services] {
        if (guard)
            addRecordings(*guard, paths, id, services);
    });
}

// ---- Recordings ----------------------------------------------------------------------

void deleteRecordings(EVDocument &document, const QList<ObjectId> &ids,
                      const RecordingOperationsServices &s)
{
    // With no ids there is no prompt at all.
    if (ids.isEmpty())
        return;
    EVDocumentWindow *window = windowOf(document);
    int firstRow = -1;
    QList<ObjectId> keptSessions;
    if (window) {
        // Remembers the topmost deleted row among the shown recordings. Deleting rows 4 and 2
        // gives 2, so the selection can move to whatever then fills that row.
        const QList<ObjectId> shown = window->shownRecordingIds();
        for (const ObjectId &id : ids) {
            const int row = int(shown.indexOf(id));
            if (row >= 0 && (firstRow < 0 || row < firstRow))
                firstRow = row;
        }
        // The session selection is saved before deletion and restored afterwards.
        keptSessions = window->selectedSessionIds();
    }
    const FileTrash trash = s.trash;
    const auto outcome = RecordingDeletion::deleteRecordings(
        document, ids, *s.ui, window,
        [window, trash](const QList<RecordingDeletion::RecordingFiles> &plan) {
            // Files are trashed behind a window-modal progress sheet; this call returns only when
            // trashing has ended.
            return trashBehindProgressSheet(window, plan, trash);
        });
    if (outcome.cancelled || !window)
        return;
    window->selectionChain()->refreshRecordingSet();
    window->selectSessions(keptSessions, false);
    // When the topmost deleted row was 0 or none was shown, no recording is reselected.
    if (firstRow <= 0)
        return;
    QPointer<EVDocumentWindow> guard(window);
    // After 500 ms the recording now at firstRow is selected, and the view scrolls to three rows
    // below it, capped at the last row. For example, firstRow 5 with 7 shown scrolls to row 6.
    QTimer::singleShot(500, window, [guard, firstRow] {
        if (!guard)
            return;
        const QList<ObjectId> shown = guard->shownRecordingIds();
        // If the list has become no longer than firstRow, the selection is left alone.
        if (firstRow >= shown.size())
            return;
        guard->selectRecordings({shown.at(firstRow)}, false);
        QTableView *table = guard->recordingTable();
        const int visible = std::min<int>(firstRow + 3, int(shown.size()) - 1);
        table->scrollTo(table->model()->index(visible, 0));
    });
}

// The folder the user chooses in an open panel; empty when cancelled.
QString chooseFolder(UserInterfaceService &ui, QObject *window, const QString &title,
                     const QString &message)
{
    PanelRequest request;
    request.title = title;
    request.message = message;
    request.chooseDirectories = true;
    request.window = window;
    const QStringList chosen = ui.openPanel(request);
    // Only the first chosen directory is used.
    return chosen.isEmpty() ? QString() : chosen.first();
}

void exportWaveFiles(EVDocument &document, QObject *window, const RecordingOperationsServices &s)
{
    const QString target = chooseFolder(*s.ui, window, tr("Convert to wave"),
                                        tr("Save the wav files to a new or existing folder."));
    if (target.isEmpty())
        return;
    // Sources are collected on the GUI thread before the work is queued.
    const QList<RecordingExport::Source> sources =
        RecordingExport::sources(document.selectedRecordingRecords());
    UserInterfaceService *ui = s.ui;
    QPointer<QObject> guard(window);
    QPointer<EVDocument> document_(&document);
    // Runs on the document's other-tasks queue with a cancellation token. The alert is skipped if
    // the document has gone, and is parented to the window only if that still exists.
    document.workQueues()->otherTasksQueue()->addOperation(
        [sources, target, ui, guard, document_](const CancellationToken &token) {
            const RecordingExport::Outcome outcome =
                RecordingExport::exportWaveFiles(sources, target, token);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [ui, guard, document_, outcome] {
                    if (!document_)
                        return;
                    if (auto alert = RecordingExport::failureAlert(
                            tr("Not all recordings were converted"), outcome, guard.data()))
                        ui->alert(*alert);
                },
                Qt::QueuedConnection);
        });
}

void copyRecordings(EVDocument &document, QObject *window, const RecordingOperationsServices &s)
{
    const QString destination =
        chooseFolder(*s.ui, window, tr("Choose copy destination"),
                     tr("Choose a location to copy selected recordings to"));
    if (destination.isEmpty())
        return;
    const QList<RecordingExport::Source> sources =
        RecordingExport::sources(document.selectedRecordingRecords());
    UserInterfaceService *ui = s.ui;
    QPointer<QObject> guard(window);
    DocumentWorkQueues *queues = document.workQueues();
    // Counted as a background operation from here until the result is handled on the GUI thread.
    queues->incrementBgOPs();
    // Runs on the global pool, guarded by the document rather than the window.
    onWorker<RecordingExport::Outcome>(
        &document,
        [sources, destination] {
            return RecordingExport::copyRecordingstoDestination(sources, destination);
        },
        [ui, guard, queues](const RecordingExport::Outcome &outcome) {
            queues->decrementBgOPs();
            if (auto alert = RecordingExport::failureAlert(tr("Not all recordings were copied"),
                                                           outcome, guard.data()))
                ui->alert(*alert);
        });
}

void showInFinder(EVDocument &document, const RecordingOperationsServices &s)
{
    if (!s.files)
        return;
    QStringList paths;
    // Collects each selected recording's file path; showRecordingFiles returns false for an empty
    // list.
    for (const RecordingExport::Source &source :
         RecordingExport::sources(document.selectedRecordingRecords()))
        paths << source.path();
    showRecordingFiles(s.files, paths);
}

// The files the table's menu holds for its selection.
void openWithQuorrin(EVDocument &document)
{
    if (OpenWithMenu *menu = recordingOpenWithMenu(document))
        menu->openSoundFiles();
}

void showRecordingDetails(EVDocument &document)
{
    EVDocumentWindow *window = windowOf(document);
    if (!window)
        return;
    // Modifiers held at the time of the action decide. Alt opens the file browser child window and
    // wins over Control; Control opens the files through the table's Open With menu; otherwise the
    // details pane toggles.
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    if (modifiers & Qt::AltModifier) {
        window->showChildWindow(RecordingDetailsPane::FileBrowserAction);
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        openWithQuorrin(document);
        return;
    }
    RecordingDetailsPane::of(*window).toggle();
}


} // namespace

OpenWithMenu *recordingOpenWithMenu(EVDocument &document)
{
    EVDocumentWindow *window = windowOf(document);
    RecordingTableView *table = window ? window->recordingTable() : nullptr;
    // Null without a window or a recording table; callers treat null as nothing to open.
    return table ? table->openWithMenu() : nullptr;
}

bool showRecordingFiles(FileManager *files, const QStringList &paths)
{
    if (!files || paths.isEmpty())
        return false;
    // Returns the file manager's answer; false when there is no manager or no path.
    return files->showItems(paths);
}

bool openRecordingFiles(EVDocument &document, const QStringList &paths)
{
    OpenWithMenu *menu = recordingOpenWithMenu(document);
    if (!menu || paths.isEmpty())
        return false;
    // The menu's files are replaced by these paths before opening.
    menu->setFiles(paths);
    return menu->openSoundFiles();
}

// Blocks the caller in a nested event loop while a pool thread trashes the planned files, so the
// GUI keeps running and the window-modal sheet keeps updating.
RecordingDeletion::TrashOutcome
trashBehindProgressSheet(QWidget *window, const QList<RecordingDeletion::RecordingFiles> &plan,
                         const FileTrash &trash)
{
    CancellationSource cancel;
    // Shared pointers, so the worker's count and result live as long as either side holds them.
    auto done = std::make_shared<std::atomic<int>>(0);
    auto result = std::make_shared<RecordingDeletion::TrashOutcome>();
    QProgressDialog sheet(tr("Moving files to the trash…"), tr("Cancel"), 0,
                          int(plan.size()), window);
    sheet.setWindowTitle(tr("Deleting recordings"));
    sheet.setWindowModality(Qt::WindowModal);
    // The sheet appears only when the work lasts over 300 ms. Without auto-close or reset, it
    // stays until it is destroyed on return.
    sheet.setMinimumDuration(300);
    sheet.setAutoClose(false);
    sheet.setAutoReset(false);
    // Cancel only sets the token; the loop still waits for the worker to return.
    QObject::connect(&sheet, &QProgressDialog::canceled, &sheet, [cancel] { cancel.cancel(); });
    QEventLoop loop;
    QTimer ticker;
    // Polls the atomic count every 50 ms; 12 of 40 files trashed shows 12 of 40.
    QObject::connect(&ticker, &QTimer::timeout, &sheet, [&sheet, done] {
        sheet.setValue(done->load());
    });
    ticker.start(50);
    // The queued quit is skipped if the loop no longer exists.
    QPointer<QEventLoop> waiting(&loop);
    const CancellationToken token = cancel.token();
    QThreadPool::globalInstance()->start([plan, trash, token, done, result, waiting] {
        *result = RecordingDeletion::trashFiles(plan, trash, token,
                                                [done](int count) { done->store(count); });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting] {
                if (waiting)
                    waiting->quit();
            },
            Qt::QueuedConnection);
    });
    // Returns only after the worker's queued quit, and the worker writes the result before it
    // queues that quit.
    loop.exec();
    ticker.stop();
    return *result;
}

void installRecordingFileOperations(NeighbourServices &neighbours,
                                const RecordingOperationsServices &services)
{
    using Action = NeighbourServices::DocumentAction;
    // Copied once; each action lambda then holds its own copy.
    const RecordingOperationsServices s = services;
    // The details pane's content is the window the call browser's part registers under
    // RecordingDetailsPane::Layout; the pane asks for it when it first opens.
    const NeighbourServices *n = &neighbours;
    // Holds a pointer to neighbours, so neighbours must outlive every pane that may still open.
    RecordingDetailsPane::setFactory([n](EVDocument &document) -> QWidget * {
        return qobject_cast<QWidget *>(n->makeWindow(RecordingDetailsPane::Layout, document));
    });

    neighbours.removeSession = [s](EVDocument &document, const QList<ObjectId> &ids) {
        removeSessions(document, ids, s);
    };
    neighbours.deleteRecordings = [s](EVDocument &document, const QList<ObjectId> &ids) {
        deleteRecordings(document, ids, s);
    };
    // The ids are ignored; the details follow the window's selection.
    neighbours.showRecordingDetails = [](EVDocument &document, const QList<ObjectId> &) {
        showRecordingDetails(document);
    };
    neighbours.addRecordingsFromArray = [s](EVDocument &document, const QStringList &paths,
                                            const ObjectId &session) {
        addRecordings(document, paths, session, s);
        // Always reports true, whatever the adder later does.
        return true;
    };

    neighbours.documentActions << Action{
        QStringLiteral("addRecordingsFromOpenPanel"), tr("Add Recordings…"),
        [s](EVDocument &document, QObject *window) {
            addRecordingsFromOpenPanel(document, window, s);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("removeSession"), tr("Remove Sessions…"),
        [s](EVDocument &document, QObject *) {
            // The menu action removes the document's selected sessions.
            removeSessions(document, document.selectedSessions(), s);
        }};

    neighbours.documentActions << Action{
        QStringLiteral("showRecordingDetails"), tr("Show Recording Details"),
        [](EVDocument &document, QObject *) { showRecordingDetails(document); }};
    neighbours.documentActions << Action{
        QStringLiteral("openWithQuorrin"), tr("Open with Quorrin"),
        [](EVDocument &document, QObject *) { openWithQuorrin(document); }};
    neighbours.documentActions << Action{
        QStringLiteral("showInFinder"), tr("Show in File Manager"),
        [s](EVDocument &document, QObject *) { showInFinder(document, s); }};
    neighbours.documentActions << Action{
        QStringLiteral("exportWaveFiles"), tr("Export as WAV…"),
        [s](EVDocument &document, QObject *window) { exportWaveFiles(document, window, s); },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("copyRecordings"), tr("Copy Recordings…"),
        [s](EVDocument &document, QObject *window) { copyRecordings(document, window, s); }};
    neighbours.documentActions << Action{
        QStringLiteral("deleteRecordings"), tr("Delete Recordings…"),
        [s](EVDocument &document, QObject *) {
            deleteRecordings(document, document.selectedRecordings(), s);
        },
        true};
    // Unlike Delete Recordings, this passes the selection straight to
    // RecordingDeletion::deleteRecordingsFiles with the trash service, with no progress sheet or
    // reselection here.
    neighbours.documentActions << Action{
        QStringLiteral("deleteRecordingsFiles"), tr("Move Sound Files to Trash"),
        [s](EVDocument &document, QObject *window) {
            RecordingDeletion::deleteRecordingsFiles(document, document.selectedRecordings(),
                                                     *s.ui, window, s.trash);
        }};
}

} // namespace tessivar
