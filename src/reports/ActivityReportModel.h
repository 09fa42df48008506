#pragma once

#include "reports/ActivityReportSettings.h"
#include "reports/ActivityReportTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

namespace tessivar {

// The report table as the window shows it: the label column "localizedKey" ("Taxon") and
// one column per report column; the rows of the computed table sorted by their sort key
// without regard to case, so that the description row comes first and the four summary
// rows last. Row 0 is tinted, the summary rows are marked as group rows. Read-only. Owned
// by the report window; GUI thread.
class ActivityReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // How a cell shows its value.
    enum class CellKind { Label, Description, Count, Duration };
    enum Role {
        CellKindRole = Qt::UserRole + 1,  // CellKind as int
        GroupRowRole,                     // bool: a summary row
        ColumnIdentifierRole,             // header data: the column's identifier
    };

    explicit ActivityReportModel(QObject *parent = nullptr);

    // Shows `table`, whose taxon cells hold `measure`. With `rebuildColumns` false and the
    // same columns as before, only the rows are refilled, so the view keeps its column
    // widths; other tables always rebuild the columns.
    void setTable(const ActivityReportTable &table, ReportMeasure measure, bool rebuildColumns);
    const ActivityReportTable &table() const { return m_table; }
    ReportMeasure measure() const { return m_measure; }
    // The index in table().tableData of a shown row.
    int tableDataIndex(int row) const { return m_order.value(row, -1); }

    // How cells of `measure` show taxon values: seconds and rates as durations, the rest
    // as counts.
    static CellKind kindForMeasure(ReportMeasure measure);
    // The text of a number in a cell of `kind`.
    static QString formatValue(const QVariant &value, CellKind kind);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The description row's tint.
    static QColor descriptionTint();

private:
    CellKind kindAt(int row, int column) const;
    QList<int> sortedOrder(const ActivityReportTable &table) const;

    ActivityReportTable m_table;
    ReportMeasure m_measure = ReportMeasure::Seconds;
    QList<int> m_order;
};

} // namespace tessivar
