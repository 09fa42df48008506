/*
 * Serves a list of time gaps to a three-column view: the dates before and after each gap,
 * formatted in the zone given with the list, and the gap's length. The length text and the
 * long-gap test come from TableGaps. setGaps replaces the list and the zone together inside one
 * model reset, so attached views re-read every row.
 */
#include "analyses/environment/GapTableModel.h"

#include <QColor>
#include <QDateTime>
#include <QFont>

namespace tessivar {

GapTableModel::GapTableModel(QObject *parent)
    : QAbstractTableModel(parent), m_zone(QTimeZone::systemTimeZone())
{
}

void GapTableModel::setGaps(QList<TableGap> gaps, QTimeZone zone)
{
    beginResetModel();
    m_gaps = std::move(gaps);
    m_zone = std::move(zone);
    endResetModel();
}

int GapTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_gaps.size());
}

int GapTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GapTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_gaps.size())
        return {};
    const TableGap &gap = m_gaps.at(index.row());
    const double seconds = double(gap.seconds());
    // Only the length column is styled; the two date columns answer display text and nothing else.
    if (index.column() == Duration) {
        switch (role) {
        case Qt::DisplayRole:
            return TableGaps::durationText(seconds);
        case Qt::ForegroundRole:
            // Example: a gap of 3601 s shows as 01:00:01 in red bold, while exactly 3600 s stays
            // plain, because isLong needs more than 3600 after rounding.
            return TableGaps::isLong(seconds) ? QVariant(QColor(Qt::red)) : QVariant();
        case Qt::FontRole:
            if (TableGaps::isLong(seconds)) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    const qint64 secs = index.column() == Before ? gap.before : gap.after;
    // Short enough that both dates and the length fit the narrow window.
    return QDateTime::fromSecsSinceEpoch(secs, m_zone).toString(
        QStringLiteral("dd.MM.yy HH:mm:ss"));
}

QVariant GapTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Before:
        return tr("Before");
    case After:
        return tr("After");
    case Duration:
        return tr("Gap");
    default:
        return {};
    }
}

} // namespace tessivar
