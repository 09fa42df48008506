#pragma once

#include "base/Result.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringView>

namespace tessivar {

class Location;
class ObjectContext;

// The coordinate sync: a table with a header row naming its columns ("locationName",
// "city", "eastingGK", "northingGK"; others ignored) appends the grid coordinates of each
// named site to the comment of every matching location as "R<easting>;H<northing>".
// Stateless; applySync() on the context's thread.
namespace LocationSync {

using SyncRow = QMap<QString, QString>;

// The rows of a sync table, read at the separator counted as for a full list. A table
// without "eastingGK" or "northingGK" is refused, the error naming the file and the
// missing columns; rows with fewer fields than the header take the fields they have.
Result<QList<SyncRow>> readSyncTable(QStringView text, const QString &path);

// The notation for a row: "R" easting ";H" northing, the locale's grouping separator
// removed from both ("4.412" with a point for grouping gives "4412").
QString notation(const SyncRow &row, const QLocale &locale);

// For every location and every row whose "locationName" and "city" equal the location's
// (exactly), the notation goes into the comment (after a line break when it holds text);
// one undo step "Sync Coordinates". The number of comments changed.
int applySync(ObjectContext &context, const QList<Location *> &locations,
              const QList<SyncRow> &rows, const QLocale &locale);

} // namespace LocationSync
} // namespace tessivar
