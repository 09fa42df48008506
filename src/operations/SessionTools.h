#pragma once

#include "base/Result.h"
#include "services/UserInterfaceService.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessivar {

class EVDocument;
class FileManager;
class Session;

// The small commands of the document on its selected sessions: show their folders, plan
// their log viewers, detach their location or project, clear their activity-database mark.
// Each takes the document (the hub of the selection) and works on its selected sessions at
// the moment of the call. Stateless; main thread (it edits the main context).
namespace SessionTools {

struct FolderReport {
    QStringList folders; // the folders that exist, in selection order, each once
    int invalidCount = 0; // sessions whose folder is lost
};
FolderReport sessionFolders(const QList<Session *> &sessions);
// "Missing filelocation" / "Filelocation of <count> session(s) was invalid."
Alert missingFileLocationAlert(int count);

// Opens the folders of the selected sessions in the file manager; the lost ones are
// counted and told in one alert afterwards (through `ui`, on `window`). Returns the count.
int showSessionInFinder(EVDocument &document, FileManager &files, UserInterfaceService &ui,
                        QObject *window = nullptr);

// One log viewer to open: "LOGFILE.TXT" in the session's folder, titled "Session " and
// the filecode, scrolled to the first of its recording file names (empty: none).
struct LogfileRequest {
    QString path;
    QString windowTitle;
    QString searchString;
};
// For each selected session that has a folder, in selection order.
QList<LogfileRequest> logfileRequests(const QList<Session *> &sessions);

// Detach the location, or the project, of every selected session in one undo step
// ("Remove location", "Remove project"), then save. Nothing selected: nothing happens.
Status removeLocationFromSession(EVDocument &document);
// Also reselects the sidebar group that was selected, unless it was the first row (All
// Sessions), since the project's groups are redrawn.
Status removeProjectFromSession(EVDocument &document);
// Clears the activity-database mark of the selected sessions; no undo step, no save.
void resetSessionUpload(EVDocument &document);

} // namespace SessionTools

} // namespace tessivar
