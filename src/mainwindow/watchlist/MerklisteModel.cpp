#include "mainwindow/watchlist/MerklisteModel.h"

#include "mainwindow/tables/RecordingTableFiles.h"
#include "model/Recording.h"
#include "model/Session.h"

#include <QFileInfo>
#include <QSize>

namespace tessivar {

MerklisteModel::MerklisteModel(QObject *parent) : QAbstractTableModel(parent) {}

void MerklisteModel::setEntries(QList<MerklisteEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int MerklisteModel::addEntry(const MerklisteEntry &entry)
{
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(entry);
    endInsertRows();
    Q_EMIT changed();
    return row;
}

void MerklisteModel::setComment(int row, const QString &comment)
{
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries[row].comment = comment;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT changed();
}

MerklisteEntry MerklisteModel::entryForRecording(const Recording &recording,
                                                 const QString &databasePath,
                                                 const QLocale &locale)
{
    MerklisteEntry entry;
    entry.filename = RecordingTableFiles::soundFilePath(recording);
    entry.database = databasePath;
    if (const tessivar::Session *session = recording.mySession()) {
        entry.session = session->filecode();
        const QDateTime date = session->sampledate();
        if (date.isValid())
            // A medium date: day, abbreviated month and year in the locale's names.
            entry.dateString = locale.toString(date.date(), QStringLiteral("d MMM yyyy"));
    }
    return entry;
}

int MerklisteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int MerklisteModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MerklisteModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const MerklisteEntry &entry = m_entries.at(index.row());
    if (role == Qt::SizeHintRole && index.column() == Comment)
        return QSize(0, int(MerklisteStore::rowHeight(entry.comment)));
    if (role == Qt::ToolTipRole && index.column() == File)
        return entry.filename;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case File:
        return role == Qt::EditRole ? entry.filename : QFileInfo(entry.filename).fileName();
    case Session:
        return entry.session;
    case Date:
        return entry.dateString;
    case Database:
        return QFileInfo(entry.database).fileName();
    case Comment:
        return entry.comment.value_or(QString());
    default:
        return {};
    }
}

QVariant MerklisteModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case File:
        return tr("Recording");
    case Session:
        return tr("Session");
    case Date:
        return tr("Date");
    case Database:
        return tr("Database");
    case Comment:
        return tr("Comment");
    default:
        return {};
    }
}

Qt::ItemFlags MerklisteModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Comment)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MerklisteModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Comment || role != Qt::EditRole)
        return false;
    setComment(index.row(), value.toString());
    return true;
}

bool MerklisteModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_entries.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_entries.remove(row, count);
    endRemoveRows();
    Q_EMIT changed();
    return true;
}

} // namespace tessivar
