/*
 * Turns sound files into call-measurement table paths, groups the recordings with calls by folder,
 * and computes how long to wait for results and in what order the tables go. The functions keep no
 * state.
 */
#include "sound/IdentificationHandOff.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tessivar {

QString IdentificationHandOff::tablePath(const QString &folder, const QString &filename)
{
    const QString path = QDir(folder).filePath(filename);
    const QString suffix = QFileInfo(filename).suffix();
    // Only the last extension is replaced: folder "d" with "a.b.wav" gives "d/a.b.csv", and "x"
    // with no extension gives "d/x.csv".
    return (suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1))
           + QStringLiteral(".csv");
}

HandOffPlan IdentificationHandOff::plan(const QList<HandOffItem> &items)
{
    HandOffPlan plan;
    // The first item's folder is inserted before any filtering, so it stays a key even when that
    // recording has no calls.
    if (!items.isEmpty())
        plan.folders.insert(items.first().folder, {});
    for (const HandOffItem &item : items) {
        if (item.callCount <= 0)
            continue;
        plan.tables.append(tablePath(item.folder, item.filename));
        plan.folders[item.folder].append(item.recording);
    }
    return plan;
}

double IdentificationHandOff::waitingTime(qsizetype tables, bool networkStorage,
                                          const QString &firstTable)
{
    // For example, 4 tables wait 4 s on the checked volume and 10 s anywhere else or on network
    // storage.
    if (!networkStorage && firstTable.startsWith(QStringLiteral("/Volumes/Macintosh")))
        return double(tables) * 1.0;
    return double(tables) * 2.5;
}

QStringList IdentificationHandOff::sortedTables(QStringList tables)
{
    // Plain comparison of UTF-16 code units, not the locale's collation.
    std::sort(tables.begin(), tables.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    return tables;
}

} // namespace tessivar
