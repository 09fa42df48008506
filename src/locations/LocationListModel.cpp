/*
 * Presents the context's Location records as a table of eleven stored attribute columns plus a
 * computed session count, and turns every edit into an undo group on that context. reload()
 * rebuilds both the row list and the per-site session tally from scratch under a model reset.
 * contextChanged() calls it whenever a change set touches locations or sessions, so the rows
 * follow undo, redo and merges. data() sends the display, edit and sort roles through valueAt(),
 * which reads the attribute named by attributeOf(). setData() normalises input per column, skips
 * unchanged values and writes inside asUndoStep(); m_lastError keeps why an edit or deletion
 * failed.
 */
#include "locations/LocationListModel.h"

#include "base/Log.h"
#include "locations/DegreeFloatConverter.h"
#include "locations/MapScript.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ChangeSet.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCollator>
#include <QCoreApplication>

#include <cmath>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    // All strings here share the translation context "LocationListModel".
    return QCoreApplication::translate("LocationListModel", text);
}

bool isCoordinate(int column)
{
    // Latitude and longitude are stored as text but shown, sorted and edited as numbers; this
    // picks out the two columns that need that handling.
    return column == LocationListModel::Latitude || column == LocationListModel::Longitude;
}

// Runs `change` as one named undo step of the context.
template <typename F>
void asUndoStep(ObjectContext &context, const QString &name, F change)
{
    // The group opens before and closes after `change`, which runs exactly once, so every write it
    // makes undoes as a single step.
    context.beginUndoGroup(name);
    change();
    context.endUndoGroup();
}

} // namespace

LocationListModel::LocationListModel(ObjectContext *context, QObject *parent)
    : QAbstractTableModel(parent), m_context(context)
{
    // Without a context the model stays empty, and setData, addLocation, deleteLocations and
    // setLonLat write nothing.
    if (m_context)
        connect(m_context, &ObjectContext::objectsDidChange, this,
                &LocationListModel::contextChanged);
    reload();
}

QString LocationListModel::attributeOf(int column)
{
    // Indexed directly by Column, so the order must match the enum from LocationName to Comment;
    // SessionCount and anything past it have no stored attribute and get an empty name from the
    // bound check.
    static const char *const names[] = {"locationName", "city",         "region",
                                        "geoRange",     "country",      "latitude",
                                        "longitude",    "habitat",      "habitatClass",
                                        "structure",    "comment"};
    if (column < 0 || column >= SessionCount)
        return QString();
    return QString::fromLatin1(names[column]);
}

void LocationListModel::reload()
{
    // A full reset rather than per-row signals, because both lists are rebuilt from the fetch and
    // every row may have moved.
    beginResetModel();
    m_locations.clear();
    m_sessionCounts.clear();
    if (m_context) {
        auto fetched = m_context->fetch(FetchRequest(Location::EntityName));
        if (fetched.ok()) {
            // Objects that are not Location records or are marked deleted are skipped, so each row
            // holds a live location.
            for (ManagedObject *object : fetched.value())
                if (auto *location = dynamic_cast<Location *>(object);
                    location && !location->isDeleted())
                    m_locations.append(location);
        } else {
            // A failed fetch leaves the table empty but still counts sessions; the message stays
            // readable through lastError().
            m_lastError = fetched.errorMessage();
            qCWarning(lcStore) << "Locations:" << m_lastError;
        }
        // One query for every session's site, counted here.
        FetchRequest sessions(Session::EntityName);
        sessions.unordered = true;
        // Only each session's myLocation reference is fetched, and the tally is keyed by that
        // object id; sessions without a site give an invalid id and count nowhere. Example: three
        // sessions at site A and one without a site give {A: 3}.
        auto sites = m_context->fetchValues(sessions, {QStringLiteral("myLocation")});
        if (sites.ok()) {
            for (const QVariantList &row : sites.value()) {
                const ObjectId id = row.value(0).value<ObjectId>();
                if (id.isValid())
                    ++m_sessionCounts[id];
            }
        }
    }
    endResetModel();
}

void LocationListModel::contextChanged(const ChangeSet &changes)
{
    // Changes to other entities leave the table alone; any change to locations or sessions reloads
    // everything, so row numbers can shift after an edit.
    if (changes.touches(Location::EntityName) || changes.touches(Session::EntityName))
        reload();
}

int LocationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: indexes with a parent have no rows.
    return parent.isValid() ? 0 : int(m_locations.size());
}

int LocationListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Location *LocationListModel::locationAt(int row) const
{
    // An out-of-range row gives nullptr, which data(), setData() and the bulk edits check for.
    return row >= 0 && row < m_locations.size() ? m_locations.at(row) : nullptr;
}

int LocationListModel::rowOf(const ObjectId &id) const
{
    // A linear search by object id; -1 when no row holds that location.
    for (int row = 0; row < m_locations.size(); ++row)
        if (m_locations.at(row)->objectId() == id)
            return row;
    return -1;
}

QVariant LocationListModel::valueAt(const Location &location, int column, int role) const
{
    // Locations without sessions are absent from the tally and read 0.
    if (column == SessionCount)
        return m_sessionCounts.value(location.objectId(), 0);
    const QVariant stored = location.value(attributeOf(column));
    if (isCoordinate(column)) {
        if (role == SortRole) {
            bool ok = false;
            const double v = stored.toString().toDouble(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        // Display goes through the converter, while the edit role gets the stored text as it is
        // (empty when null), so the editor starts from exactly what is stored.
        if (role == Qt::DisplayRole)
            return DegreeFloatConverter::decimalDisplay(stored);
        return stored.isNull() ? QString() : stored.toString();
    }
    // Other columns give the stored value unchanged for display, edit and sort.
    return stored;
}

QVariant LocationListModel::data(const QModelIndex &index, int role) const
{
    const Location *location = index.isValid() ? locationAt(index.row()) : nullptr;
    // Invalid indexes, rows past the list and columns past the last give an empty variant.
    if (!location || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case SortRole:
        return valueAt(*location, index.column(), role);
    case ObjectIdRole:
        return QVariant::fromValue(location->objectId());
    case Qt::TextAlignmentRole:
        // The numeric columns are right-aligned.
        return isCoordinate(index.column()) || index.column() == SessionCount
            ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
            : QVariant();
    default:
        return {};
    }
}

QVariant LocationListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles; setData() also uses them to name its undo steps.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case LocationName: return tr("Name");
    case City: return tr("Town");
    case Region: return tr("County");
    case GeoRange: return tr("Natural Region");
    case Country: return tr("Country");
    case Latitude: return tr("Latitude");
    case Longitude: return tr("Longitude");
    case Habitat: return tr("Habitat");
    case HabitatClass: return tr("Habitat Class");
    case Structure: return tr("Structure");
    case Comment: return tr("Comment");
    case SessionCount: return tr("Sessions");
    default: return {};
    }
}

Qt::ItemFlags LocationListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every column but the computed session count is editable; setData() refuses that column as
    // well.
    if (index.isValid() && index.column() != SessionCount)
        f |= Qt::ItemIsEditable;
    return f;
}

bool LocationListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Cleared first, so after a false return lastError() is empty unless coordinate text was
    // rejected.
    m_lastError.clear();
    Location *location = index.isValid() ? locationAt(index.row()) : nullptr;
    if (!location || role != Qt::EditRole || !m_context || index.column() == SessionCount)
        return false;
    const QString key = attributeOf(index.column());
    QVariant stored = value;
    if (isCoordinate(index.column())) {
        const auto axis = index.column() == Latitude ? DegreeFloatConverter::Axis::Latitude
                                                     : DegreeFloatConverter::Axis::Longitude;
        // Coordinates take three inputs: a double is stored as storage text; blank text stores a
        // null QString, clearing the coordinate; any other text must pass the strict parse for
        // this column's axis, or its error is kept and nothing is written.
        if (value.typeId() == QMetaType::Double) {
            stored = DegreeFloatConverter::storageText(value.toDouble());
        } else if (value.toString().trimmed().isEmpty()) {
            stored = QVariant(QMetaType(QMetaType::QString));
        } else {
            auto parsed = DegreeFloatConverter::parse(value.toString(), axis);
            if (!parsed.ok()) {
                m_lastError = parsed.errorMessage();
                return false;
            }
            stored = DegreeFloatConverter::storageText(parsed.value());
        }
        // Stored text may differ only in trailing zeros: compare the numbers.
        const QVariant old = location->value(key);
        // Example: stored "12.50" and new "12.5" both read as 12.5, so no undo step is made; null
        // on only one side always counts as a change.
        if (old.isNull() == stored.isNull()
            && (old.isNull()
                || old.toString().toDouble() == stored.toString().toDouble()))
            return false;
    } else if (index.column() == HabitatClass) {
        // Habitat class holds an integer; text that is not one stores a null variant, which clears
        // the field.
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        stored = ok ? QVariant(n) : QVariant();
        if (location->value(key) == stored)
            return false;
    } else {
        // Other columns compare as text, so a null stored value and an empty edit count as equal
        // and write nothing.
        const QString text = value.toString();
        if (location->value(key).toString() == text)
            return false;
        stored = text;
    }
    // The step is named after the column title, for example "Set Town".
    asUndoStep(*m_context, tr("Set %1").arg(headerData(index.column(), Qt::Horizontal).toString()),
               [&] { location->setValue(key, stored); });
    // Every column of the edited row is reported changed, not only the edited cell.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

int LocationListModel::addLocation()
{
    if (!m_context)
        return -1;
    Location *location = nullptr;
    // The insert runs inside its own undo group; the new location is appended at the end of the
    // current list and its row returned, or -1 when there is no context or the insert fails.
    asUndoStep(*m_context, tr("Add Location"),
               [&] { location = Location::insert(*m_context); });
    if (!location)
        return -1;
    const int row = int(m_locations.size());
    beginInsertRows({}, row, row);
    m_locations.append(location);
    endInsertRows();
    return row;
}

void LocationListModel::deleteLocations(const QList<int> &rows)
{
    if (!m_context)
        return;
    // Rows are turned into locations before anything is deleted, dropping invalid and repeated
    // rows. Example: rows {2, 2, 99} in a five-row table give one location and the step name
    // "Delete Location".
    QList<Location *> doomed;
    for (int row : rows)
        if (Location *location = locationAt(row); location && !doomed.contains(location))
            doomed.append(location);
    if (doomed.isEmpty())
        return;
    asUndoStep(*m_context, doomed.size() == 1 ? tr("Delete Location") : tr("Delete Locations"),
               [&] {
                   for (Location *location : doomed) {
                       // A failed delete does not stop the loop; only the last failure's message
                       // is kept in lastError().
                       const Status s = m_context->deleteObject(location);
                       if (!s.ok())
                           m_lastError = s.errorMessage();
                   }
               });
    beginResetModel();
    // Only rows whose location now reports deleted are removed, so a location whose delete failed
    // stays listed.
    m_locations.removeIf([](const Location *l) { return l->isDeleted(); });
    endResetModel();
}

bool LocationListModel::setLonLat(const QList<int> &rows, const QString &lonLat)
{
    // parseLonLat() refuses text that is not "lon;lat" within ±180 and ±90, and then nothing is
    // written.
    const auto point = MapScript::parseLonLat(lonLat);
    if (!point || !m_context)
        return false;
    QList<Location *> targets;
    for (int row : rows)
        if (Location *location = locationAt(row))
            targets.append(location);
    if (targets.isEmpty())
        return false;
    asUndoStep(*m_context, tr("Set Coordinates"), [&] {
        for (Location *location : targets) {
            // Every target gets the same point, stored as decimal text.
            location->setLongitude(DegreeFloatConverter::storageText(point->longitude));
            location->setLatitude(DegreeFloatConverter::storageText(point->latitude));
        }
    });
    // The rectangle from the first row's Latitude to the last row's Longitude covers both
    // coordinate columns of every row, not only the targets.
    emit dataChanged(index(0, Latitude), index(rowCount() - 1, Longitude));
    return true;
}

QString LocationListModel::searchText(const Location &location)
{
    // Example: city "Bonn" with country "Germany" gives "Bonn, Germany"; without a city the result
    // is empty even when a country is set.
    const QString town = location.city();
    if (town.isEmpty())
        return QString();
    const QString country = location.country();
    return country.isEmpty() ? town : town + QStringLiteral(", ") + country;
}

QStringList LocationListModel::countryNames(const QVariantMap &codesByDisplayName)
{
    QStringList names = codesByDisplayName.keys();
    // A default-constructed QCollator follows the default locale's collation rules rather than
    // code-point order.
    QCollator collator;
    std::sort(names.begin(), names.end(),
              [&collator](const QString &a, const QString &b) { return collator(a, b); });
    return names;
}

} // namespace tessivar
