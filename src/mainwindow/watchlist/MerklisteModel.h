#pragma once

#include "mainwindow/watchlist/MerklisteStore.h"

#include <QAbstractTableModel>
#include <QLocale>

namespace tessivar {

class Recording;

// The watch list's rows: file, session, date, database and an editable comment. Edits
// change the entries at once (the list is the application's, not a document's, so there is
// no undo); `changed` tells the owner to write the list. Owned by the watch-list window;
// GUI thread only.
class MerklisteModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, Session, Date, Database, Comment, ColumnCount };

    explicit MerklisteModel(QObject *parent = nullptr);

    const QList<MerklisteEntry> &entries() const { return m_entries; }
    void setEntries(QList<MerklisteEntry> entries);
    // Appends an entry; returns its row.
    int addEntry(const MerklisteEntry &entry);
    void setComment(int row, const QString &comment);

    // The watch-list entry of a recording of a document saved at `databasePath`.
    static MerklisteEntry entryForRecording(const Recording &recording,
                                            const QString &databasePath,
                                            const QLocale &locale = QLocale());

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

Q_SIGNALS:
    // An entry was added, removed or its comment changed.
    void changed();

private:
    QList<MerklisteEntry> m_entries;
};

} // namespace tessivar
