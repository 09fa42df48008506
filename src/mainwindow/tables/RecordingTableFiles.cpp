/*
 * Builds the path of a recording's sound file by joining its session's folder with its file name,
 * and collects the files of a selection that exist on disk. A missing session, a session whose
 * location is flagged invalid, or an empty file name each yield an empty path, and such recordings
 * drop out of any list. SoundFilePaths keeps each session's folder in a hash so that it is worked
 * out only once.
 */
#include "mainwindow/tables/RecordingTableFiles.h"

#include "model/Recording.h"
#include "model/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace tessivar {

namespace {

QString sessionFolder(const Recording &recording)
{
    const Session *session = recording.mySession();
    if (!session || session->fileLocationInvalid())
        return QString();
    return session->filelocation();
}

// Empty paths, repeats and anything that is not a regular file are skipped; the first occurrence
// keeps its place in the list.
void appendExisting(QStringList &paths, QSet<QString> &seen, const QString &path)
{
    if (path.isEmpty() || seen.contains(path) || !QFileInfo(path).isFile())
        return;
    seen.insert(path);
    paths << path;
}

QString joinedPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return QDir(folder).filePath(name);
}

} // namespace

QString RecordingTableFiles::soundFilePath(const Recording &recording)
{
    return joinedPath(sessionFolder(recording), recording.filename());
}

QString SoundFilePaths::of(const Recording &recording)
{
    const Session *session = recording.mySession();
    auto it = m_folders.constFind(session);
    // A session without a usable folder, including a null session, is stored as an empty string,
    // so it is not looked up again either.
    if (it == m_folders.cend())
        it = m_folders.insert(session, sessionFolder(recording));
    return joinedPath(*it, recording.filename());
}

QStringList RecordingTableFiles::soundFiles(const QList<Recording *> &recordings)
{
    QStringList paths;
    QSet<QString> seen;
    for (const Recording *recording : recordings)
        if (recording)
            appendExisting(paths, seen, soundFilePath(*recording));
    return paths;
}

} // namespace tessivar
