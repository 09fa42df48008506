#pragma once

#include "mainwindow/RecordTableModel.h"
#include "store/Predicate.h"

#include <optional>

namespace tessivar {

class Recording;

// The recordings table's rows: the recordings of the selected sessions, by recording time
// unless the user sorts otherwise, loaded a page at a time. Read-only: species, marks and
// flags change through the document's commands, each a named undo step. Owned by the
// document's window side; main thread only.
class RecordingTableModel : public RecordTableModel {
    Q_OBJECT
public:
    enum Column {
        FilenameColumn,
        RecordingTimeColumn,
        LengthColumn,       // s
        CallCountColumn,
        SpeciesColumn,      // speciesCache
        GenusColumn,        // genusCache
        RecordingTypeColumn,
        MarkedColumn,
        AuditedColumn,
        UnsafeColumn,
        TemperatureColumn,  // °C
        WindspeedColumn,
        ColumnCount
    };

    explicit RecordingTableModel(ObjectContext *context, QObject *parent = nullptr);

    // Lists the recordings of these sessions (none for an empty list). Fetches ids at once.
    void setSessions(const QList<ObjectId> &sessions);
    QList<ObjectId> sessions() const { return m_sessions; }
    // Lists nothing.
    void clear() { setSessions({}); }
    // Narrows the listed recordings to those matching `predicate` (none: no narrowing),
    // in the fetch itself. Kept when the sessions change. An error (a predicate the store
    // cannot fetch with) leaves the list unfiltered.
    Status setFilterPredicate(const std::optional<Predicate> &predicate);
    const std::optional<Predicate> &filterPredicate() const { return m_filter; }
    // The fetch for these sessions narrowed by `filter`, as the model makes it.
    static Result<FetchRequest> requestFor(const QList<ObjectId> &sessions,
                                           const std::optional<Predicate> &filter,
                                           const Schema &schema);

    Recording *recordingAt(int row) const;

    // The column's identifier, as windows name columns ("filename", "species",
    // "temperature", "windspeed", ...); columnOfIdentifier is its inverse (-1 if unknown).
    static QString columnIdentifier(int column);
    static int columnOfIdentifier(const QString &identifier);
    // The attribute a column shows and sorts by.
    static QString columnKey(int column);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    QList<SortDescriptor> sortDescriptorsForColumn(int column) const override;

private:
    void refetch();

    QList<ObjectId> m_sessions;
    std::optional<Predicate> m_filter;
};

} // namespace tessivar
