/*
 * Builds the import sheet's choices from the store and the table of sessions to import. Projects
 * become indented rows by walking parentless project groups through their folders in sort order;
 * locations are sorted by name and may be narrowed to those used by one project; flag names come
 * from one fixed top-level group. ImportSessionModel holds SessionImportRecord values with a
 * checkbox column: ticks made through setData or setImport change cells one by one, then emit
 * tickedChanged once, which canImport and tickedCount answer from.
 */
#include "import/ImportSheetModel.h"

#include "import/ImportLog.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <algorithm>

namespace tessivar {
namespace {

// A failed fetch is logged and gives an empty list; deleted groups are dropped.
QList<Group *> allGroups(ObjectContext &context)
{
    QList<Group *> groups;
    auto fetched = context.fetch(FetchRequest(Group::EntityName));
    if (!fetched) {
        qCWarning(lcImport).noquote() << fetched.errorMessage();
        return groups;
    }
    for (ManagedObject *object : fetched.value())
        if (auto *group = dynamic_cast<Group *>(object); group && !group->isDeleted())
            groups << group;
    return groups;
}

QList<Group *> bySortOrder(QList<Group *> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](Group *a, Group *b) {
        // A missing sort key counts as 0; equal keys keep fetch order.
        return a->sortBy().value_or(0) < b->sortBy().value_or(0);
    });
    return groups;
}

// Depth first: a folder's children follow it at one more indent, while unnamed or deleted children
// are skipped along with everything below them.
void forestSubtree(Group *parent, int indent, QList<ProjectRow> &rows)
{
    for (Group *child : bySortOrder(parent->children())) {
        if (child->isDeleted() || child->name().isEmpty())
            continue;
        const bool folder = child->isFolder().value_or(false);
        // Folder names get a trailing space appended.
        rows << ProjectRow{folder ? child->name() + u' ' : child->name(), child->identifier(),
                           folder, indent, child->objectId()};
        if (folder)
            forestSubtree(child, indent + 1, rows);
    }
}

} // namespace

// The top project groups themselves give no row; their children start at indent 0.
QList<ProjectRow> ImportChoices::projectRows(ObjectContext &context)
{
    QList<ProjectRow> rows;
    QList<Group *> tops;
    for (Group *group : allGroups(context))
        if (group->isProject().value_or(false) && !group->myParent())
            tops << group;
    for (Group *top : bySortOrder(tops))
        forestSubtree(top, 0, rows);
    return rows;
}

QList<LocationRow> ImportChoices::locationRows(ObjectContext &context)
{
    QList<LocationRow> rows;
    auto fetched = context.fetch(FetchRequest(Location::EntityName));
    if (!fetched) {
        qCWarning(lcImport).noquote() << fetched.errorMessage();
        return rows;
    }
    for (ManagedObject *object : fetched.value())
        if (auto *location = dynamic_cast<Location *>(object); location && !location->isDeleted())
            rows << LocationRow{location->locationName(), location->objectId()};
    std::stable_sort(rows.begin(), rows.end(), [](const LocationRow &a, const LocationRow &b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return rows;
}

// With an empty identifier every location is offered.
QList<LocationRow> ImportChoices::locationRows(ObjectContext &context,
                                               const QString &projectIdentifier)
{
    QList<LocationRow> rows = locationRows(context);
    if (projectIdentifier.isEmpty())
        return rows;
    QList<LocationRow> used;
    for (const LocationRow &row : std::as_const(rows)) {
        // A row whose object cannot be found by id is left out.
        auto *location = dynamic_cast<Location *>(context.objectWithId(row.objectId));
        if (!location)
            continue;
        const QList<Session *> sessions = location->mySessions();
        if (std::any_of(sessions.cbegin(), sessions.cend(), [&](Session *s) {
                return s->projectID() == projectIdentifier;
            }))
            used << row;
    }
    // A project whose sessions use no location offers them all: never an empty list.
    return used.isEmpty() ? rows : used;
}

QStringList ImportChoices::flagTitles(ObjectContext &context)
{
    QList<Group *> tops;
    // Every parentless group counts here, projects or not.
    for (Group *group : allGroups(context))
        if (!group->myParent())
            tops << group;
    tops = bySortOrder(tops);
    // The sixth top-level group holds the flags.
    if (tops.size() < 6)
        return {};
    // Seven flags are named after the group's first seven children; with fewer, the
    // flags keep their standard names.
    const QList<Group *> flags = bySortOrder(tops.at(5)->children()).mid(0, 7);
    if (flags.size() < 7)
        return {};
    QStringList titles;
    // Deleted children are not filtered out here.
    for (Group *flag : flags)
        titles << flag->name();
    return titles;
}

void ImportSessionModel::setRecords(const QList<SessionImportRecord> &records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
    // Emitted after the reset, since the new records may tick a different count.
    Q_EMIT tickedChanged();
}

void ImportSessionModel::setAllImport(bool on)
{
    QList<int> rows;
    for (int i = 0; i < m_records.size(); ++i)
        rows << i;
    setImport(rows, on);
}

void ImportSessionModel::setImport(const QList<int> &rows, bool on)
{
    for (int row : rows) {
        // Rows out of range are ignored, but tickedChanged still comes once after the loop.
        if (row < 0 || row >= m_records.size())
            continue;
        m_records[row].importMe = on;
        const QModelIndex cell = index(row, Import);
        Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
    }
    Q_EMIT tickedChanged();
}

int ImportSessionModel::tickedCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(),
                             [](const SessionImportRecord &r) { return r.importMe; }));
}

bool ImportSessionModel::canImport(const QString &targetPath, bool noFileCopy) const
{
    return tickedCount() > 0 && (!targetPath.isEmpty() || noFileCopy);
}

QString ImportSessionModel::typeText(int recmode)
{
    // Checked before the range test, so Problem is named even outside 0 to 11.
    if (recmode == RecordingMode::Problem)
        return tr("Problem");
    if (recmode < 0 || recmode > 11)
        return tr("Unknown");
    static const char *const bases[] = {QT_TR_NOOP("Automatic"), QT_TR_NOOP("Timer"),
                                        QT_TR_NOOP("Wind turbine"), QT_TR_NOOP("Box")};
    // Three modes per base name: 7 gives index 2, "Wind turbine", and 7 % 3 picks the suffix.
    QString text = tr(bases[recmode / 3]);
    if (recmode % 3 == RecordingMode::BatteryOffset)
        text += tr(", battery low");
    else if (recmode % 3 == RecordingMode::CardFullOffset)
        text += tr(", card full");
    return text;
}

int ImportSessionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int ImportSessionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportSessionModel::data(const QModelIndex &index, int role) const
{
    // Only the row is checked; columns outside the enum fall to the switch default.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const SessionImportRecord &r = m_records.at(index.row());
    if (index.column() == Import && role == Qt::CheckStateRole)
        return r.importMe ? Qt::Checked : Qt::Unchecked;
    if (index.column() == Type && role == TypeImageRole)
        return SessionTableModel::sessionTypeImage(r.recmode);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Start: return QString(r.startdate + u' ' + r.starttime);
    // An end without a date shows as blank rather than just the time.
    case End: return r.enddate.isEmpty() ? QString() : QString(r.enddate + u' ' + r.endtime);
    case Type: return typeText(r.recmode);
    case Recordings: return int(r.recordings.size());
    case Code: return r.filecode;
    default: return {};
    }
}

bool ImportSessionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Import || role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, a partial check included, clears the tick.
    setImport({index.row()}, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ImportSessionModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the Import column is checkable.
    if (index.column() == Import)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ImportSessionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display get no value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Import: return tr("Import");
    case Start: return tr("Start");
    case End: return tr("End");
    case Type: return tr("Type");
    case Recordings: return tr("Recordings");
    case Code: return tr("Code");
    default: return {};
    }
}

} // namespace tessivar
