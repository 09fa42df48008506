#pragma once

#include "mainwindow/tables/VolumeLabel.h"
#include "operations/FileTrash.h"
#include "operations/RecordingDeletion.h"

#include <QList>
#include <QStringList>

class QWidget;

namespace tessivar {

class EVDocument;
class FileManager;
class OpenWithMenu;
class Preferences;
class UserInterfaceService;
struct NeighbourServices;

// What the recording-file commands need of the application; pointers outlive the hooks.
struct RecordingOperationsServices {
    UserInterfaceService *ui = nullptr; // required
    FileManager *files = nullptr;       // null: files are not shown
    Preferences *preferences = nullptr; // null: "DelayFactor" 10, no daylight-saving shift
    FileTrash trash;                    // the desktop trash unless replaced
    VolumeLabel::Lookup volumeLabel;    // empty: the mounted volumes' labels
};

// Puts the commands on recording files into every document window: adding recordings
// (Session menu and drops on a session), removing sessions with their files, deleting
// recordings with their files, WAV export, copying, the recording shortcuts (details pane,
// call browser, "Open with", file manager) and the keys of both tables. Once, at
// start-up; GUI thread.
void installRecordingFileOperations(NeighbourServices &neighbours,
                                const RecordingOperationsServices &services);

// Runs the file work of deleting recordings on a worker behind a window-modal progress
// sheet whose Cancel stops it after the recording at hand; returns when it is done. GUI
// thread.
RecordingDeletion::TrashOutcome
trashBehindProgressSheet(QWidget *window, const QList<RecordingDeletion::RecordingFiles> &plan,
                         const FileTrash &trash);

// The links to recordings' sound files that the recording shortcuts, the call browser and
// the recording-details pane share. GUI thread.
// The "Open with" menu of the recordings table of the document's window; null without one.
OpenWithMenu *recordingOpenWithMenu(EVDocument &document);
// Shows `paths` in their folders; false when there are none or there is no file manager.
bool showRecordingFiles(FileManager *files, const QStringList &paths);
// Opens `paths` with the application of the recordings table's "Open with" menu; false
// without the document's window, without paths or when a file could not be opened.
bool openRecordingFiles(EVDocument &document, const QStringList &paths);

} // namespace tessivar
