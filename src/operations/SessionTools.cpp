/*
 * Runs small commands over the document's selected sessions, reading the selection anew at each
 * call. Folder and log-file planning are pure functions over session lists, and
 * showSessionInFinder feeds sessionFolders into the file manager and one alert. The two remove
 * commands share editSelected, which wraps all edits in one undo group and then saves.
 * resetSessionUpload edits directly, outside any undo group and without saving.
 */
#include "operations/SessionTools.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "platform/FileManager.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace tessivar::SessionTools {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionTools", text);
}

const QString LogfileName = QStringLiteral("LOGFILE.TXT");

// An empty selection returns a default Status before an undo group is opened, so nothing is
// recorded or saved. Otherwise every edit lands in one undo group named actionName, and the
// document is saved. A failed save is logged and also returned to the caller.
template <typename Edit>
Status editSelected(EVDocument &document, const QString &actionName, Edit edit)
{
    const QList<Session *> sessions = document.selection()->selectedSessionRecords();
    if (sessions.isEmpty())
        return Status();
    ObjectContext *context = document.managedObjectContext();
    context->beginUndoGroup(actionName);
    for (Session *session : sessions)
        edit(*session);
    context->endUndoGroup();
    const Status saved = document.save();
    if (!saved)
        qCWarning(lcApp).noquote() << saved.errorMessage();
    return saved;
}

} // namespace

FolderReport sessionFolders(const QList<Session *> &sessions)
{
    FolderReport report;
    for (const Session *session : sessions) {
        if (!session)
            continue;
        // Sessions with a lost location are counted rather than listed, so the caller can report
        // them all in one alert.
        if (session->fileLocationInvalid()) {
            ++report.invalidCount;
            continue;
        }
        // cleanPath makes spellings of one folder compare equal: "/data/run/" and "/data/run" both
        // become "/data/run" and are listed once.
        const QString folder = QDir::cleanPath(session->filelocation());
        if (!report.folders.contains(folder))
            report.folders << folder;
    }
    return report;
}

Alert missingFileLocationAlert(int count)
{
    Alert alert;
    alert.title = tr("Missing filelocation");
    alert.text = tr("Filelocation of %1 session(s) was invalid.").arg(count);
    alert.buttons = {tr("Ok")};
    return alert;
}

int showSessionInFinder(EVDocument &document, FileManager &files, UserInterfaceService &ui,
                        QObject *window)
{
    const FolderReport report = sessionFolders(document.selection()->selectedSessionRecords());
    if (!report.folders.isEmpty())
        files.showFolders(report.folders);
    if (report.invalidCount > 0) {
        Alert alert = missingFileLocationAlert(report.invalidCount);
        alert.window = window;
        ui.alert(alert);
    }
    return report.invalidCount;
}

QList<LogfileRequest> logfileRequests(const QList<Session *> &sessions)
{
    QList<LogfileRequest> requests;
    for (const Session *session : sessions) {
        // Unlike sessionFolders, only an empty location is skipped here, so a location marked
        // invalid still yields a request.
        if (!session || session->filelocation().isEmpty())
            continue;
        LogfileRequest request;
        request.path = QDir(session->filelocation()).filePath(LogfileName);
        request.windowTitle = QStringLiteral("Session ") + session->filecode();
        QStringList names;
        for (const Recording *recording : session->myRecordings())
            if (recording && !recording->filename().isEmpty())
                names << recording->filename();
        // min_element takes the lexicographically smallest name, so "b.wav" and "a.wav" give
        // "a.wav". Without named recordings, searchString stays empty.
        if (!names.isEmpty())
            request.searchString = *std::min_element(names.cbegin(), names.cend());
        requests << request;
    }
    return requests;
}

Status removeLocationFromSession(EVDocument &document)
{
    return editSelected(document, tr("Remove location"),
                        [](Session &session) { session.setMyLocation(nullptr); });
}

Status removeProjectFromSession(EVDocument &document)
{
    DocumentWindowSide *window = document.windowSide();
    // The group's index path is read before the edit and the redraw, which may lose it.
    const IndexPath selected = window ? window->groupSelectionIndexPath() : IndexPath();
    const Status saved = editSelected(document, tr("Remove project"), [](Session &session) {
        session.setProjectID(QString());
    });
    if (window) {
        window->redrawSidebar();
        // The redraw may drop the selection of a project's group; All Sessions needs none.
        if (!selected.isEmpty() && selected.indexAtPosition(0) != 0)
            window->selectGroup(selected);
        // The project's list loses the sessions that left it.
        window->generateSet();
    }
    return saved;
}

void resetSessionUpload(EVDocument &document)
{
    // There is no undo group and no save, so the change stays unsaved until the document is next
    // saved.
    for (Session *session : document.selection()->selectedSessionRecords())
        session->setInActivityDB(false);
}

} // namespace tessivar::SessionTools
