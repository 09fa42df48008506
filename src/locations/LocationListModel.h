#pragma once

#include "store/ObjectId.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

namespace tessivar {

class Location;
class ObjectContext;
struct ChangeSet;

// Every Location record of a document's main context as a table, with the number of
// sessions at each site. Edits never write directly: each setData(), addition, deletion or
// picked position is one named undo group on the context's undo stack. Follows undo, redo,
// merges and saves of the context. Owned by the Locations window; main thread only.
class LocationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        LocationName,
        City,
        Region,
        GeoRange,
        Country,
        Latitude,
        Longitude,
        Habitat,
        HabitatClass,
        Structure,
        Comment,
        SessionCount, // read-only
        ColumnCount
    };
    enum Role {
        ObjectIdRole = Qt::UserRole + 1,
        SortRole, // the value the list sorts by: text, number or session count
    };

    explicit LocationListModel(ObjectContext *context, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // One undo step per edit. Coordinates take a number or any text the strict coordinate
    // reading accepts and are stored as plain decimals; bad text and an unchanged value
    // write nothing (false; lastError() says why for bad text).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The stored attribute of a column ("locationName", ...); empty for SessionCount.
    static QString attributeOf(int column);

    Location *locationAt(int row) const;
    int rowOf(const ObjectId &id) const;
    QString lastError() const { return m_lastError; }

    // A new location with the record type's defaults, as "Add Location"; its row.
    int addLocation();
    // Deletes the rows' locations as one "Delete Locations" step.
    void deleteLocations(const QList<int> &rows);
    // The map's picked point for these rows, "lon;lat": one "Set Coordinates" step. Text that
    // is not two numbers within range changes nothing (false).
    bool setLonLat(const QList<int> &rows, const QString &lonLat);
    // The map's search text for a location without latitude: "city, country", or the town
    // alone without a country; empty without a town.
    static QString searchText(const Location &location);
    // The country field's choices: the display names of a country table (display name to
    // code), sorted the way the user's language sorts.
    static QStringList countryNames(const QVariantMap &codesByDisplayName);

    // Fetches the locations and their session counts (one grouped query) again.
    void reload();

private:
    void contextChanged(const ChangeSet &changes);
    QVariant valueAt(const Location &location, int column, int role) const;

    QPointer<ObjectContext> m_context;
    QList<Location *> m_locations;
    QHash<ObjectId, int> m_sessionCounts;
    QString m_lastError;
};

} // namespace tessivar
