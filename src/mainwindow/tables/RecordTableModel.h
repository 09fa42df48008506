#pragma once

#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "store/ObjectId.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

namespace tessivar {

class ManagedObject;
struct ChangeSet;

// Base of the session and recording tables: a sorted list of record ids fetched at once
// (ids and sort keys only), whose records are loaded a page at a time when a row is first
// shown, so that a list of a hundred thousand rows appears without loading them. Follows
// its context's change reports, saved or not, whoever made the change: deleted records
// leave the list, changed ones repaint, and inserted ones that the list's request selects
// join it in their sorted place (judged and placed in memory; records merged from another
// context by one fetch of the ids per turn of the event loop, however many came). Changed
// records keep their rows. Rows that stay keep their selection and their loaded records.
// Owned by the document's window side; main thread only (it reads the main context).
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ObjectIdRole = Qt::UserRole + 1, // the row's ObjectId
        ValueRole,                       // the column's stored value, unformatted
        FirstSubclassRole = Qt::UserRole + 16
    };
    static constexpr int PageSize = 100;

    RecordTableModel(ObjectContext *context, QString entityName, QObject *parent = nullptr);
    ~RecordTableModel() override;

    ObjectContext *context() const { return m_context; }
    QString entityName() const { return m_entityName; }

    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Orders by the column's sort keys (see sortDescriptorsForColumn); keeps the
    // selection and other persistent indexes on their records.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QList<SortDescriptor> sortDescriptors() const { return m_sortDescriptors; }
    // Re-sorts the list the same way sort() does.
    void setSortDescriptors(const QList<SortDescriptor> &descriptors);
    // Fetches the list's ids again now, with its request and order, and applies the
    // difference in place: records join, leave and move; the others keep their rows.
    // Inserted records are otherwise listed when control returns to the event loop.
    void rearrangeObjects();
    // Whether inserted records wait for the next turn of the event loop to be listed.
    bool isRearrangePending() const { return m_rearrangePending; }

    // The row's id, without loading the record; invalid outside the list.
    ObjectId idAt(int row) const;
    // The row's record, loading its page; nullptr outside the list or for a record that
    // no longer exists.
    ManagedObject *objectAt(int row) const;
    // -1 when the record is not listed.
    int rowOf(const ObjectId &id) const;
    QList<ObjectId> ids() const;

    // How many rows have their record loaded (for tests and benchmarks).
    qsizetype loadedRowCount() const;
    // The error of the last failed fetch; empty after a successful one.
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    // A fetch of the list failed; the list is empty and `message` names the problem.
    void fetchFailed(const QString &message);

protected:
    // The rows to list; nullopt lists nothing. Sort descriptors are the model's own.
    // Fetches the ids at once and resets the model.
    void setRequest(std::optional<FetchRequest> request);
    const std::optional<FetchRequest> &request() const { return m_request; }
    // Lists `ids`, fetched elsewhere for `request` in the model's sort order from the saved
    // store (no unsaved records among them), without fetching again; resets the model.
    void setRequestWithIds(FetchRequest request, QList<ObjectId> ids);

    // The keys a click on the column's header sorts by (ascending; sort() applies the
    // order). Empty: the column does not sort.
    virtual QList<SortDescriptor> sortDescriptorsForColumn(int column) const = 0;
    // A valid index of this model (no warning for others, as views ask freely).
    bool isListIndex(const QModelIndex &index) const
    {
        return index.isValid() && index.model() == this && !index.parent().isValid()
            && index.row() < rowCount() && index.column() < columnCount();
    }

private:
    struct Rows {
        QList<ObjectId> ids;
        QList<ManagedObject *> objects; // per row; null until its page is loaded
        bool hasTemporary = false;
    };

    std::optional<Rows> fetchRows(const FetchRequest &request);
    void replaceRows(Rows rows);
    // Moves to `rows` (the same request's answer) with the least disturbance: removed and
    // inserted rows when the others keep their order and the runs are few, otherwise one
    // layout change that carries the persistent indexes (and so the selection) along.
    void applyRows(Rows rows);
    // Rows that come or go in more runs than this are moved by one layout change.
    static constexpr int MaxRuns = 16;
    void relayout(Rows rows);
    void loadPage(int page) const;
    void rebuildRowIndex() const;
    // A change report. `turnEnd`: the context's report of the turn just ended. Inserted
    // records the context holds loaded are judged and sorted in memory at once; others
    // (merged from another context) make the list fetch its ids, at the end of the turn.
    void contextChanged(const ChangeSet &changes, bool turnEnd);
    // The report's inserted records that join the list, not yet listed; nullopt when one
    // of them can only be judged by a fetch.
    std::optional<QList<ManagedObject *>> joiningRecords(const ChangeSet &changes) const;
    // Puts loaded records into their sorted places: a binary search each, no fetch.
    void insertSorted(QList<ManagedObject *> objects);
    void scheduleRearrange();
    void dropRows(QList<int> rows);
    void insertRows(int first, const QList<ObjectId> &ids, const QList<ManagedObject *> &objects);
    ObjectId currentId(int row) const;

    QPointer<ObjectContext> m_context;
    QString m_entityName;
    std::optional<FetchRequest> m_request;
    QList<SortDescriptor> m_sortDescriptors;
    QString m_lastError;

    QList<ObjectId> m_ids;
    mutable QList<ManagedObject *> m_objects;
    mutable QHash<ObjectId, int> m_rowOfId;
    mutable bool m_rowIndexValid = false;
    bool m_hasTemporary = false;
    bool m_rearrangePending = false;
};

} // namespace tessivar
