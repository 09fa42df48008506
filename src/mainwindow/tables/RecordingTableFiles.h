#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessivar {

class Recording;
class Session;

// The sound files behind selected recordings (dragged out of the table, opened with the
// default application; their call-measurement tables are ChildWindowCatalog::selectedFiles).
// Only files that exist are listed, each once, in selection order.
// Stateless; GUI thread (reads records of the main context).
class RecordingTableFiles {
public:
    // The session folder joined with the recording's file name.
    static QString soundFilePath(const Recording &recording);
    static QStringList soundFiles(const QList<Recording *> &recordings);
};

// soundFilePath() for the many recordings of a batch job: each session's folder is looked
// for on disk once rather than once per recording. Used on the batch's own thread.
class SoundFilePaths {
public:
    QString of(const Recording &recording);

private:
    QHash<const Session *, QString> m_folders;  // empty: no usable folder
};

} // namespace tessivar
