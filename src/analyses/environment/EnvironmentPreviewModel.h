#pragma once

#include "analyses/environment/EnvironmentTable.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace tessivar {

// The preview of a loaded environment table: the rows after the header row, one column per
// chosen title (at most 40); a row shorter than the header shows empty cells. GUI thread.
class EnvironmentPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // No table, or a header row outside it: no rows.
    void setTable(std::shared_ptr<const EnvironmentTable> table, qsizetype headerRow,
                  const QStringList &titles);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const EnvironmentTable> m_table;
    qsizetype m_headerRow = 0;
    QStringList m_titles;
};

} // namespace tessivar
