#pragma once

#include "locations/geodata/GeoObject.h"

#include <QAbstractItemModel>

#include <vector>

namespace tessivar {

// The outline of a GPS file: tracks, segments, track points and waypoints, every level
// sorted by time (nodes without a time first). Only points with a time and both
// coordinates other than 0 can be selected; those are what the matching uses. Owns the
// tree; GUI thread.
class GeoTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Name, Time, Latitude, Longitude, Elevation, ColumnCount };
    // The node's latitude (a number) for every point and waypoint, for its position icon.
    static constexpr int PositionRole = Qt::UserRole + 1;

    explicit GeoTreeModel(QObject *parent = nullptr);

    // Takes the tree (sorting it by time) and whether it held elevations.
    void setContents(GpxContents contents);
    bool hasElevation() const { return m_contents.hasElevation; }
    qsizetype pointCount() const { return m_contents.pointCount; }
    const std::vector<std::unique_ptr<GeoObject>> &gpsPoints() const
    {
        return m_contents.gpsPoints;
    }

    const GeoObject *node(const QModelIndex &index) const;
    QModelIndex indexOf(const GeoObject *node, int column = 0) const;
    // The usable points among `indexes`, each once, in the outline's order.
    std::vector<const GeoObject *> usablePoints(const QModelIndexList &indexes) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const std::vector<std::unique_ptr<GeoObject>> &level(const GeoObject *container) const;

    GpxContents m_contents;
};

} // namespace tessivar
