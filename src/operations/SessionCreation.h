#pragma once

#include "base/Result.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

namespace tessivar {

class DocumentSelection;
class EVDocument;
class Group;
class Session;

// The commands that make sessions without an import: an empty session, a session of the
// selected recordings, copies of the selected sessions with or without their folder. Each
// works on the document's selection at the moment of the call, publishes its new sessions
// as the "Last Import" group's content, selects them and saves. Main thread (the main
// context), except copySessionFolder, which touches only files and may run on a worker.
namespace SessionCreation {

// How an empty session takes its project or flag from the sidebar's selected group.
enum class AddMode { Plain, Project, Flag };
struct AddPlan {
    AddMode mode = AddMode::Plain;
    QString projectID;       // Project: the group's identifier
    QString project;         // Project: the group's name
    qint64 flag = 0;         // Flag: the flag number "0".."6" of the group
    bool selectFirstRow = false; // Plain: the sidebar jumps to its first row
};
// `group`: the first selected sidebar group, null when none. Only project groups and the
// flag groups (identifiers "0" to "6") give a mode; every other group, droppable or not,
// takes the plain mode, so no flag is stored that nobody chose.
AddPlan addPlan(const Group *group);

// "No Session set object": the document has no session list to add to.
Alert noSessionSetAlert();

// Appends the sessions of `ids` the session list does not show yet, keeping its source.
void addToSessionSet(DocumentSelection &selection, const QList<ObjectId> &ids);

// The empty session, made under "Add Session"; null (and `alert` set) without a session
// set. The caller opens the inspector.
Session *addSession(EVDocument &document, Alert *alert = nullptr);

// Moves the selected recordings into a copy of the one selected session; both sessions
// are recounted. Null unless recordings and exactly one session are selected.
Session *addSessionFromRecSelection(EVDocument &document);

// A copy of `source` as the duplicate commands make it: attributes and details copied,
// changedate and creationdate now, no folder, project, flag and location kept.
Session *copySession(Session &source);

// One copy per selected session, without folders and recordings ("Duplicate Sessions").
QList<Session *> duplicateSession(EVDocument &document);

// Copies the folder `source` with everything in it into `targetParent` under the same
// name. It is built under a temporary name there and renamed when whole; on any failure
// (an existing folder of that name, a file that cannot be copied, `cancel` set) nothing
// is left behind and the error names the folder. Returns the new folder. Blocks; any
// thread.
Result<QString> copySessionFolder(const QString &source, const QString &targetParent,
                                  const std::atomic_bool *cancel = nullptr);

// Gives `copy` the copied folder and copies of every recording of `source` with copies of
// their species (the same taxa).
void attachCopiedFolder(Session &copy, const Session &source, const QString &folder);

// Makes `sessions` the content of "Last Import", lists and selects them, recounts
// `recount` and saves (a failed save is logged and answered).
Status publish(EVDocument &document, const QList<Session *> &sessions,
               const QList<Session *> &recount = {});

} // namespace SessionCreation

} // namespace tessivar
