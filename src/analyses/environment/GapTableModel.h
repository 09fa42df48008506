#pragma once

#include "analyses/environment/TableGaps.h"

#include <QAbstractTableModel>
#include <QTimeZone>

namespace tessivar {

// The gap list of the table analysis window: the date before and after each gap and the
// gap's length, lengths above an hour in red bold. Read only. GUI thread.
class GapTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Before, After, Duration, ColumnCount };

    explicit GapTableModel(QObject *parent = nullptr);

    void setGaps(QList<TableGap> gaps, QTimeZone zone = QTimeZone::systemTimeZone());
    const QList<TableGap> &gaps() const { return m_gaps; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<TableGap> m_gaps;
    QTimeZone m_zone;
};

} // namespace tessivar
