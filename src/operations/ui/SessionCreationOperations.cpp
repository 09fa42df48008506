/*
 * Registers the session-creation commands as document actions and implements them on top of
 * SessionCreation, SessionNightSplit and SessionCompression. The services are copied once and
 * captured by value in each handler. Long folder work, copying and compressing, runs through
 * waitForWorker behind a window-modal progress dialog on the stack. Each dialog's Cancel sets an
 * atomic flag shared with the worker. Model changes stay on the GUI thread; in the duplication
 * they are wrapped in undo groups. Messages go through tell, which stays silent when no UI service
 * is present.
 */
#include "operations/ui/SessionCreationOperations.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "operations/SessionCompression.h"
#include "operations/SessionCreation.h"
#include "operations/SessionNightSplit.h"
#include "operations/ui/EVSessionSplit.h"
#include "operations/ui/SessionOperations.h"
#include "operations/ui/SessionListRefresh.h"
#include "operations/ui/WorkerWait.h"
#include "operations/ui/ZORVirtualSplit.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressDialog>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionCreationOperations", text);
}

void tell(const OperationsServices &s, QObject *window, const QString &title,
          const QString &text, AlertStyle style = AlertStyle::Informational)
{
    if (!s.ui)
        return;
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.text = text;
    alert.buttons = {tr("Ok")};
    alert.window = window;
    s.ui->alert(alert);
}

// On failure SessionCreation fills in the alert, and only the window is added here. The details
// pane is toggled only when the window is an EVDocumentWindow.
void addSession(EVDocument &document, QObject *window, const OperationsServices &s)
{
    Alert alert;
    Session *session = SessionCreation::addSession(document, &alert);
    if (!session) {
        alert.window = window;
        if (s.ui)
            s.ui->alert(alert);
        return;
    }
    showNewSessions(window, {session});
    if (auto *documentWindow = qobject_cast<EVDocumentWindow *>(window))
        documentWindow->toggleSessionDetails();
}

void addSessionFromRecSelection(EVDocument &document, QObject *window)
{
    // Moving recordings is quick; the indeterminate sheet only shows that work is under way.
    QProgressDialog sheet(tr("Making the session…"), QString(), 0, 0,
                          qobject_cast<QWidget *>(window));
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setMinimumDuration(500);
    if (Session *session = SessionCreation::addSessionFromRecSelection(document))
        showNewSessions(window, {session});
}

// Each selected session is copied as a record first, in its own undo group, before a folder is
// asked for. The copy is kept even when the panel is cancelled, the source location is invalid or
// the folder copy fails. In those cases it remains a duplicate without copied files.
void duplicateSessionWithRecordings(EVDocument &document, QObject *window,
                                    const OperationsServices &s)
{
    if (!document.selection() || !s.ui)
        return;
    auto *parent = qobject_cast<QWidget *>(window);
    ObjectContext *context = document.managedObjectContext();
    QList<Session *> copies;
    QStringList failures;
    for (Session *source : document.selection()->selectedSessionRecords()) {
        context->beginUndoGroup(tr("Duplicate all"));
        Session *copy = SessionCreation::copySession(*source);
        context->endUndoGroup();
        copies << copy;

        PanelRequest panel;
        panel.chooseDirectories = true;
        panel.message =
            tr("Choose target folder for duplication of Session %1").arg(copy->filecode());
        panel.title = tr("Choose");
        panel.window = window;
        const QStringList chosen = s.ui->openPanel(panel);
        // `continue` skips only the folder work; the copy has already been added to `copies`.
        if (chosen.isEmpty() || source->fileLocationInvalid())
            continue;

        std::atomic_bool cancel{false};
        QProgressDialog sheet(tr("Copying the folder of %1…").arg(source->filecode()),
                              tr("Cancel"), 0, 0, parent);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.setMinimumDuration(0);
        QObject::connect(&sheet, &QProgressDialog::canceled, [&cancel] { cancel = true; });
        const QString from = source->filelocation();
        const QString target = chosen.first();
        // `cancel` is captured by reference, which relies on waitForWorker returning only after
        // the worker has finished. The 0..0 range makes the sheet a busy indicator.
        const Result<QString> folder = waitForWorker(
            [from, target, &cancel] {
                return SessionCreation::copySessionFolder(from, target, &cancel);
            });
        // Hides the sheet before the next session's folder panel opens.
        sheet.reset();
        if (!folder) {
            failures << folder.errorMessage();
            continue;
        }
        // The folder is attached in a separate undo group from the record copy, so the two can be
        // undone apart.
        context->beginUndoGroup(tr("Duplicate all"));
        SessionCreation::attachCopiedFolder(*copy, *source, *folder);
        context->endUndoGroup();
    }
    (void)SessionCreation::publish(document, copies);
    showNewSessions(window, copies);
    if (!failures.isEmpty())
        tell(s, window, tr("The folder could not be copied"), failures.join(QLatin1Char('\n')),
             AlertStyle::Warning);
}

void splitSession(EVDocument &document, QObject *window, const OperationsServices &s)
{
    // Exactly one session must be selected; zero or several only show the message.
    if (!document.selection() || document.selection()->selectedSessions().size() != 1) {
        tell(s, window, tr("Select a single Session"),
             tr("For splitting to start a single session has to be selected."));
        return;
    }
    QList<QDateTime> times;
    // The times come from the listed recordings, which are not filtered here to the selected
    // session.
    for (const Recording *recording : SessionNightSplit::listedRecordings(document))
        times << recording->recordingTime();
    const Session *session = document.selection()->selectedSessionRecords().first();
    const SessionNightSplit::Defaults defaults =
        SessionNightSplit::splitDefaults(times, session->environment().timeZone);
    auto *sheet = new EVSessionSplit(&document, qobject_cast<QWidget *>(window));
    const QDateTime noon = QDateTime(session->environment().currentTime().date(), QTime(12, 0),
                                     session->environment().timeZone);
    // An invalid default day falls back to noon of the session's current date in its own time
    // zone. With no recordings, both dates therefore become that noon.
    sheet->setSessionStartDate(defaults.firstDay.isValid() ? defaults.firstDay : noon);
    sheet->setSessionEndDate(defaults.lastDay.isValid() ? defaults.lastDay : noon);
    sheet->sessionStartHour()->setText(SessionNightSplit::hourText(defaults.startHour));
    sheet->sessionEndHour()->setText(SessionNightSplit::hourText(defaults.endHour));
    sheet->open();
}

// The flag is checked before each session and also passed to compressFolder, so Cancel can stop
// inside a folder or between folders.
void compressSession(EVDocument &document, QObject *window, const OperationsServices &s)
{
    if (!document.selection())
        return;
    const QList<Session *> sessions = document.selection()->selectedSessionRecords();
    QProgressDialog sheet(tr("Compressing session folders…"), tr("Cancel"), 0,
                          int(sessions.size()), qobject_cast<QWidget *>(window));
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setMinimumDuration(0);
    sheet.setValue(0);
    std::atomic_bool cancel{false};
    QObject::connect(&sheet, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    SessionCompression::Totals totals;
    int step = 0;
    for (Session *session : sessions) {
        if (cancel)
            break;
        // Sessions with an invalid file location are skipped but still advance the progress. For
        // example, 3 sessions with one invalid still end at value 3.
        if (!session->fileLocationInvalid()) {
            const QString folder = session->filelocation();
            const Result<SessionCompression::Archive> archive = waitForWorker(
                [folder, &cancel] { return SessionCompression::compressFolder(folder, &cancel); });
            SessionCompression::add(totals, session->filecode(), archive);
        }
        sheet.setValue(++step);
    }
    sheet.reset();
    // A removal error is shown as a warning first, and the result summary follows.
    if (!totals.removalError.isEmpty())
        tell(s, window, tr("The folder could not be removed"), totals.removalError,
             AlertStyle::Warning);
    tell(s, window, tr("Compression result"), SessionCompression::resultText(totals));
}

void splitRecordings(EVDocument &document, QObject *window, const OperationsServices &s)
{
    // Without preferences, the call finder falls back to its start-up defaults.
    const CallFinderSettings settings = s.preferences
                                            ? CallFinderSettings::fromPreferences(*s.preferences)
                                            : CallFinderSettings::startupDefaults();
    auto *sheet = new ZORVirtualSplit(&document, qobject_cast<QWidget *>(window), s.ui, settings);
    sheet->open();
}

} // namespace

void installSessionCreationOperations(NeighbourServices &neighbours,
                                      const OperationsServices &services)
{
    using Action = NeighbourServices::DocumentAction;
    // A single copy is shared by value among the handlers; the pointers inside it must outlive
    // them.
    const OperationsServices s = services;
    neighbours.documentActions << Action{
        QStringLiteral("addSession"), tr("New Session"),
        [s](EVDocument &document, QObject *window) { addSession(document, window, s); }, true};
    neighbours.documentActions << Action{
        QStringLiteral("duplicateSession"), tr("Duplicate Session"),
        [](EVDocument &document, QObject *window) {
            // Duplicates without copying folders and needs no UI service.
            showNewSessions(window, SessionCreation::duplicateSession(document));
        }};
    neighbours.documentActions << Action{
        QStringLiteral("duplicateSessionWithRecordings"), tr("Duplicate Session with Recordings…"),
        [s](EVDocument &document, QObject *window) {
            duplicateSessionWithRecordings(document, window, s);
        }};
    neighbours.documentActions << Action{
        QStringLiteral("splitSession"), tr("Split Session into Nights…"),
        [s](EVDocument &document, QObject *window) { splitSession(document, window, s); }};
    neighbours.documentActions << Action{
        QStringLiteral("compressSession"), tr("Compress Session Folders"),
        [s](EVDocument &document, QObject *window) { compressSession(document, window, s); }};
    neighbours.documentActions << Action{
        QStringLiteral("addSessionFromRecSelection"), tr("New Session from Selected Recordings"),
        [](EVDocument &document, QObject *window) {
            addSessionFromRecSelection(document, window);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("splitRecordings"), tr("Split Recordings into Trigger Events…"),
        [s](EVDocument &document, QObject *window) { splitRecordings(document, window, s); }};
}

} // namespace tessivar
