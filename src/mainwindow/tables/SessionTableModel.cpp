/*
 * Lists the sessions of a session set for the session table. A set, or a bare predicate, becomes a
 * fetch request through applyPredicate. If a list filter is installed, it may narrow that request,
 * usually via andRequest, or veto it before the request is handed to the base model. data()
 * answers the display, value, tooltip and image roles from the Session at each row. The sort
 * helpers map columns and sort-popup keys to sort descriptors.
 */
#include "mainwindow/tables/SessionTableModel.h"

#include "base/Log.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

namespace tessivar {

namespace {

// An unset optional becomes an invalid QVariant, so the cell shows nothing rather than 0.
QVariant optionalValue(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

SessionTableModel::SessionTableModel(ObjectContext *context, QObject *parent)
    : RecordTableModel(context, Session::EntityName, parent)
{
    // The initial order is by sample date, ascending, matching the Date column's own descriptors.
    setSortDescriptors(sortDescriptorsForKey(QStringLiteral("sampledate"), true));
}

void SessionTableModel::setSessionSet(const SessionSet &set)
{
    m_set = set;
    // An empty set clears the predicate, and applyPredicate then sets no request, so nothing is
    // listed.
    if (set.isEmpty())
        setPredicate(std::nullopt);
    else
        setPredicate(set.predicate, set.now);
}

void SessionTableModel::setPredicate(const std::optional<Predicate> &predicate,
                                     const QDateTime &now)
{
    m_predicate = predicate;
    m_now = now;
    // The predicate and "now" are stored before applyPredicate, which reads them, so a later
    // setListFilter reapplies the same set.
    applyPredicate();
}

void SessionTableModel::setListFilter(ListFilter filter)
{
    m_listFilter = std::move(filter);
    applyPredicate();
}

void SessionTableModel::applyPredicate()
{
    // No predicate, no context, or a predicate of kind False all list nothing without building
    // SQL.
    if (!m_predicate || !context() || m_predicate->kind() == Predicate::Kind::False) {
        setRequest(std::nullopt);
        return;
    }
    const Schema &schema = context()->store()->schema();
    auto request = fetchRequest(Session::EntityName, *m_predicate, schema, m_now);
    if (request && m_listFilter) {
        // The filter receives the request already carrying the table's current sort, so any
        // sessions it reads come in the displayed order.
        request->sortDescriptors = sortDescriptors();
        // A filter returning false empties the table even though the set's request itself was
        // valid.
        if (!m_listFilter(*context(), *request)) {
            setRequest(std::nullopt);
            return;
        }
    }
    // A failed build is logged and lists nothing, the same outcome as a fetch failure.
    if (!request) {
        // An unusable filter shows no sessions, as a failed fetch does.
        qCWarning(lcApp).noquote() << request.errorMessage();
        setRequest(std::nullopt);
        return;
    }
    setRequest(std::move(request.value()));
}

// For example, a request with whereSql "a = ?" and an extra with "b = ?" become "(a = ?) AND (b =
// ?)". The extra's bindings are appended after the request's own, matching the placeholder order.
// An extra with no SQL leaves the condition and bindings untouched.
void SessionTableModel::andRequest(FetchRequest &request, const FetchRequest &extra)
{
    if (!extra.whereSql.isEmpty()) {
        request.whereSql = request.whereSql.isEmpty()
                               ? extra.whereSql
                               : QStringLiteral("(%1) AND (%2)").arg(request.whereSql,
                                                                    extra.whereSql);
        request.bindings += extra.bindings;
    }
    // Without a test of its own a request takes unsaved records only when it has no SQL
    // condition; the combined test keeps that meaning for each side.
    const auto side = [](const FetchRequest &r) -> std::function<bool(const ManagedObject &)> {
        if (r.matches)
            return r.matches;
        if (r.whereSql.isEmpty())
            return [](const ManagedObject &) { return true; };
        return [](const ManagedObject &) { return false; };
    };
    // Both sides are resolved into standalone tests before request.matches is overwritten, because
    // side(request) must read the old test. A request with no SQL and no test matches every
    // object; one with SQL but no test matches none in memory.
    request.matches = [first = side(request), second = side(extra)](const ManagedObject &o) {
        return first(o) && second(o);
    };
    request.relationshipPaths += extra.relationshipPaths;
    // Relationship paths are merged and duplicates removed, so a path both sides need is listed
    // once.
    request.relationshipPaths.removeDuplicates();
}

Session *SessionTableModel::sessionAt(int row) const
{
    // Returns null when the row's object is missing or is not a Session; data() then answers with
    // an empty variant.
    return dynamic_cast<Session *>(objectAt(row));
}

int SessionTableModel::columnCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has columns.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SessionTableModel::data(const QModelIndex &index, int role) const
{
    if (!isListIndex(index))
        return {};
    // The id is answered without loading the Session, so it works for rows whose object has not
    // been fetched.
    if (role == ObjectIdRole)
        return QVariant::fromValue(idAt(index.row()));
    // Unhandled built-in roles, such as decoration or alignment, return before sessionAt, so they
    // never force a row's object to load.
    if (role != Qt::DisplayRole && role != ValueRole && role != Qt::ToolTipRole
        && role < FirstSubclassRole)
        return {};
    const Session *session = sessionAt(index.row());
    if (!session)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(*session, index.column());
    case Qt::ToolTipRole:
        return session->identifierLabel();
    case ValueRole:
        return storedValue(*session, index.column());
    case FlagImageRole:
        return session->flaggedImage();
    case SessionTypeImageRole:
        return sessionTypeImage(session->sessionType());
    case FileLocationInvalidRole:
        return session->fileLocationInvalid();
    case IdentifierLabelRole:
        return session->identifierLabel();
    default:
        return {};
    }
}

QVariant SessionTableModel::displayValue(const Session &session, int column) const
{
    const ModelEnvironment &env = session.environment();
    switch (column) {
    case DateColumn: {
        const QDateTime date = session.sampledate();
        // The stored date-time is converted to the environment's time zone before taking the date.
        // A late-evening date-time kept in a different zone can therefore show the next or
        // previous day.
        return date.isValid()
            ? env.locale.toString(date.toTimeZone(env.timeZone).date(), QLocale::ShortFormat)
            : QString();
    }
    case FilecodeColumn:
        return session.filecode();
    case ProjectColumn:
        return session.project();
    case LocationColumn: {
        const Location *location = session.myLocation();
        return location ? location->displayName() : QString();
    }
    // Flag, type and count are shown as raw numbers; the image roles give their pictures.
    case FlagColumn:
        return optionalValue(session.flagged());
    case SessionTypeColumn:
        return optionalValue(session.sessionType());
    case RecordingsCountColumn:
        return optionalValue(session.recordingsCount());
    default:
        return {};
    }
}

// The value role keeps the date as a QDateTime rather than locale text, so comparisons use the
// real time. A missing location gives a null variant instead of an empty string.
QVariant SessionTableModel::storedValue(const Session &session, int column) const
{
    switch (column) {
    case DateColumn:
        return session.sampledate();
    case LocationColumn: {
        const Location *location = session.myLocation();
        return location ? QVariant(location->displayName()) : QVariant();
    }
    default:
        return displayValue(session, column);
    }
}

QVariant SessionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class; unknown columns get an empty
    // header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DateColumn: return tr("Date");
    case FilecodeColumn: return tr("Filecode");
    case ProjectColumn: return tr("Project");
    case LocationColumn: return tr("Location");
    case FlagColumn: return tr("Flag");
    case SessionTypeColumn: return tr("Type");
    case RecordingsCountColumn: return tr("Recordings");
    default: return {};
    }
}

QList<SortDescriptor> SessionTableModel::sortDescriptorsForKey(const QString &key, bool ascending)
{
    // Location name alone does not order sessions with the same name, so city follows as the
    // second key, in the same direction.
    if (key == QLatin1String("myLocation.locationName"))
        return {SortDescriptor{key, ascending},
                SortDescriptor{QStringLiteral("myLocation.city"), ascending}};
    return {SortDescriptor{key, ascending}};
}

// Every column sorts ascending on its first click; the Location column gets the two-key sort from
// sortDescriptorsForKey.
QList<SortDescriptor> SessionTableModel::sortDescriptorsForColumn(int column) const
{
    switch (column) {
    case DateColumn: return sortDescriptorsForKey(QStringLiteral("sampledate"), true);
    case FilecodeColumn: return sortDescriptorsForKey(QStringLiteral("filecode"), true);
    case ProjectColumn: return sortDescriptorsForKey(QStringLiteral("project"), true);
    case LocationColumn:
        return sortDescriptorsForKey(QStringLiteral("myLocation.locationName"), true);
    case FlagColumn: return sortDescriptorsForKey(QStringLiteral("flagged"), true);
    case SessionTypeColumn: return sortDescriptorsForKey(QStringLiteral("sessionType"), true);
    case RecordingsCountColumn:
        return sortDescriptorsForKey(QStringLiteral("recordingsCount"), true);
    default: return {};
    }
}

// For types 0 to 11, the family is type / 3 and the power suffix is type % 3. For example, 4 gives
// families[1] + powers[1] = "AutoTimerSessionBattery", and 9 gives "BoxSession" with no suffix.
QString SessionTableModel::sessionTypeImage(std::optional<qint64> sessionType)
{
    if (!sessionType)
        return {};
    static const char *const families[] = {"AutoSession", "AutoTimerSession", "ROZSession",
                                           "BoxSession"};
    static const char *const powers[] = {"", "Battery", "Card"};
    const qint64 type = *sessionType;
    // 99 is checked before the range test, which would otherwise return empty for it.
    if (type == 99)
        return QStringLiteral("SessionProblem");
    if (type < 0 || type > 11)
        return {};
    return QLatin1String(families[type / 3]) + QLatin1String(powers[type % 3]);
}

} // namespace tessivar
