/*
 * Drives the session inspector's folder display and the moving of session folders. folderDisplay
 * reads the selected sessions' paths and shows either the one folder or the folder they share. For
 * several sessions, chooseNewFolder (from a directory panel) and manuallyUpdateCommonPath (from
 * typed text) both pass the shared folder and the new one to repointFolders. repointFolders
 * validates every rewritten path before changing any session, then applies all changes in one undo
 * group and emits valuesChanged. Afterwards toggleMultipleSelection records the new shared folder
 * in m_commonPathPraefix.
 */
#include "mainwindow/inspector/SessionEditorForm.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/inspector/SessionPaths.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

// The session inspector's folder display and the re-pointing of session folders.

namespace tessivar {

SessionEditorForm::FolderDisplay SessionEditorForm::folderDisplay() const
{
    FolderDisplay display;
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return display;
    // With one path, it is shown as is; an empty stored path counts as no common folder, so
    // hasCommonFolder stays false.
    if (paths.size() == 1) {
        display.mode = FolderMode::Single;
        display.title = tr("Filelocation");
        display.text = paths.constFirst();
        display.hasCommonFolder = !display.text.isEmpty();
        return display;
    }
    display.mode = FolderMode::Multiple;
    display.title = tr("Multiple filelocations - common path is shown");
    // With several paths, the folder SessionPaths::commonFolder finds is shown; without one, the
    // text is a warning and hasCommonFolder stays false.
    if (const auto common = SessionPaths::commonFolder(paths)) {
        display.text = *common;
        display.hasCommonFolder = true;
    } else {
        display.text = tr("No common path prefix!");
    }
    return display;
}

SessionEditorForm::FolderDisplay SessionEditorForm::toggleMultipleSelection()
{
    const FolderDisplay display = folderDisplay();
    // Only a real common folder of a multiple selection is recorded; otherwise the prefix noted
    // earlier is left untouched.
    if (display.mode == FolderMode::Multiple && display.hasCommonFolder)
        m_commonPathPraefix = display.text;
    return display;
}

void SessionEditorForm::setCanEditFilelocation(bool on)
{
    m_canEditFilelocation = on;
}

Alert SessionEditorForm::noCommonPathAlert()
{
    Alert alert;
    alert.title = tr("No common path found");
    alert.text = tr("No common path prefix could be found. The function is not able to "
                    "operate on this data. Please check your selected sessions.");
    alert.buttons = {tr("Ok")};
    return alert;
}

Status SessionEditorForm::chooseNewFolder(UserInterfaceService &ui, QObject *window)
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return Status();
    PanelRequest request;
    request.title = tr("New file location");
    request.chooseDirectories = true;
    request.window = window;
    // For a single session the panel opens at its current folder, and the first chosen entry is
    // stored through setFilelocation in its own undo group; that call's Status is returned.
    if (paths.size() == 1) {
        request.directory = paths.constFirst();
        const QStringList chosen = ui.openPanel(request);
        if (chosen.isEmpty())
            return Status();
        const QList<Session *> selected = sessions();
        if (selected.isEmpty())
            return Status();
        ObjectContext *context = m_document->managedObjectContext();
        context->beginUndoGroup(tr("Set Filelocation"));
        const Status set = selected.constFirst()->setFilelocation(chosen.constFirst());
        context->endUndoGroup();
        Q_EMIT valuesChanged();
        return set;
    }
    // Several sessions need a shared folder to move from; without one the user is alerted and an
    // empty Status is returned, so the caller sees no error.
    const auto common = SessionPaths::commonFolder(paths);
    if (!common) {
        Alert alert = noCommonPathAlert();
        alert.window = window;
        ui.alert(alert);
        return Status();
    }
    request.directory = *common;
    const QStringList chosen = ui.openPanel(request);
    if (chosen.isEmpty())
        return Status();
    // The chosen directory becomes the new prefix without a trailing slash; m_canEditFilelocation
    // is cleared whether or not the move succeeds.
    const auto moved = repointFolders(*common, SessionPaths::withoutTrailingSlash(chosen.first()));
    m_canEditFilelocation = false;
    if (!moved)
        return moved.error();
    // Refreshes m_commonPathPraefix to the folder the sessions now share.
    toggleMultipleSelection();
    return Status();
}

Result<QString> SessionEditorForm::manuallyUpdateCommonPath(const QString &folder)
{
    m_canEditFilelocation = false;
    // The typed folder is trimmed and given a trailing slash, e.g. " /data/new " becomes
    // "/data/new/"; that text is also what the field shows afterwards. Text that is blank after
    // trimming is rejected.
    QString text = folder.trimmed();
    if (text.isEmpty())
        return Error(tr("The common folder may not be empty."));
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    // The folder the sessions share now, not one noted before an earlier re-pointing.
    const auto common = SessionPaths::commonFolder(selectedPaths());
    // With no shared folder, the error carries the title of noCommonPathAlert.
    if (!common)
        return Error(noCommonPathAlert().title);
    const auto moved = repointFolders(*common, text);
    if (!moved)
        return moved.error();
    toggleMultipleSelection();
    return text;
}

Result<int> SessionEditorForm::repointFolders(const QString &from, const QString &to)
{
    const QList<Session *> selected = sessions();
    QList<std::pair<Session *, QString>> changes;
    for (Session *session : selected) {
        const auto moved = SessionPaths::repoint(session->filelocation(), from, to);
        // A session that repoint gives no value for, or whose path would not change, is left out
        // of the changes.
        if (!moved || *moved == session->filelocation())
            continue;
        QString checked = *moved;
        // Check them all first: a refused path changes none of the sessions.
        if (const Status valid = Session::validateFilelocation(checked); !valid)
            return Error(tr("Session %1: the folder “%2” cannot be used: %3")
                             .arg(session->filecode(), *moved, valid.errorMessage()));
        changes.append({session, checked});
    }
    // Nothing to change: returns 0 without opening an undo group or emitting valuesChanged.
    if (changes.isEmpty())
        return 0;
    ObjectContext *context = m_document->managedObjectContext();
    context->beginUndoGroup(tr("Set Filelocation"));
    // Each path already passed validateFilelocation above, so the setter's Status is discarded
    // here.
    for (const auto &[session, path] : changes)
        (void)session->setFilelocation(path);
    context->endUndoGroup();
    Q_EMIT valuesChanged();
    return int(changes.size());
}

} // namespace tessivar
