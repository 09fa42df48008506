#pragma once

#include "store/ObjectId.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tessivar {

class Recording;

// One recording of a hand-off: where its files are and whether call finding found calls.
struct HandOffItem {
    ObjectId recording;
    QString folder;    // the session's folder
    QString filename;  // the sound file's name
    qint64 callCount = 0;
};

// What goes to the identification program and which folders to watch for its results.
struct HandOffPlan {
    // Call-measurement tables of the recordings with calls, in the order given.
    QStringList tables;
    // Folder -> its recordings with calls, in the order given. The first recording's folder
    // is always a key, possibly with no recordings.
    QMap<QString, QList<ObjectId>> folders;
};

// The hand-off of call-measurement tables to the identification program and the waiting
// time for its result files. Stateless; any thread.
namespace IdentificationHandOff {

// The call-measurement table of a sound file: same folder and base name, extension "csv".
QString tablePath(const QString &folder, const QString &filename);

HandOffPlan plan(const QList<HandOffItem> &items);

// Seconds to wait for the results of `tables` tables before importing what is there:
// 2.5 s per table; 1 s per table on the local start-up disk (not on network storage).
double waitingTime(qsizetype tables, bool networkStorage, const QString &firstTable);

// The tables sorted by plain string comparison, as the program receives them.
QStringList sortedTables(QStringList tables);

} // namespace IdentificationHandOff
} // namespace tessivar
