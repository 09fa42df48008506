/*
 * Keeps a flat table of record ids for one entity, in the model's sort order, and loads the
 * records behind them lazily. fetchRows gets the ids from the context using the model's own sort
 * descriptors, and replaceRows swaps them in with a model reset. objectAt loads a whole page of
 * PageSize records the first time a row in it is read. m_ids and m_objects are kept index for
 * index. currentId prefers a loaded record's id, so a row keeps its record after a temporary id
 * becomes permanent. rowOf answers from a hash that is rebuilt lazily after the rows change.
 */
#include "mainwindow/tables/RecordTableModel.h"

#include "base/Log.h"
#include "store/ChangeSet.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"

#include <QSet>

#include <algorithm>

namespace tessivar {

RecordTableModel::RecordTableModel(ObjectContext *context, QString entityName, QObject *parent)
    : QAbstractTableModel(parent), m_context(context), m_entityName(std::move(entityName))
{
    if (!context)
        return;
    // Reports from objectsDidChange arrive with turnEnd false and those from changesMade with
    // true; contextChanged tells them apart only by that flag.
    connect(context, &ObjectContext::objectsDidChange, this,
            [this](const ChangeSet &changes) { contextChanged(changes, false); });
    connect(context, &ObjectContext::changesMade, this,
            [this](const ChangeSet &changes) { contextChanged(changes, true); });
}

RecordTableModel::~RecordTableModel() = default;

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_ids.size());
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    // Rows can be dragged but never take drops. Invalid indexes and indexes of other models get no
    // flags.
    if (!isListIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> RecordTableModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    // Names the two custom roles for views that look roles up by name.
    names.insert(ObjectIdRole, "objectId");
    names.insert(ValueRole, "value");
    return names;
}

void RecordTableModel::sort(int column, Qt::SortOrder order)
{
    // A column with no sort keys ignores the click and leaves the order as it was. Otherwise every
    // key takes the clicked direction, so a column with two keys sorts both the same way.
    QList<SortDescriptor> descriptors = sortDescriptorsForColumn(column);
    if (descriptors.isEmpty())
        return;
    for (SortDescriptor &d : descriptors)
        d.ascending = order == Qt::AscendingOrder;
    setSortDescriptors(descriptors);
}

void RecordTableModel::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    m_sortDescriptors = descriptors;
    // The new order is applied by fetching again through rearrangeObjects, not by sorting in
    // memory.
    rearrangeObjects();
}

ObjectId RecordTableModel::idAt(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return {};
    return currentId(row);
}

ManagedObject *RecordTableModel::objectAt(int row) const
{
    if (row < 0 || row >= m_ids.size() || !m_context)
        return nullptr;
    // The first read of any unloaded row loads its whole page: reading row 250 loads rows 200 to
    // 299.
    if (!m_objects.at(row))
        loadPage(row / PageSize);
    ManagedObject *object = m_objects.at(row);
    // Deleted records read as null, as do ids the context cannot resolve, while their rows stay.
    return object && !object->isDeleted() ? object : nullptr;
}

int RecordTableModel::rowOf(const ObjectId &id) const
{
    // The hash is rebuilt on the first lookup after the rows change, so a run of lookups costs one
    // rebuild.
    if (!m_rowIndexValid)
        rebuildRowIndex();
    return m_rowOfId.value(id, -1);
}

QList<ObjectId> RecordTableModel::ids() const
{
    QList<ObjectId> result;
    result.reserve(m_ids.size());
    for (int row = 0; row < m_ids.size(); ++row)
        result << currentId(row);
    return result;
}

qsizetype RecordTableModel::loadedRowCount() const
{
    // Counts every non-null slot, including records that have since been deleted.
    return std::count_if(m_objects.cbegin(), m_objects.cend(),
                         [](const ManagedObject *o) { return o != nullptr; });
}

void RecordTableModel::setRequest(std::optional<FetchRequest> request)
{
    m_request = std::move(request);
    // A nullopt request clears the error and lists nothing without asking the context.
    if (!m_request) {
        m_lastError.clear();
        replaceRows({});
        return;
    }
    std::optional<Rows> rows = fetchRows(*m_request);
    // A failed fetch empties the list; fetchRows has already stored the error and emitted
    // fetchFailed.
    replaceRows(rows ? std::move(*rows) : Rows{});
}

void RecordTableModel::setRequestWithIds(FetchRequest request, QList<ObjectId> ids)
{
    m_request = std::move(request);
    m_lastError.clear();
    Rows rows;
    rows.ids = std::move(ids);
    // No record is loaded here and hasTemporary stays false, since these ids come from the saved
    // store.
    rows.objects.resize(rows.ids.size(), nullptr);
    replaceRows(std::move(rows));
}

std::optional<RecordTableModel::Rows> RecordTableModel::fetchRows(const FetchRequest &request)
{
    if (!m_context) {
        m_lastError = QStringLiteral("The %1 list has no document.").arg(m_entityName);
        return std::nullopt;
    }
    FetchRequest sorted = request;
    // Whatever sort order the request carried is replaced by the model's own descriptors.
    sorted.sortDescriptors = m_sortDescriptors;
    auto ids = m_context->fetchIds(sorted);
    if (!ids) {
        m_lastError = ids.errorMessage();
        qCWarning(lcApp).noquote() << m_lastError;
        Q_EMIT fetchFailed(m_lastError);
        return std::nullopt;
    }
    m_lastError.clear();
    Rows rows;
    rows.ids = std::move(ids.value());
    rows.objects.resize(rows.ids.size(), nullptr);
    // Unsaved records change their ids when saved; hold them by object from the start.
    for (int row = 0; row < rows.ids.size(); ++row) {
        if (rows.ids.at(row).isTemporary()) {
            rows.objects[row] = m_context->objectWithId(rows.ids.at(row));
            rows.hasTemporary = true;
        }
    }
    return rows;
}

void RecordTableModel::replaceRows(Rows rows)
{
    // A fresh list holds every record inserted so far.
    m_rearrangePending = false;
    // The reset invalidates every index and the selection. The id-to-row hash is only emptied and
    // marked stale, to be rebuilt on the next rowOf.
    beginResetModel();
    m_ids = std::move(rows.ids);
    m_objects = std::move(rows.objects);
    m_hasTemporary = rows.hasTemporary;
    m_rowOfId.clear();
    m_rowIndexValid = false;
    endResetModel();
}

void RecordTableModel::loadPage(int page) const
{
    const int first = page * PageSize;
    // The last page may be short: with 250 rows, page 2 covers rows 200 to 249.
    const int last = std::min<int>(first + PageSize, int(m_ids.size()));
    QStringList faultKeys;
    for (int row = first; row < last; ++row) {
        if (m_objects.at(row))
            continue;
        ManagedObject *object = m_context->objectWithId(m_ids.at(row));
        m_objects[row] = object;
        // Rows already loaded are skipped, and only records that are still faults have their keys
        // collected for the fill.
        if (object && object->isFault())
            faultKeys << QString::number(m_ids.at(row).primaryKey());
    }
    if (faultKeys.isEmpty())
        return;
    // One query fills the whole page instead of one per row.
    FetchRequest fill(m_entityName);
    // The keys are the numeric primary keys joined into a single IN list. The fetch's result is
    // not kept, and a failed fill is only logged.
    fill.whereSql = QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(faultKeys.join(QLatin1Char(',')));
    fill.matches = [](const ManagedObject &) { return false; };
    if (auto filled = m_context->fetch(fill); !filled)
        qCWarning(lcApp).noquote() << filled.errorMessage();
}

void RecordTableModel::rebuildRowIndex() const
{
    m_rowOfId.clear();
    m_rowOfId.reserve(m_ids.size());
    // Keys are current ids, so a saved record is found by its permanent id. If an id appears
    // twice, its last row wins.
    for (int row = 0; row < m_ids.size(); ++row)
        m_rowOfId.insert(currentId(row), row);
    m_rowIndexValid = true;
}

ObjectId RecordTableModel::currentId(int row) const
{
    const ManagedObject *object = m_objects.at(row);
    // A loaded record's id wins over the fetched one because saving replaces temporary ids; an
    // unloaded row falls back to its fetched id.
    return object ? object->objectId() : m_ids.at(row);
}

} // namespace tessivar
