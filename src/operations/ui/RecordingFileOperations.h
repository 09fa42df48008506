#pragma once

#include "mainwindow/VolumeLabel.h"
#include "operations/FileTrash.h"
#include "operations/RecordingDeletion.h"

#include <QList>

class QWidget;

namespace tessivar {

class EVDocument;
class FileManager;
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

} // namespace tessivar
