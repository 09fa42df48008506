#pragma once

#include "graphs/NightlyActivityData.h"

#include <QAbstractTableModel>

namespace tessivar {

// The series table of the nightly window: "All" first, then the series by name; column 0
// shows and hides a series, column 1 takes it out of "All" and back, column 2 names it.
// "All" can be neither hidden nor excluded. Holds the window's series table; GUI thread.
class NightlySeriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { VisibleColumn = 0, ExcludedColumn = 1, NameColumn = 2 };

    explicit NightlySeriesModel(QObject *parent = nullptr);

    void setTable(NightlySeries table);
    const NightlySeries &table() const { return m_table; }
    int visibleSpecies() const { return m_table.visibleSpecies; }

    // A click on a cell: flips visibility (column 0) or exclusion (column 1) of a series
    // other than "All". Answers whether anything changed; a change of visibility discards
    // the visibility memory (memoryDiscarded() then answers true until the next table).
    bool toggle(int row, int column);
    bool memoryDiscarded() const { return m_memoryDiscarded; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    NightlySeries m_table;
    bool m_memoryDiscarded = false;
};

} // namespace tessivar
