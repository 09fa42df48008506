/*
 * Backs the session inspector with reads and edits over a document's selected sessions.
 * selectedRows is the one read path: it fetches the requested key paths for the selected ids from
 * the store, or reads them from the records when any selected session is unsaved. The flag,
 * project, location and field getters reduce those rows to one value or to "mixed". Each edit
 * changes the loaded Session records inside one named undo group of the document's ObjectContext,
 * then emits valuesChanged (getSunTimes does so only when it updated a session). The location list
 * is rebuilt by updateLocations, sorted by showLocations, and backed by a single-shot timer that
 * falls back to all locations when a restricted list comes out empty.
 */
#include "mainwindow/inspector/SessionEditorForm.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "model/EVSunTimes.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace tessivar {

namespace {

// Routes a key path to the session's SessionDetails in setFieldValue; the prefix is stripped
// before the attribute is set.
const QString DetailsPrefix = QStringLiteral("myDetails.");

// Sorts stably by sortBy, treating a missing value as the largest qint64, so groups without one
// come last in their fetched order; e.g. sortBy 2, none, 1 gives 1, 2, none.
QList<Group *> bySortBy(QList<Group *> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const Group *a, const Group *b) {
        return a->sortBy().value_or(std::numeric_limits<qint64>::max())
               < b->sortBy().value_or(std::numeric_limits<qint64>::max());
    });
    return groups;
}

// Walks depth-first: each child is appended, and a folder's own children follow it at indent + 1.
// A deleted or unnamed child is skipped together with everything below it. Folder names get a
// trailing space.
void appendSubtree(const Group *parent, int indent,
                   QList<SessionEditorForm::ProjectEntry> &entries)
{
    for (const Group *child : bySortBy(parent->children())) {
        if (child->isDeleted() || child->name().isEmpty())
            continue;
        const bool folder = child->isFolder().value_or(false);
        entries.append({folder ? child->name() + QLatin1Char(' ') : child->name(),
                        child->identifier(), folder, indent});
        if (folder)
            appendSubtree(child, indent + 1, entries);
    }
}

// Parses a latitude or longitude string: blank or non-numeric text gives no value, while "0" gives
// 0.0, so zero is a usable coordinate.
std::optional<double> coordinate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Maps an editable key path to the translated title used in the undo name. QT_TRANSLATE_NOOP only
// marks the strings for extraction, and tr translates them at lookup; an unknown key returns
// itself as the title.
QString fieldTitle(const QString &keyPath)
{
    static const QHash<QString, const char *> titles{
        {QStringLiteral("filecode"), QT_TRANSLATE_NOOP("SessionEditorForm", "Filecode")},
        {QStringLiteral("editor"), QT_TRANSLATE_NOOP("SessionEditorForm", "Editor")},
        {QStringLiteral("comment"), QT_TRANSLATE_NOOP("SessionEditorForm", "Comment")},
        {QStringLiteral("myDetails.clouds"), QT_TRANSLATE_NOOP("SessionEditorForm", "Clouds")},
        {QStringLiteral("myDetails.rainfall"),
         QT_TRANSLATE_NOOP("SessionEditorForm", "Rainfall")},
        {QStringLiteral("myDetails.tempMin"),
         QT_TRANSLATE_NOOP("SessionEditorForm", "Minimum Temperature")},
        {QStringLiteral("myDetails.tempMax"),
         QT_TRANSLATE_NOOP("SessionEditorForm", "Maximum Temperature")},
        {QStringLiteral("myDetails.windMin"),
         QT_TRANSLATE_NOOP("SessionEditorForm", "Minimum Wind")},
        {QStringLiteral("myDetails.windMax"),
         QT_TRANSLATE_NOOP("SessionEditorForm", "Maximum Wind")},
        {QStringLiteral("myDetails.windUnit"),
         QT_TRANSLATE_NOOP("SessionEditorForm", "Wind Unit")},
    };
    const char *title = titles.value(keyPath);
    return title ? SessionEditorForm::tr(title) : keyPath;
}

} // namespace

SessionEditorForm::SessionEditorForm(EVDocument *document, QObject *parent)
    : QObject(parent), m_document(document)
{
    // Single-shot, so each start schedules one check. When it fires, all locations are shown only
    // if the list is still empty, so a list filled in meanwhile is not overwritten.
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(LocationFallbackDelay);
    connect(&m_fallback, &QTimer::timeout, this, [this] {
        if (m_locations.isEmpty())
            showLocations(allLocations(), true);
    });
}

void SessionEditorForm::clearDelegate()
{
    // Stopping the timer first keeps a pending fallback from running after the document is gone.
    // With m_document null, every selection read returns empty, so the edit methods return before
    // they would dereference it.
    m_fallback.stop();
    m_document = nullptr;
    m_locations.clear();
}

QList<ObjectId> SessionEditorForm::selectedIds() const
{
    return m_document ? m_document->selectedSessions() : QList<ObjectId>();
}

int SessionEditorForm::selectedCount() const
{
    return int(selectedIds().size());
}

QList<Session *> SessionEditorForm::sessions() const
{
    return m_document ? m_document->selection()->selectedSessionRecords() : QList<Session *>();
}

Result<QList<QVariantList>> SessionEditorForm::selectedRows(const QStringList &keys) const
{
    QList<QVariantList> rows;
    const QList<ObjectId> ids = selectedIds();
    if (ids.isEmpty())
        return rows;
    const bool anyTemporary = std::any_of(ids.cbegin(), ids.cend(),
                                          [](const ObjectId &id) { return id.isTemporary(); });
    if (anyTemporary) {
        // A session never saved has no row to read: ask the records themselves.
        for (Session *session : sessions()) {
            QVariantList row;
            for (const QString &key : keys) {
                QVariant value = session->valueForKeyPath(key);
                // A related record is replaced by its ObjectId, so callers can read relationship
                // columns such as myLocation with value<ObjectId>() in either branch.
                if (auto *target = value.value<ManagedObject *>())
                    value = QVariant::fromValue(target->objectId());
                row << value;
            }
            rows << row;
        }
        return rows;
    }
    // Saved sessions are fetched in one query by primary key. The keys are numbers and are written
    // into the SQL text, while `matches` states the same filter as a predicate on objects.
    QStringList primaryKeys;
    QSet<qint64> wanted;
    primaryKeys.reserve(ids.size());
    for (const ObjectId &id : ids) {
        primaryKeys << QString::number(id.primaryKey());
        wanted.insert(id.primaryKey());
    }
    FetchRequest request(Session::EntityName);
    request.whereSql = QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(primaryKeys.join(u','));
    request.matches = [wanted](const ManagedObject &object) {
        return wanted.contains(object.objectId().primaryKey());
    };
    return m_document->managedObjectContext()->fetchValues(request, keys);
}

QStringList SessionEditorForm::selectedPaths() const
{
    QStringList paths;
    const auto rows = selectedRows({QStringLiteral("filelocation")});
    // A failed read is logged and treated as no selection, so callers get an empty list.
    if (!rows) {
        qCWarning(lcApp).noquote() << rows.errorMessage();
        return paths;
    }
    for (const QVariantList &row : *rows)
        paths << row.value(0).toString();
    return paths;
}

QStringList SessionEditorForm::flagTitles() const
{
    // Item 0 is the no-flag entry, so the flag groups start at item 1, matching flagIndex and
    // setFlagged.
    QStringList titles{tr("No flag")};
    for (const Group *group : SessionMenus::flagGroups(m_document))
        titles << group->name();
    return titles;
}

std::optional<int> SessionEditorForm::flagIndex() const
{
    // There is no value without a selection; a failed read, or sessions with different flags,
    // shows item 0.
    if (selectedIds().isEmpty())
        return std::nullopt;
    const auto rows = selectedRows({QStringLiteral("flagged")});
    if (!rows)
        return 0;
    QSet<qint64> flags;
    for (const QVariantList &row : *rows) {
        const QVariant value = row.value(0);
        // A null flag counts as SessionMenus::NoFlag, so sessions with a null flag and sessions
        // whose flag is NoFlag agree.
        flags.insert(value.isNull() ? SessionMenus::NoFlag : value.toLongLong());
    }
    if (flags.size() != 1)
        return 0;
    const qint64 flag = *flags.cbegin();
    // Flag f in [0, NoFlag) maps to item f + 1, e.g. flag 2 is item 3; NoFlag and values out of
    // range map to item 0.
    return flag >= 0 && flag < SessionMenus::NoFlag ? int(flag) + 1 : 0;
}

void SessionEditorForm::setFlagged(int index)
{
    const QList<Session *> selected = sessions();
    // Accepts items 0 to NoFlag. Item 0 stores NoFlag and item i stores flag i - 1, e.g. item 3
    // sets flag 2.
    if (selected.isEmpty() || index < 0 || index > SessionMenus::NoFlag)
        return;
    const qint64 flag = index == 0 ? SessionMenus::NoFlag : index - 1;
    ObjectContext *context = m_document->managedObjectContext();
    context->beginUndoGroup(tr("Set Flag"));
    for (Session *session : selected)
        session->setFlagged(flag);
    context->endUndoGroup();
    Q_EMIT valuesChanged();
}

QList<SessionEditorForm::ProjectEntry> SessionEditorForm::projectEntries(ObjectContext &context)
{
    QList<ProjectEntry> entries;
    // All groups are fetched, and the roots kept are undeleted project groups without a parent.
    // Each root's subtree is appended from indent 0 in sortBy order; the root itself is not
    // listed.
    auto groups = context.fetch(FetchRequest(Group::EntityName));
    if (!groups) {
        qCWarning(lcApp).noquote() << groups.errorMessage();
        return entries;
    }
    QList<Group *> roots;
    for (ManagedObject *object : std::as_const(*groups)) {
        auto *group = dynamic_cast<Group *>(object);
        if (group && !group->isDeleted() && !group->myParent()
            && group->isProject().value_or(false))
            roots << group;
    }
    for (const Group *root : bySortBy(roots))
        appendSubtree(root, 0, entries);
    return entries;
}

void SessionEditorForm::setupDropDowns()
{
    // Without a document the project list is emptied; then the location list is refreshed for the
    // current selection.
    m_projects = m_document ? projectEntries(*m_document->managedObjectContext())
                            : QList<ProjectEntry>();
    updateLocations();
}

int SessionEditorForm::projectIndex() const
{
    // The selection's projectID must be the same string in every row; any difference shows item 0.
    const auto rows = selectedRows({QStringLiteral("projectID")});
    if (!rows || rows->isEmpty())
        return 0;
    const QString first = rows->constFirst().value(0).toString();
    for (const QVariantList &row : *rows)
        if (row.value(0).toString() != first)
            return 0;
    // Returns item i + 1 for the first non-folder entry with that identifier. An empty identifier
    // never matches, so sessions without a project also show item 0.
    for (int i = 0; i < m_projects.size(); ++i)
        if (!m_projects.at(i).isFolder && m_projects.at(i).identifier == first
            && !first.isEmpty())
            return i + 1;
    return 0;
}

Status SessionEditorForm::setProject(int index)
{
    m_canEditFilelocation = false;
    const QList<Session *> selected = sessions();
    // Indexes past the list do nothing. Any index below 1, not only 0, takes the clearing branch.
    if (selected.isEmpty() || index > m_projects.size())
        return Status();
    ObjectContext *context = m_document->managedObjectContext();
    if (index < 1) {
        context->beginUndoGroup(tr("Remove project"));
        for (Session *session : selected)
            session->setProjectID(QString());
        context->endUndoGroup();
        // Clearing saves the document at once and returns the save's Status; the sidebar is
        // redrawn when the document has a window side.
        const Status saved = m_document->save();
        if (m_document->windowSide())
            m_document->windowSide()->redrawSidebar();
        QTimer::singleShot(100, this, &SessionEditorForm::updateLocations);
        Q_EMIT valuesChanged();
        return saved;
    }
    const ProjectEntry &entry = m_projects.at(index - 1);
    // A folder entry carries no project to assign: choosing it changes nothing and reports
    // success.
    if (entry.isFolder)
        return Status();
    context->beginUndoGroup(tr("Set Project"));
    for (Session *session : selected)
        session->setProjectID(entry.identifier);
    context->endUndoGroup();
    // In both branches updateLocations runs 100 ms later through a single-shot timer bound to this
    // form, so it does not run if the form is destroyed first.
    QTimer::singleShot(100, this, &SessionEditorForm::updateLocations);
    Q_EMIT valuesChanged();
    return Status();
}

QList<Location *> SessionEditorForm::allLocations() const
{
    QList<Location *> locations;
    if (!m_document)
        return locations;
    // Lists every Location in the store except deleted ones; a failed fetch is logged and gives an
    // empty list.
    auto fetched = m_document->managedObjectContext()->fetch(FetchRequest(Location::EntityName));
    if (!fetched) {
        qCWarning(lcApp).noquote() << fetched.errorMessage();
        return locations;
    }
    for (ManagedObject *object : std::as_const(*fetched))
        if (auto *location = dynamic_cast<Location *>(object); location && !location->isDeleted())
            locations << location;
    return locations;
}

void SessionEditorForm::showLocations(QList<Location *> locations, bool all)
{
    // Sorts stably by each descriptor in turn: the first key whose string values differ decides, a
    // descending key inverts it, and locations equal on all keys keep their input order. With no
    // descriptors, the locations' own compare decides. E.g. keys name then city: "Alp"/"X" comes
    // before "Bay"/"A".
    const QList<SortDescriptor> order = m_locationOrder;
    std::stable_sort(locations.begin(), locations.end(),
                     [&order](const Location *a, const Location *b) {
                         for (const SortDescriptor &key : order) {
                             QString left = a->value(key.keyPath).toString();
                             QString right = b->value(key.keyPath).toString();
                             const int compared = QString::compare(
                                 left, right,
                                 key.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
                             if (compared != 0)
                                 return key.ascending ? compared < 0 : compared > 0;
                         }
                         return order.isEmpty() && a->compare(*b) < 0;
                     });
    // Stores the list and whether it is the unrestricted one, then signals listeners.
    m_locations = locations;
    m_allLocations = all;
    Q_EMIT locationsChanged();
}

void SessionEditorForm::showAllLocations()
{
    m_fallback.stop();
    showLocations(allLocations(), true);
}

void SessionEditorForm::updateLocations()
{
    m_fallback.stop();
    if (!m_document)
        return;
    const auto rows = selectedRows({QStringLiteral("project"), QStringLiteral("projectID"),
                                    QStringLiteral("myLocation")});
    QSet<QString> projects;
    QSet<QString> projectIds;
    QSet<ObjectId> own;
    // Collects the distinct project values, the non-empty project ids and the sessions' own
    // location ids across the selection.
    if (rows) {
        for (const QVariantList &row : *rows) {
            projects.insert(row.value(0).toString());
            if (!row.value(1).toString().isEmpty())
                projectIds.insert(row.value(1).toString());
            const ObjectId location = row.value(2).value<ObjectId>();
            if (location.isValid())
                own.insert(location);
        }
    }
    // The list is unrestricted when the read fails, the setting is off, or the selection does not
    // have exactly one project value; an empty selection has zero values and so also shows all.
    if (!rows || projects.size() != 1 || !m_restrictLocations) {
        showLocations(allLocations(), true);
        return;
    }
    ObjectContext *context = m_document->managedObjectContext();
    // Adds the locations of every session that shares one of the selected project ids; the ids are
    // bound as ? parameters rather than written into the SQL. A failed fetch is only logged, which
    // leaves just the sessions' own locations.
    if (!projectIds.isEmpty()) {
        FetchRequest request(Session::EntityName);
        QStringList marks;
        for (const QString &id : std::as_const(projectIds)) {
            marks << QStringLiteral("?");
            request.bindings << id;
        }
        request.whereSql = QStringLiteral("t0.\"projectID\" IN (%1)").arg(marks.join(u','));
        request.matches = [projectIds](const ManagedObject &object) {
            return projectIds.contains(object.value(QStringLiteral("projectID")).toString());
        };
        const auto found = context->fetchValues(request, {QStringLiteral("myLocation")}, true);
        if (found) {
            for (const QVariantList &row : *found)
                if (const ObjectId id = row.value(0).value<ObjectId>(); id.isValid())
                    own.insert(id);
        } else {
            qCWarning(lcApp).noquote() << found.errorMessage();
        }
    }
    QList<Location *> restricted;
    // Resolves the collected ids through the context and drops deleted or non-Location objects;
    // the set has no defined order, and showLocations then imposes one.
    for (const ObjectId &id : std::as_const(own))
        if (auto *location = dynamic_cast<Location *>(context->objectWithId(id));
            location && !location->isDeleted())
            restricted << location;
    showLocations(restricted, false);
    // The toolkit has arranged the list by then; an empty one would leave nothing to pick.
    if (restricted.isEmpty())
        m_fallback.start();
}

SessionEditorForm::FieldValue SessionEditorForm::locationValue() const
{
    // Compares the myLocation column as ObjectId: any differing row makes the value mixed, and an
    // empty or failed read gives the default (null, not mixed).
    const auto rows = selectedRows({QStringLiteral("myLocation")});
    if (!rows || rows->isEmpty())
        return {};
    const QVariant first = rows->constFirst().value(0);
    for (const QVariantList &row : *rows)
        if (row.value(0).value<ObjectId>() != first.value<ObjectId>())
            return {QVariant(), true};
    return {first, false};
}

Location *SessionEditorForm::commonLocation() const
{
    const FieldValue value = locationValue();
    // Null when the location is mixed, when no location is set, or when there is no document.
    if (value.mixed || !m_document)
        return nullptr;
    const ObjectId id = value.value.value<ObjectId>();
    return id.isValid()
               ? dynamic_cast<Location *>(m_document->managedObjectContext()->objectWithId(id))
               : nullptr;
}

void SessionEditorForm::setLocation(Location *location)
{
    const QList<Session *> selected = sessions();
    if (selected.isEmpty())
        return;
    ObjectContext *context = m_document->managedObjectContext();
    context->beginUndoGroup(tr("Set Location"));
    for (Session *session : selected)
        session->setMyLocation(location);
    context->endUndoGroup();
    Q_EMIT valuesChanged();
}

SessionEditorForm::SunTimesOutcome SessionEditorForm::getSunTimes(const EVSunTimes &calculator)
{
    SunTimesOutcome outcome;
    const QList<Session *> selected = sessions();
    if (selected.isEmpty())
        return outcome;
    ObjectContext *context = m_document->managedObjectContext();
    // An alias, so the loop counts straight into the returned outcome.
    int &updated = outcome.updated;
    // The undo group is opened even if no session ends up changed. Sessions without details are
    // skipped without being reported.
    context->beginUndoGroup(tr("Get Sun Times"));
    for (Session *session : selected) {
        const Location *location = session->myLocation();
        SessionDetails *details = session->myDetails();
        if (!details)
            continue;
        // Sessions are named by file code in the alert, with a placeholder when the code is empty.
        const QString name = session->filecode().isEmpty() ? tr("(no file code)")
                                                           : session->filecode();
        // A missing location is checked before coordinates, so a session lands in at most one of
        // the two lists.
        if (!location) {
            outcome.withoutLocation << name;
            continue;
        }
        const auto latitude = coordinate(location->latitude());
        const auto longitude = coordinate(location->longitude());
        if (!latitude || !longitude) {
            outcome.withoutCoordinates << name;
            continue;
        }
        // The calculator takes longitude before latitude. A refused computation is logged, and
        // that session keeps its times and is not counted.
        const auto times = calculator.getSunTimesForLocation(
            session->sampledate(), float(*longitude), float(*latitude));
        if (!times) {
            qCWarning(lcApp).noquote() << session->filecode() << times.errorMessage();
            continue;
        }
        details->setSunset(times->sunset);
        details->setSunrise(times->sunrise);
        ++updated;
    }
    context->endUndoGroup();
    // valuesChanged is emitted only when at least one session got new times.
    if (updated > 0)
        Q_EMIT valuesChanged();
    return outcome;
}

std::optional<Alert> SessionEditorForm::SunTimesOutcome::alert() const
{
    if (withoutLocation.isEmpty() && withoutCoordinates.isEmpty())
        return std::nullopt;
    const auto quoted = [](const QStringList &names) {
        QStringList out;
        for (const QString &name : names)
            out << QLatin1Char('"') + name + QLatin1Char('"');
        return out.join(QStringLiteral(", "));
    };
    QStringList lines;
    // Each list gets a singular or plural sentence: one session "A" gives "The session "A" has no
    // location.", and two give "The sessions "A", "B" have no location."
    if (withoutLocation.size() == 1)
        lines << tr("The session %1 has no location.").arg(quoted(withoutLocation));
    else if (!withoutLocation.isEmpty())
        lines << tr("The sessions %1 have no location.").arg(quoted(withoutLocation));
    if (withoutCoordinates.size() == 1)
        lines << tr("The location of the session %1 has no latitude and longitude.")
                     .arg(quoted(withoutCoordinates));
    else if (!withoutCoordinates.isEmpty())
        lines << tr("The locations of the sessions %1 have no latitude and longitude.")
                     .arg(quoted(withoutCoordinates));
    Alert alert;
    // The title names the missing location if any session lacks one, otherwise the missing
    // coordinates.
    alert.title = withoutLocation.isEmpty() ? tr("No coordinates") : tr("No location");
    alert.text = lines.join(QLatin1Char(' '))
                 + tr(" Sunset and sunrise need the latitude and longitude of the session's "
                      "location; choose a location with coordinates first.");
    alert.buttons = {tr("Ok")};
    return alert;
}

QStringList SessionEditorForm::editableKeys()
{
    // Only these key paths pass setFieldValue's check, and fieldTitle has a title for each.
    return {QStringLiteral("filecode"),          QStringLiteral("editor"),
            QStringLiteral("comment"),           QStringLiteral("myDetails.clouds"),
            QStringLiteral("myDetails.rainfall"), QStringLiteral("myDetails.tempMin"),
            QStringLiteral("myDetails.tempMax"), QStringLiteral("myDetails.windMin"),
            QStringLiteral("myDetails.windMax"), QStringLiteral("myDetails.windUnit")};
}

QStringList SessionEditorForm::readOnlyKeys()
{
    // These are shown but can never be written through setFieldValue, since they are absent from
    // editableKeys.
    return {QStringLiteral("sampledate"),         QStringLiteral("starttime"),
            QStringLiteral("stoptime"),           QStringLiteral("myDetails.sunset"),
            QStringLiteral("myDetails.sunrise"),  QStringLiteral("myDetails.moon"),
            QStringLiteral("myDetails.thresholdUI"), QStringLiteral("myDetails.samplerate")};
}

SessionEditorForm::FieldValue SessionEditorForm::fieldValue(const QString &keyPath) const
{
    const auto rows = selectedRows({keyPath});
    if (!rows || rows->isEmpty())
        return {};
    const QVariant first = rows->constFirst().value(0);
    // QVariant equality decides: one differing row makes the field mixed with a null value.
    for (const QVariantList &row : *rows)
        if (row.value(0) != first)
            return {QVariant(), true};
    return {first, false};
}

QHash<QString, SessionEditorForm::FieldValue>
SessionEditorForm::fieldValues(const QStringList &keyPaths) const
{
    QHash<QString, FieldValue> values;
    const auto rows = selectedRows(keyPaths);
    if (!rows) {
        qCWarning(lcApp).noquote() << rows.errorMessage();
        return values;
    }
    // One fetch serves all keys, and each column is reduced as in fieldValue. An empty selection
    // gives every key a null, non-mixed value; a failed read returns an empty hash.
    for (int column = 0; column < keyPaths.size(); ++column) {
        FieldValue value;
        if (!rows->isEmpty()) {
            value.value = rows->constFirst().value(column);
            for (const QVariantList &row : *rows) {
                if (row.value(column) != value.value) {
                    value = {QVariant(), true};
                    break;
                }
            }
        }
        values.insert(keyPaths.at(column), value);
    }
    return values;
}

Status SessionEditorForm::setFieldValue(const QString &keyPath, const QVariant &value)
{
    // Rejects any key outside editableKeys before touching the selection.
    if (!editableKeys().contains(keyPath))
        return Error(tr("The field “%1” cannot be edited.").arg(keyPath));
    const QList<Session *> selected = sessions();
    if (selected.isEmpty())
        return Status();
    ObjectContext *context = m_document->managedObjectContext();
    // Names the undo step after the field's title, e.g. "Set Clouds" for "myDetails.clouds".
    context->beginUndoGroup(tr("Set %1").arg(fieldTitle(keyPath)));
    for (Session *session : selected) {
        // A details key is set on SessionDetails with the prefix removed, e.g. "myDetails.clouds"
        // sets "clouds"; sessions without details are skipped.
        if (keyPath.startsWith(DetailsPrefix)) {
            if (SessionDetails *details = session->myDetails())
                details->setAttributeValue(keyPath.mid(DetailsPrefix.size()), value);
        } else {
            session->setAttributeValue(keyPath, value);
        }
    }
    context->endUndoGroup();
    Q_EMIT valuesChanged();
    return Status();
}

} // namespace tessivar
