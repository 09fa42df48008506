#pragma once

#include "base/Result.h"
#include "operations/FileTrash.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessivar {

class EVDocument;
class Session;

// Removes sessions from a document and, when the user asks for it, moves their sound files
// and the files derived from them (call-measurement table, call list, identification
// result) to the trash on the document's queue for file tasks, so that the window stays
// free. The records go at once, as one undo step; the file moves are not undone. Main
// thread, except where a function says otherwise.
namespace SessionRemoval {

inline const QString UndoName = QStringLiteral("Remove Sessions");

// The files of one session's folder, by name: the distinct recording file names that exist
// there, then for each of them the companion of each kind that exists. A companion of a
// sound file that is gone stays: it might belong to a file moved elsewhere.
struct FolderFiles {
    QString folder;
    QStringList sounds;
    QStringList csv;
    QStringList evCalls;
    QStringList res;
    bool isEmpty() const
    {
        return sounds.isEmpty() && csv.isEmpty() && evCalls.isEmpty() && res.isEmpty();
    }
};
// Reads the session's recordings and looks at its folder (no folder: nothing).
FolderFiles filesOf(const Session &session);

// "Remove all files?" with "Yes", "Cancel", "No" (button indexes of Answer).
enum Answer { Yes = 0, Cancel = 1, No = 2 };
Alert question(QObject *window = nullptr);
// "Files left in place": how many files the trash refused, and in which folders.
Alert stayedAlert(const QStringList &stayed, QObject *window = nullptr);

// What a removal did: the sessions deleted, the save's outcome, and whether file moves
// were queued (their outcome arrives later, see removeSessions()).
struct Outcome {
    bool cancelled = false;
    int removed = 0;
    int fileOperations = 0;
    Status saved;
};

// The whole command: asks when the sessions hold recordings, queues four file operations
// per session on "Yes" (sounds, then "csv", "evCalls" and "res"; each raises the document's
// running-file-operations count while it works, so the document will not close), deletes
// the sessions in one undo step and saves. Once the last file operation has run, `stayed`
// is called on the GUI thread with the paths the trash refused (empty: all went); without
// a `stayed` the refused files are only logged.
Outcome removeSessions(EVDocument &document, const QList<ObjectId> &sessions,
                       UserInterfaceService &ui, QObject *window, const FileTrash &trash,
                       std::function<void(const QStringList &stayed)> stayed = {});

// Deletes the sessions (their details and recordings follow the data model's rules) in
// one undo step named UndoName and saves; the save's error is answered, the records stay
// deleted in memory.
Status deleteSessions(EVDocument &document, const QList<ObjectId> &sessions);

} // namespace SessionRemoval

} // namespace tessivar
