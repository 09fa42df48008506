/*
 * Makes new sessions in the document's object context, then publishes them. addSession,
 * addSessionFromRecSelection and duplicateSession each wrap their changes in one undo group,
 * drawing on addPlan and copySession, then call publish. publish recounts recordings, repoints the
 * Last Import group's filter and saves. It then lists and selects the session ids read after the
 * save. Folders are handled separately: copySessionFolder builds a copy under a hidden temporary
 * name with copyTree and renames it, and attachCopiedFolder then links that folder to a session
 * copy and copies the recordings and species into it.
 */
#include "operations/SessionCreation.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "model/Group.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tessivar::SessionCreation {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionCreation", text);
}

// The session environment's clock, not the wall clock, stamps copies and the Last Import filter.
QDateTime now(const Session &session)
{
    return session.environment().currentTime();
}

bool isFlagIdentifier(const QString &identifier)
{
    bool ok = false;
    const int flag = identifier.toInt(&ok);
    // Exactly one character from "0" to "6"; "06", "+3" and "7" all fail.
    return ok && identifier.size() == 1 && flag >= 0 && flag <= 6;
}

// Copies the files below `from` into the new folder `to`; false (with `error`) on the first
// failure or a cancel.
bool copyTree(const QString &from, const QString &to, const std::atomic_bool *cancel,
              QString &error)
{
    // mkpath also creates missing parents. The cancel flag is checked before each entry, so a
    // cancel stops before the next item is copied.
    if (!QDir().mkpath(to)) {
        error = tr("The folder \"%1\" could not be created.").arg(to);
        return false;
    }
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (cancel && cancel->load()) {
            error = tr("The copy of \"%1\" was cancelled.").arg(from);
            return false;
        }
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Each item keeps its path relative to `from`, placed below `to`.
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target)) {
                error = tr("The folder \"%1\" could not be created.").arg(target);
                return false;
            }
        } else if (!QFile::copy(path, target)) {
            error = tr("The file \"%1\" could not be copied to \"%2\".").arg(path, target);
            return false;
        }
    }
    return true;
}

} // namespace

AddPlan addPlan(const Group *group)
{
    AddPlan plan;
    // Only droppable groups count, and an unset answer counts as no. A project group wins over a
    // flag identifier. Example: a droppable, non-project group "3" gives Flag 3.
    if (group && group->canDD().value_or(false)) {
        if (group->isProject().value_or(false)) {
            plan.mode = AddMode::Project;
            plan.projectID = group->identifier();
            plan.project = group->name();
            return plan;
        }
        if (isFlagIdentifier(group->identifier())) {
            plan.mode = AddMode::Flag;
            plan.flag = group->identifier().toInt();
            return plan;
        }
    }
    plan.selectFirstRow = true;
    return plan;
}

Alert noSessionSetAlert()
{
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = tr("No Session set object");
    alert.text = tr("No Session set object available. To avoid a crash, the adding of a "
                    "session was canceled. Select All Sessions and try again");
    alert.buttons = {tr("Ok")};
    return alert;
}

void addToSessionSet(DocumentSelection &selection, const QList<ObjectId> &ids)
{
    // Order is kept: new ids go at the end and ids already listed are skipped.
    QList<ObjectId> listed = selection.sessionSet();
    for (const ObjectId &id : ids)
        if (!listed.contains(id))
            listed.append(id);
    selection.setSessionSet(selection.sessionSetSource(), listed);
}

Session *addSession(EVDocument &document, Alert *alert)
{
    if (!document.selection()) {
        if (alert)
            *alert = noSessionSetAlert();
        return nullptr;
    }
    DocumentWindowSide *window = document.windowSide();
    const AddPlan plan = addPlan(window ? window->selectedGroup() : nullptr);
    // In plain mode the sidebar moves to its first row before the session is inserted.
    if (plan.selectFirstRow && window)
        window->selectGroup(IndexPath{0});

    ObjectContext *context = document.managedObjectContext();
    context->beginUndoGroup(tr("Add Session"));
    Session *session = Session::insert(*context);
    if (plan.mode == AddMode::Project) {
        session->setProjectID(plan.projectID);
        session->setProject(plan.project);
    } else if (plan.mode == AddMode::Flag) {
        session->setFlagged(plan.flag);
    }
    // publish runs after the undo group closes, and its save result is dropped, so a failed save
    // still returns the session.
    context->endUndoGroup();
    (void)publish(document, {session});
    return session;
}

// Opens no undo group of its own; each caller wraps it in one. The location is the same object as
// the source's, not a copy.
Session *copySession(Session &source)
{
    ObjectContext *context = source.context();
    Session *copy = Session::insert(*context);
    copy->copyFromManagedObject(source);
    // Details are copied only when both sessions have a details object.
    if (source.myDetails() && copy->myDetails())
        copy->myDetails()->copyFromManagedObject(*source.myDetails());
    const QDateTime stamp = now(source);
    copy->setChangedate(stamp);
    copy->setCreationdate(stamp);
    (void)copy->setFilelocation(QString());
    if (!source.projectID().isEmpty()) {
        copy->setProjectID(source.projectID());
        copy->setProject(source.project());
    }
    // A flag of 0 is not copied.
    if (source.flagged())
        copy->setFlagged(source.flagged());
    if (source.myLocation())
        copy->setMyLocation(source.myLocation());
    return copy;
}

Session *addSessionFromRecSelection(EVDocument &document)
{
    DocumentSelection *selection = document.selection();
    if (!selection)
        return nullptr;
    const QList<Recording *> recordings = selection->selectedRecordingRecords();
    const QList<Session *> sessions = selection->selectedSessionRecords();
    if (recordings.isEmpty() || sessions.size() != 1)
        return nullptr;
    Session *source = sessions.first();
    ObjectContext *context = document.managedObjectContext();
    // The undo group here has an empty name.
    context->beginUndoGroup(QString());
    Session *session = copySession(*source);
    // The new session works on the same files: it keeps the folder.
    (void)session->setFilelocation(source->filelocation());
    for (Recording *recording : recordings)
        recording->setMySession(session);
    context->endUndoGroup();
    (void)publish(document, {session}, {session, source});
    return session;
}

QList<Session *> duplicateSession(EVDocument &document)
{
    if (!document.selection())
        return {};
    ObjectContext *context = document.managedObjectContext();
    QList<Session *> copies;
    context->beginUndoGroup(tr("Duplicate Sessions"));
    // With no sessions selected, publish still runs on an empty list. It then repoints Last Import
    // to the current time and saves.
    for (Session *source : document.selection()->selectedSessionRecords())
        copies << copySession(*source);
    context->endUndoGroup();
    (void)publish(document, copies);
    return copies;
}

Result<QString> copySessionFolder(const QString &source, const QString &targetParent,
                                  const std::atomic_bool *cancel)
{
    const QFileInfo from(source);
    if (!from.isDir())
        return Error(tr("The session folder \"%1\" does not exist.").arg(source));
    // The copy keeps the source's folder name; an existing item of that name is refused before
    // anything is written.
    const QString name = QDir(source).dirName();
    const QString target = QDir(targetParent).filePath(name);
    if (QFileInfo::exists(target))
        return Error(tr("\"%1\" could not be copied: a folder named \"%2\" already exists in "
                        "\"%3\".")
                         .arg(source, name, targetParent));
    // The leading dot and UUID suffix keep the partial copy hidden and apart from any other copy,
    // and being in the same parent makes the final step a rename.
    const QString temporary = QDir(targetParent).filePath(
        QStringLiteral(".%1.copying-%2").arg(name, QUuid::createUuid().toString(QUuid::Id128)));
    QString error;
    if (!copyTree(source, temporary, cancel, error)
        || !QDir(targetParent).rename(QFileInfo(temporary).fileName(), name)) {
        QDir(temporary).removeRecursively();
        // The message is still empty only when copyTree succeeded and the rename failed.
        if (error.isEmpty())
            error = tr("The copy of \"%1\" could not be named \"%2\".").arg(source, target);
        return Error(error);
    }
    return target;
}

// Makes no undo group and does not save; the recording count is set once all the copies exist.
void attachCopiedFolder(Session &copy, const Session &source, const QString &folder)
{
    (void)copy.setFilelocation(folder);
    ObjectContext *context = copy.context();
    for (Recording *recording : source.myRecordings()) {
        Recording *part = Recording::insert(*context);
        part->copyFromManagedObject(*recording);
        part->setMySession(&copy);
        for (Species *species : recording->mySpecies()) {
            Species *kind = Species::insert(*context);
            kind->copyFromManagedObject(*species);
            // Each species copy points at the source species' taxon and at the new recording.
            kind->setMyTaxon(species->myTaxon());
            kind->setMyRecording(part);
        }
    }
    copy.setRecordingsCount(copy.myRecordings().size());
}

Status publish(EVDocument &document, const QList<Session *> &sessions,
               const QList<Session *> &recount)
{
    ObjectContext *context = document.managedObjectContext();
    for (Session *session : recount)
        if (session)
            session->setRecordingsCount(session->myRecordings().size());
    QList<ObjectId> ids;
    for (Session *session : sessions)
        ids << session->objectId();
    // The Last Import filter is built from the first session's stamp. If the predicate cannot be
    // archived, a warning is logged and the old filter stays.
    if (Group *lastImport = document.lastImport()) {
        const QDateTime stamp = sessions.isEmpty() ? QDateTime::currentDateTime()
                                                   : now(*sessions.first());
        auto filter = archivePredicate(SessionSetBuilder::predicateForLastImport(stamp));
        if (filter)
            lastImport->setFilterPredicate(*filter);
        else
            qCWarning(lcApp) << filter.errorMessage();
    }
    const Status saved = document.save();
    // A failed save is only logged here; the selection and sidebar are still updated, and the
    // failure is returned.
    if (!saved)
        qCWarning(lcApp).noquote() << saved.errorMessage();
    // Saving gave the new sessions their lasting ids.
    ids.clear();
    for (Session *session : sessions)
        ids << session->objectId();
    if (DocumentSelection *selection = document.selection()) {
        addToSessionSet(*selection, ids);
        selection->setSelectedSessions(ids);
    }
    if (DocumentWindowSide *window = document.windowSide()) {
        // The sidebar is redrawn before selecting, so the new sessions can be found in it.
        window->redrawSidebar();
        if (!ids.isEmpty())
            window->selectSessions(ids);
    }
    (void)context;
    return saved;
}

} // namespace tessivar::SessionCreation
