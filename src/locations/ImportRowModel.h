#pragma once

#include "locations/LocationImport.h"

#include <QAbstractTableModel>

namespace tessivar {

// The import sheet's table: the rows read from a location file with a tick column, the
// name, the coordinates, the town and the country. Ticks change through the tick column's
// check state or toggleSelection(); the rows themselves are replaced by each reading.
// Owned by the Locations window; main thread.
class ImportRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Import, Name, Latitude, Longitude, City, Country, ColumnCount };

    explicit ImportRowModel(QObject *parent = nullptr);

    void setRows(const LocationImport::ImportRows &rows);
    const QList<LocationImport::ImportRow> &rows() const { return m_rows; }
    // Rows of the file too short to be read.
    int skipped() const { return m_skipped; }
    int tickedCount() const;
    void clear();
    // Inverts every row's tick.
    void toggleSelection();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void ticksChanged();

private:
    QList<LocationImport::ImportRow> m_rows;
    int m_skipped = 0;
};

} // namespace tessivar
