#pragma once

#include <QList>
#include <QStringList>

namespace tessivar {

class Recording;

// The files behind selected recordings: their sound files (dragged out of the table,
// opened with the default application) and their call-measurement tables (handed to
// another program). Only files that exist are listed, each once, in selection order.
// Stateless; GUI thread (reads records of the main context).
class RecordingTableFiles {
public:
    // The session folder joined with the recording's file name.
    static QString soundFilePath(const Recording &recording);
    static QStringList soundFiles(const QList<Recording *> &recordings);
    // The session folder joined with the file's base name and ".csv", for recordings that
    // have been analysed (they have a call count).
    static QStringList callTables(const QList<Recording *> &recordings);
};

} // namespace tessivar
