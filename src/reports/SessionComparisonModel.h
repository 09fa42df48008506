#pragma once

#include "reports/SessionComparison.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>

#include <memory>

namespace tessivar {

// What both sides of a comparison show: the rows of the walk and the snapshots of the
// recordings (values in the order of SessionComparison::snapshotKeys()).
struct ComparisonData {
    ComparisonLayout layout;
    QList<QVariantList> snapshots;
};

// One side of the session comparison as a table: a row per row of the walk, a column per
// snapshot attribute, empty where the side holds no recording. Rows whose both sides hold
// a recording are tinted green, empty cells light red. Both sides share one
// ComparisonData. Read-only; owned by the comparison window; GUI thread.
class SessionComparisonModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Side { Left, Right };

    explicit SessionComparisonModel(Side side, QObject *parent = nullptr);

    void setData(std::shared_ptr<const ComparisonData> data);
    const ComparisonData *comparison() const { return m_data.get(); }
    // The zone recording times are shown in.
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

    static QColor pairedTint();
    static QColor emptyTint();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString text(const QVariant &value, int column) const;

    Side m_side;
    std::shared_ptr<const ComparisonData> m_data;
    QStringList m_keys;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace tessivar
