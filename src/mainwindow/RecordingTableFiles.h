#pragma once

#include <QList>
#include <QStringList>

namespace tessivar {

class Recording;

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

} // namespace tessivar
