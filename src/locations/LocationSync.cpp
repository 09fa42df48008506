/*
 * Reads a delimited table whose first row names its columns, turns each later row into a map from
 * column name to field, and appends a grid-coordinate note to the comment of each location that
 * matches a row. readSyncTable() produces the rows that applySync() then matches on exact name and
 * city, writing every change in one undo group.
 */
#include "locations/LocationSync.h"

#include "locations/DelimitedRows.h"
#include "model/Location.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>

namespace tessivar::LocationSync {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LocationSync", text);
}

const QString Easting = QStringLiteral("eastingGK");
const QString Northing = QStringLiteral("northingGK");

} // namespace

Result<QList<SyncRow>> readSyncTable(QStringView text, const QString &path)
{
    // An empty text gives an empty header, which then lacks both required columns.
    const DelimitedRows::Rows rows =
        DelimitedRows::rowsForChoice(text, DelimitedRows::chooseSeparator(text));
    const QStringList header = rows.value(0);
    QStringList missing;
    for (const QString &column : {Easting, Northing})
        if (!header.contains(column))
            missing << column;
    if (!missing.isEmpty())
        return Error(tr("“%1” cannot update locations: it lacks the column(s) %2.")
                         .arg(path, missing.join(QStringLiteral(", "))));
    QList<SyncRow> result;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        SyncRow row;
        // Fields beyond the header are dropped, and missing fields leave their keys absent, so
        // row.value() gives empty text for them.
        for (qsizetype c = 0; c < header.size() && c < rows.at(i).size(); ++c)
            row.insert(header.at(c), rows.at(i).at(c));
        result.append(row);
    }
    return result;
}

QString notation(const SyncRow &row, const QLocale &locale)
{
    const QString grouping = locale.groupSeparator();
    QString easting = row.value(Easting);
    QString northing = row.value(Northing);
    // Only the grouping separator is removed; decimal separators and spaces stay in the text.
    if (!grouping.isEmpty()) {
        easting.remove(grouping);
        northing.remove(grouping);
    }
    return QStringLiteral("R%1;H%2").arg(easting, northing);
}

int applySync(ObjectContext &context, const QList<Location *> &locations,
              const QList<SyncRow> &rows, const QLocale &locale)
{
    int changed = 0;
    context.beginUndoGroup(tr("Sync Coordinates"));
    for (Location *location : locations) {
        // Every matching row appends its own note, and the count goes up once per location and row
        // that match, so a location matched by two rows gets two lines and adds two.
        for (const SyncRow &row : rows) {
            if (location->locationName() != row.value(QStringLiteral("locationName"))
                || location->city() != row.value(QStringLiteral("city")))
                continue;
            const QString comment = location->comment();
            const QString added = notation(row, locale);
            location->setComment(comment.isEmpty() ? added
                                                   : comment + QLatin1Char('\n') + added);
            ++changed;
        }
    }
    context.endUndoGroup();
    return changed;
}

} // namespace tessivar::LocationSync
