/*
 * Presents an ActivityReportTable to Qt views. `m_order` maps each shown row to an index in
 * `m_table.tableData`, sorted by each row's sort key, and every row-based method reads through it.
 * Cell kinds decide how `data()` formats values. The first row is the description row, and the
 * last four rows are the summary rows. `setTable` chooses between a full model reset and a
 * row-level update, depending on whether the column list may stay.
 */
#include "reports/ActivityReportModel.h"

#include <QCollator>
#include <QColor>
#include <QCoreApplication>
#include <QFont>

#include <algorithm>
#include <cmath>

namespace tessivar {

ActivityReportModel::ActivityReportModel(QObject *parent) : QAbstractTableModel(parent) {}

QColor ActivityReportModel::descriptionTint()
{
    return QColor::fromRgbF(0.761f, 0.898f, 0.651f, 0.1f);
}

ActivityReportModel::CellKind ActivityReportModel::kindForMeasure(ReportMeasure measure)
{
    switch (measure) {
    case ReportMeasure::Seconds:
    case ReportMeasure::SecondsPerHourNight:
    case ReportMeasure::SecondsPerHourSample:
    case ReportMeasure::SequencesPerHourNight:
    case ReportMeasure::SequencesPerHourSample:
    case ReportMeasure::MinutesPerHourNight:
    case ReportMeasure::MinutesPerHourSample:
    case ReportMeasure::TimeBaseClassesPerHourNight:
    case ReportMeasure::TimeBaseClassesPerHourSample:
        return CellKind::Duration;
    default:
        return CellKind::Count;
    }
}

QString ActivityReportModel::formatValue(const QVariant &value, CellKind kind)
{
    if (!value.isValid())
        return {};
    if (kind == CellKind::Description || kind == CellKind::Label)
        return value.toString();
    const double number = value.toDouble();
    if (kind == CellKind::Duration)
        return QString::number(number, 'f', 2);
    // Counts show whole numbers without decimals and others with two. For example, 3.0 gives "3",
    // and 2.5 gives "2.50". The 1e15 bound keeps the value inside the qint64 range with its
    // integer part exact. A Duration always gets two decimals, so 3.0 gives "3.00".
    if (number == std::floor(number) && std::abs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'f', 2);
}

QList<int> ActivityReportModel::sortedOrder(const ActivityReportTable &table) const
{
    QList<int> order(table.tableData.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    // A stable sort keeps rows with equal sort keys in the order the computation produced.
    // Comparison uses the collator's default locale, ignores case, and compares digits as
    // characters rather than numbers.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(table.tableData.at(a).sortCol, table.tableData.at(b).sortCol)
               < 0;
    });
    return order;
}

void ActivityReportModel::setTable(const ActivityReportTable &table, ReportMeasure measure,
                                   bool rebuildColumns)
{
    // With the same columns, the view is told only about the rows added or removed, so header
    // sections and their widths survive. Any column change, or an explicit rebuild, resets the
    // whole model.
    const bool keepColumns = !rebuildColumns && table.columns == m_table.columns;
    if (!keepColumns) {
        beginResetModel();
        m_table = table;
        m_measure = measure;
        m_order = sortedOrder(m_table);
        endResetModel();
        return;
    }
    const int before = rowCount();
    const int after = int(table.tableData.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_order = m_order.mid(0, after);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_table.tableData.resize(after);
        m_order = sortedOrder(m_table);
        endInsertRows();
    }
    // Whatever the row count did above, the table is replaced here and every cell is reported
    // changed, because values and sort order may differ in every row.
    m_table = table;
    m_measure = measure;
    m_order = sortedOrder(m_table);
    if (after > 0)
        Q_EMIT dataChanged(index(0, 0), index(after - 1, columnCount() - 1));
}

int ActivityReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ActivityReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1 + int(m_table.columns.size());
}

ActivityReportModel::CellKind ActivityReportModel::kindAt(int row, int column) const
{
    if (column == 0)
        return CellKind::Label;
    // Only the three summary rows before the last one show plain counts. The last row falls
    // through to the measure's kind. With 10 rows, rows 6 to 8 are Count and row 9 follows the
    // measure.
    const int n = rowCount();
    if (row == 0)
        return CellKind::Description;
    if (row >= n - 4 && row <= n - 2)
        return CellKind::Count;
    return kindForMeasure(m_measure);
}

QVariant ActivityReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const ActivityReportRow &record = m_table.tableData.at(m_order.at(row));
    // The last four rows count as group rows only when at least one other row exists besides them.
    // A table of four rows or fewer has no group rows.
    const bool groupRow = row >= rowCount() - 4 && rowCount() >= 5;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        if (column == 0)
            return record.taxonCol;
        const QString &id = m_table.columns.at(column - 1).identifier;
        return formatValue(record.values.value(id), kindAt(row, column));
    }
    case Qt::TextAlignmentRole:
        if (column == 0 || row == 0)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (row == 0)
            return descriptionTint();
        if (groupRow)
            return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.12f);
        return {};
    case Qt::FontRole:
        if (groupRow) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case CellKindRole:
        return int(kindAt(row, column));
    case GroupRowRole:
        return groupRow;
    default:
        return {};
    }
}

QVariant ActivityReportModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class. Section 0 is the
    // label column, and section n maps to `columns[n - 1]`.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section == 0 ? QCoreApplication::translate("ActivityReport", "Taxon")
                            : m_table.columns.at(section - 1).header;
    if (role == ColumnIdentifierRole)
        return section == 0 ? ActivityReportTable::LabelColumnIdentifier
                            : m_table.columns.at(section - 1).identifier;
    return {};
}

} // namespace tessivar
