/*
 * Adapts a list of old sessions to a flat, read-only table: each setter swaps in new state between
 * a model reset, and data() formats one row per session on demand from that state. Dates are
 * converted to the chosen zone only when they are shown, so setDisplay() alone changes every date
 * cell.
 */
#include "import/Tessivar2SessionModel.h"

namespace tessivar {

Tessivar2SessionModel::Tessivar2SessionModel(QObject *parent) : QAbstractTableModel(parent) {}

void Tessivar2SessionModel::setDisplay(const QTimeZone &zone, const QLocale &locale)
{
    beginResetModel();
    m_zone = zone;
    m_locale = locale;
    endResetModel();
}

void Tessivar2SessionModel::setSessions(const QList<Tessivar2Store::SessionRow> &sessions)
{
    beginResetModel();
    m_rows = sessions;
    endResetModel();
}

QList<qint64> Tessivar2SessionModel::primaryKeys(const QList<int> &rows) const
{
    QList<qint64> keys;
    // Rows outside the list are dropped rather than failing, and duplicates and the caller's order
    // are kept. With five sessions, rows {2, 9, 2} give the key of row 2 twice.
    for (int row : rows)
        if (row >= 0 && row < m_rows.size())
            keys << m_rows.at(row).pk;
    return keys;
}

int Tessivar2SessionModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int Tessivar2SessionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant Tessivar2SessionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Tessivar2Store::SessionRow &row = m_rows.at(index.row());
    // The key is answered for every column, before the display check, so any cell of a row
    // identifies its session.
    if (role == PrimaryKeyRole)
        return row.pk;
    if (role == Qt::TextAlignmentRole && index.column() == RecordingsColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case DateColumn:
        return row.starttime.isValid()
                   ? m_locale.toString(row.starttime.toTimeZone(m_zone), QLocale::ShortFormat)
                   : QString();
    case FilecodeColumn:
        return row.filecode;
    case LocationColumn:
        // Sessions without a location show an empty cell instead of a lone comma.
        if (!row.hasLocation)
            return QString();
        return QStringLiteral("%1, %2").arg(row.locationName, row.city);
    case RecordingsColumn:
        return row.recordings;
    default:
        return {};
    }
}

QVariant Tessivar2SessionModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn: return tr("Date");
    case FilecodeColumn: return tr("File code");
    case LocationColumn: return tr("Location");
    case RecordingsColumn: return tr("Recordings");
    default: return {};
    }
}

} // namespace tessivar
