#pragma once

#include "import/SessionImportRecord.h"
#include "store/ObjectId.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace tessivar {

class ObjectContext;

// One row of the import sheet's project drop-down: projects and project folders in the
// sidebar's order, children indented below their folder. Folders cannot be chosen.
struct ProjectRow {
    QString name;  // a folder's name ends in one blank
    QString identifier;
    bool isFolder = false;
    int indent = 0;
    ObjectId objectId;
};

// One row of the location drop-down.
struct LocationRow {
    QString name;
    ObjectId objectId;
};

// What the import sheet reads of the document: its projects, locations and flag names.
namespace ImportChoices {

// The children of every top-level project group, depth first by "sortBy"; deleted and
// nameless groups are left out.
QList<ProjectRow> projectRows(ObjectContext &context);
// Every location by name.
QList<LocationRow> locationRows(ObjectContext &context);
// The locations used by sessions of the project `projectIdentifier`; all of them when none
// is, or when the identifier is empty.
QList<LocationRow> locationRows(ObjectContext &context, const QString &projectIdentifier);
// The names of the seven flag groups in colour order; empty when the sidebar has no
// flag group with at least seven children (the first seven name the flags).
QStringList flagTitles(ObjectContext &context);

} // namespace ImportChoices

// The sessions found in a log, as the import sheet lists them: a tick each (all start
// unticked), start, end, type, recordings and file code. GUI thread.
class ImportSessionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Import = 0, Start, End, Type, Recordings, Code, ColumnCount };
    // The Type column's image name, as the session list names its type images.
    static constexpr int TypeImageRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setRecords(const QList<SessionImportRecord> &records);
    const QList<SessionImportRecord> &records() const { return m_records; }

    // toggleSelectAll / toggleSelectMarked.
    void setAllImport(bool on);
    void setImport(const QList<int> &rows, bool on);
    int tickedCount() const;

    // Whether the import may start: a session ticked, and a target folder or no copying.
    bool canImport(const QString &targetPath, bool noFileCopy) const;

    // The text of a session type ("Automatic", "Timer, battery", ...).
    static QString typeText(int recmode);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void tickedChanged();

private:
    QList<SessionImportRecord> m_records;
};

} // namespace tessivar
