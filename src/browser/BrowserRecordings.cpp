#include "browser/BrowserRecordings.h"

#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "sound/RecordingCallAnalysis.h"

namespace tessivar::BrowserRecordings {

Recording *single(const DocumentSelection &selection)
{
    if (selection.selectedRecordings().size() != 1)
        return nullptr;
    const QList<Recording *> records = selection.selectedRecordingRecords();
    return records.size() == 1 ? records.first() : nullptr;
}

Recording *first(const DocumentSelection &selection)
{
    const QList<ObjectId> ids = selection.selectedRecordings();
    if (ids.isEmpty())
        return nullptr;
    if (ids.size() == 1)
        return single(selection);
    // Loading the whole selection for its first record would cost a fetch of all of them.
    for (Recording *recording : selection.selectedRecordingRecords())
        return recording;
    return nullptr;
}

QString soundPath(const Recording *recording)
{
    const Session *session = recording ? recording->mySession() : nullptr;
    if (!session)
        return {};
    return RecordingCallAnalysis::soundPath(session->filelocation(), recording->filename());
}

QStringList soundPaths(const DocumentSelection &selection)
{
    QStringList paths;
    for (const Recording *recording : selection.selectedRecordingRecords()) {
        const QString path = soundPath(recording);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

} // namespace tessivar::BrowserRecordings
