// How the session and recording tables follow their context's change reports: rows that
// leave, repaint, join in their sorted place, or move after a fetch of the list.
#include "mainwindow/tables/RecordTableModel.h"

#include "store/ChangeSet.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"

#include <QSet>

#include <algorithm>

namespace tessivar {

namespace {

// The runs of consecutive numbers of an ascending list, as {first, last}.
QList<std::pair<int, int>> runsOf(const QList<int> &rows)
{
    QList<std::pair<int, int>> runs;
    for (int row : rows) {
        if (!runs.isEmpty() && runs.constLast().second + 1 == row)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    return runs;
}

} // namespace

void RecordTableModel::rearrangeObjects()
{
    m_rearrangePending = false;
    if (!m_request)
        return;
    std::optional<Rows> rows = fetchRows(*m_request);
    if (!rows) {
        replaceRows({});
        return;
    }
    applyRows(std::move(*rows));
}

void RecordTableModel::applyRows(Rows rows)
{
    // Records already loaded stay loaded in their new rows.
    QHash<ObjectId, ManagedObject *> loaded;
    for (int row = 0; row < m_ids.size(); ++row)
        if (ManagedObject *o = m_objects.at(row))
            loaded.insert(o->objectId(), o);
    if (!loaded.isEmpty())
        for (int row = 0; row < rows.ids.size(); ++row)
            if (!rows.objects.at(row))
                rows.objects[row] = loaded.value(rows.ids.at(row));

    const QSet<ObjectId> next(rows.ids.cbegin(), rows.ids.cend());
    QSet<ObjectId> before;
    before.reserve(m_ids.size());
    QList<int> gone;
    for (int row = 0; row < m_ids.size(); ++row) {
        const ObjectId id = currentId(row);
        before.insert(id);
        if (!next.contains(id))
            gone << row;
    }
    // The rows that stay must keep their order, and the rows that come and go must form
    // few runs (each run is one signal and one shift of the lists); otherwise one layout
    // change moves everything at once.
    QList<int> coming;
    for (int row = 0; row < rows.ids.size(); ++row)
        if (!before.contains(rows.ids.at(row)))
            coming << row;
    const QList<std::pair<int, int>> comingRuns = runsOf(coming);
    bool sameOrder = runsOf(gone).size() + comingRuns.size() <= MaxRuns;
    if (sameOrder) {
        int old = 0;
        for (int row = 0; row < rows.ids.size() && sameOrder; ++row) {
            if (!before.contains(rows.ids.at(row)))
                continue;
            while (old < m_ids.size() && !next.contains(currentId(old)))
                ++old;
            sameOrder = old < m_ids.size() && currentId(old) == rows.ids.at(row);
            ++old;
        }
    }
    if (!sameOrder) {
        relayout(std::move(rows));
        return;
    }
    if (!gone.isEmpty())
        dropRows(gone);
    // From the top down: every row above a run is in its final place when it comes in.
    for (const auto &[first, last] : comingRuns)
        insertRows(first, rows.ids.mid(first, last - first + 1),
                   rows.objects.mid(first, last - first + 1));
    m_hasTemporary = rows.hasTemporary;
}

void RecordTableModel::relayout(Rows rows)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<ObjectId> beforeIds;
    beforeIds.reserve(before.size());
    for (const QModelIndex &index : before)
        beforeIds << currentId(index.row());
    m_ids = std::move(rows.ids);
    m_objects = std::move(rows.objects);
    m_hasTemporary = rows.hasTemporary;
    m_rowIndexValid = false;
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int row = rowOf(beforeIds.at(i));
        after << (row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordTableModel::insertRows(int first, const QList<ObjectId> &ids,
                                  const QList<ManagedObject *> &objects)
{
    beginInsertRows({}, first, first + int(ids.size()) - 1);
    m_ids.insert(first, ids.size(), ObjectId());
    m_objects.insert(first, objects.size(), nullptr);
    std::copy(ids.cbegin(), ids.cend(), m_ids.begin() + first);
    std::copy(objects.cbegin(), objects.cend(), m_objects.begin() + first);
    m_rowIndexValid = false;
    endInsertRows();
}

void RecordTableModel::contextChanged(const ChangeSet &changes, bool turnEnd)
{
    if (!changes.touches(m_entityName))
        return;
    if (m_hasTemporary) {
        // A save gives unsaved records their permanent ids.
        m_hasTemporary = false;
        for (int row = 0; row < m_ids.size(); ++row) {
            if (ManagedObject *o = m_objects.at(row))
                m_ids[row] = o->objectId();
            m_hasTemporary = m_hasTemporary || m_ids.at(row).isTemporary();
        }
        m_rowIndexValid = false;
    }

    QList<int> gone;
    for (const ObjectId &id : changes.deleted.value(m_entityName))
        if (const int row = rowOf(id); row >= 0)
            gone << row;
    if (!gone.isEmpty())
        dropRows(gone);

    int top = -1;
    int bottom = -1;
    for (const ObjectId &id : changes.updated.value(m_entityName)) {
        const int row = rowOf(id);
        if (row < 0)
            continue;
        top = top < 0 ? row : std::min(top, row);
        bottom = std::max(bottom, row);
    }
    if (top >= 0)
        Q_EMIT dataChanged(index(top, 0), index(bottom, columnCount() - 1));

    if (m_rearrangePending) {
        // A fetch is due anyway; it lists these too.
        if (turnEnd)
            rearrangeObjects();
        return;
    }
    std::optional<QList<ManagedObject *>> joining = joiningRecords(changes);
    if (!joining) {
        // A save in the middle of a command (an import saves session by session) waits for
        // the command to end, so that one fetch lists everything it made.
        if (turnEnd)
            rearrangeObjects();
        else
            scheduleRearrange();
        return;
    }
    if (!joining->isEmpty())
        insertSorted(std::move(*joining));
}

std::optional<QList<ManagedObject *>> RecordTableModel::joiningRecords(
    const ChangeSet &changes) const
{
    QList<ManagedObject *> joining;
    if (!m_request || !m_context)
        return joining;
    const auto inserted = changes.inserted.constFind(m_entityName);
    if (inserted == changes.inserted.cend())
        return joining;
    QSet<ManagedObject *> seen;
    for (const ObjectId &id : *inserted) {
        ManagedObject *object = m_context->registeredObject(id);
        if (!object || object->isFault())
            return std::nullopt;
        // An unsaved record is not listed while the list holds none (no look-up needed).
        const bool listed = id.isTemporary() && !m_hasTemporary ? false : rowOf(id) >= 0;
        if (object->isDeleted() || seen.contains(object) || listed)
            continue;
        bool joins = false;
        if (m_request->matches)
            joins = m_request->matches(*object);
        else if (m_request->whereSql.isEmpty())
            joins = true;
        else if (!id.isTemporary())
            return std::nullopt;  // without an in-memory test only the file can tell
        // (An unsaved record is listed only by a request without a condition.)
        if (joins) {
            seen.insert(object);
            joining << object;
        }
    }
    return joining;
}

void RecordTableModel::insertSorted(QList<ManagedObject *> objects)
{
    const ObjectContext &context = *m_context;
    const QList<SortDescriptor> &order = m_sortDescriptors;
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const ManagedObject *a, const ManagedObject *b) {
                         return context.compareInFetchOrder(*a, *b, order) < 0;
                     });
    // Each record goes after every row that sorts before it or with it; the records are
    // sorted, so each search starts where the previous one ended.
    QList<int> places;
    places.reserve(objects.size());
    int low = 0;
    for (const ManagedObject *object : std::as_const(objects)) {
        int high = rowCount();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            const ManagedObject *row = objectAt(mid);
            if (!row || context.compareInFetchOrder(*row, *object, order) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        places << low;
    }
    int runs = 0;
    for (int i = 0; i < places.size(); ++i)
        if (i == 0 || places.at(i) != places.at(i - 1))
            ++runs;
    bool temporary = m_hasTemporary;
    for (const ManagedObject *object : std::as_const(objects))
        temporary = temporary || object->objectId().isTemporary();
    if (runs > MaxRuns) {
        Rows rows;
        rows.ids.reserve(m_ids.size() + objects.size());
        rows.objects.reserve(m_ids.size() + objects.size());
        int next = 0;
        for (int row = 0; row <= m_ids.size(); ++row) {
            for (; next < objects.size() && places.at(next) == row; ++next) {
                rows.ids << objects.at(next)->objectId();
                rows.objects << objects.at(next);
            }
            if (row < m_ids.size()) {
                rows.ids << currentId(row);
                rows.objects << m_objects.at(row);
            }
        }
        rows.hasTemporary = temporary;
        relayout(std::move(rows));
        return;
    }
    // From the top down, each run shifted by the records put in above it.
    int i = 0;
    int shift = 0;
    while (i < objects.size()) {
        const int place = places.at(i);
        QList<ObjectId> ids;
        QList<ManagedObject *> run;
        for (; i < objects.size() && places.at(i) == place; ++i) {
            ids << objects.at(i)->objectId();
            run << objects.at(i);
        }
        insertRows(place + shift, ids, run);
        shift += int(run.size());
    }
    m_hasTemporary = temporary;
}

void RecordTableModel::scheduleRearrange()
{
    if (m_rearrangePending)
        return;
    m_rearrangePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rearrangePending)
                rearrangeObjects();
        },
        Qt::QueuedConnection);
}

void RecordTableModel::dropRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Contiguous runs, from the bottom up, so that earlier rows keep their numbers.
    const QList<std::pair<int, int>> runs = runsOf(rows);
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        const auto [first, last] = *run;
        beginRemoveRows({}, first, last);
        m_ids.remove(first, last - first + 1);
        m_objects.remove(first, last - first + 1);
        m_rowIndexValid = false;
        endRemoveRows();
    }
}

} // namespace tessivar
