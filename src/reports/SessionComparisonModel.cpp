/*
 * Shows one side of a shared ComparisonData as a read-only table. Each walk row is mapped, through
 * this side's index (left or right), to one snapshot, and each column to one key of
 * snapshotKeys(). setData swaps the shared data inside a model reset. data() formats values by
 * key, tints the background by whether this side and its partner hold a recording, and gives the
 * raw snapshot index under Qt::UserRole.
 */
#include "reports/SessionComparisonModel.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>

namespace tessivar {

SessionComparisonModel::SessionComparisonModel(Side side, QObject *parent)
    : QAbstractTableModel(parent), m_side(side), m_keys(SessionComparison::snapshotKeys())
{
}

QColor SessionComparisonModel::pairedTint()
{
    return QColor::fromRgbF(0.452f, 0.609f, 0.121f, 0.32f);
}

QColor SessionComparisonModel::emptyTint()
{
    return QColor::fromRgbF(1.0f, 0.657f, 0.622f, 0.2f);
}

void SessionComparisonModel::setData(std::shared_ptr<const ComparisonData> data)
{
    // The reset makes views drop every cached row, because the new layout can have any number of
    // rows; each side's model gets the pointer in its own call.
    beginResetModel();
    m_data = std::move(data);
    endResetModel();
}

int SessionComparisonModel::rowCount(const QModelIndex &parent) const
{
    // No data yet gives an empty table, and a valid parent has no children because the table is
    // flat.
    return parent.isValid() || !m_data ? 0 : int(m_data->layout.rows.size());
}

int SessionComparisonModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QString SessionComparisonModel::text(const QVariant &value, int column) const
{
    // An invalid or null value, such as a missing attribute, shows as an empty cell rather than
    // "0" or a default date.
    if (!value.isValid() || value.isNull())
        return {};
    const QString &key = m_keys.at(column);
    // Times are converted into the zone set by setTimeZone, which defaults to the system zone,
    // before they are formatted as day.month.year and hours:minutes:seconds.
    if (key == QLatin1String("recordingTime"))
        return value.toDateTime().toTimeZone(m_zone).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // Length gets three decimals and temperature one, so 2.5 shows as "2.500" and 21 as "21.0".
    if (key == QLatin1String("length") || key == QLatin1String("temperature"))
        return QString::number(value.toDouble(), 'f', key == QLatin1String("length") ? 3 : 1);
    return value.toString();
}

QVariant SessionComparisonModel::data(const QModelIndex &index, int role) const
{
    // When there is no data, rowCount() is 0, so this check also keeps m_data from being
    // dereferenced below while it is null.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ComparisonRow &row = m_data->layout.rows.at(index.row());
    const int mine = m_side == Side::Left ? row.left : row.right;
    const int other = m_side == Side::Left ? row.right : row.left;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // An index outside the snapshots shows as empty text instead of reading out of range.
        if (mine < 0 || mine >= m_data->snapshots.size())
            return QString();
        return text(m_data->snapshots.at(mine).value(index.column()), index.column());
    case Qt::BackgroundRole:
        // An empty side is tinted even when its partner holds a recording. A row where both sides
        // hold one gets the paired tint. A recording without a partner gets no tint.
        if (mine < 0)
            return emptyTint();
        if (other >= 0)
            return pairedTint();
        return {};
    case Qt::UserRole:
        // The recording's snapshot index; -1 for an empty side.
        return mine;
    default:
        return {};
    }
}

QVariant SessionComparisonModel::headerData(int section, Qt::Orientation orientation,
                                            int role) const
{
    // Vertical headers, other roles and out-of-range sections fall back to the base class
    // defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[] = {
        QT_TRANSLATE_NOOP("SessionComparison", "Time"),
        QT_TRANSLATE_NOOP("SessionComparison", "File"),
        QT_TRANSLATE_NOOP("SessionComparison", "Length (s)"),
        QT_TRANSLATE_NOOP("SessionComparison", "Calls"),
        QT_TRANSLATE_NOOP("SessionComparison", "Species"),
        QT_TRANSLATE_NOOP("SessionComparison", "Temp. (°C)"),
    };
    // The titles follow the column order of snapshotKeys(); a column beyond them shows its raw
    // key.
    if (section < int(std::size(titles)))
        return QCoreApplication::translate("SessionComparison", titles[section]);
    return m_keys.at(section);
}

} // namespace tessivar
