#pragma once

#include "mainwindow/tables/RecordTableModel.h"
#include "mainwindow/groups/SessionSetBuilder.h"

#include <functional>
#include <optional>

namespace tessivar {

class Session;

// The session table's rows: the sessions of the current session set, sorted by the sort
// keys of the session header's pop-up, loaded a page at a time. Read-only: sessions are
// edited in the inspector and through the flag and type menus, each as a named undo
// command. Owned by the document's window side; main thread only.
class SessionTableModel : public RecordTableModel {
    Q_OBJECT
public:
    enum Column {
        DateColumn,            // sampledate
        FilecodeColumn,
        ProjectColumn,
        LocationColumn,        // the location's displayName
        FlagColumn,            // flagged
        SessionTypeColumn,
        RecordingsCountColumn, // the badge
        ColumnCount
    };
    enum Role {
        FlagImageRole = FirstSubclassRole, // "0".."6", or empty without a flag
        SessionTypeImageRole,              // image name of the recording mode
        FileLocationInvalidRole,           // bool: the session's folder is missing
        IdentifierLabelRole                // filecode and start time
    };

    explicit SessionTableModel(ObjectContext *context, QObject *parent = nullptr);

    // Lists the sessions of `set` (nothing for an empty set). Fetches ids at once.
    void setSessionSet(const SessionSet &set);
    const SessionSet &sessionSet() const { return m_set; }
    // Lists the sessions matching `predicate`; nullopt lists nothing.
    void setPredicate(const std::optional<Predicate> &predicate, const QDateTime &now = {});

    // A filter over the listed sessions (the session pane's quick filter), kept when the set
    // changes and asked again for every new set. It narrows the set's own request in place
    // (its SQL condition and its in-memory test alike; see andRequest), after reading what
    // it must judge of the set's sessions; false lists nothing.
    using ListFilter = std::function<bool(ObjectContext &context, FetchRequest &request)>;
    // Applies the filter now (an empty one lists the whole set again).
    void setListFilter(ListFilter filter);
    // Narrows `request` by the condition of `extra` (for the same entity): both must hold,
    // in SQL and in memory.
    static void andRequest(FetchRequest &request, const FetchRequest &extra);
    bool hasListFilter() const { return bool(m_listFilter); }

    Session *sessionAt(int row) const;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The keys of one entry of the sort pop-up: "sampledate", "filecode",
    // "myLocation.locationName" then "myLocation.city", "project", "changedate",
    // "recordingsCount", "flagged"; any other key sorts by itself.
    static QList<SortDescriptor> sortDescriptorsForKey(const QString &key, bool ascending);
    // The recording-mode image of a session type; empty for -1, none, or unknown types.
    static QString sessionTypeImage(std::optional<qint64> sessionType);

protected:
    QList<SortDescriptor> sortDescriptorsForColumn(int column) const override;

private:
    QVariant displayValue(const Session &session, int column) const;
    QVariant storedValue(const Session &session, int column) const;

    void applyPredicate();

    SessionSet m_set;
    std::optional<Predicate> m_predicate;
    QDateTime m_now;
    ListFilter m_listFilter;
};

} // namespace tessivar
