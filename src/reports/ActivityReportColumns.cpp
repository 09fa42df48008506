/*
 * Plans the report's columns from its sessions. With session grouping, each session becomes a
 * column in list order. Otherwise valueOf gives each session a grouping key; sessions with equal
 * keys are collected into ValueGroups in first-seen order, and the groups are stably sorted by
 * before. columnOf and the description helpers then turn each group into a ReportColumnPlan.
 * makeUnique runs last on both paths, so identifiers never repeat. Plans hold indices into the
 * given session list, not session pointers.
 */
#include "reports/ActivityReportColumns.h"

#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/Session.h"
#include "reports/ActivityReportDates.h"

#include <QCoreApplication>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace tessivar::ActivityReportColumns {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ActivityReport", text);
}

// The flag number whose column is headed with unmarkedLabel instead of a flag group name.
constexpr qint64 UnmarkedFlag = 7;

// The sessions that share one value of the grouping attribute.
struct ValueGroup {
    // True when the session lacks the grouping value; all such sessions share the key "null" and
    // sort last.
    bool missing = false;
    QString text;                   // file code or project
    QDateTime night;                // sample date
    Location *location = nullptr;
    qint64 number = 0;              // flag, or the location's primary key
    QList<int> sessions;
};

QString nonEmpty(const QString &text)
{
    // Turns an empty text into a null QString, so an empty and an absent value are both caught by
    // isNull below.
    return text.isEmpty() ? QString() : text;
}

// The grouping value of a session: its key for collecting, and the group it starts.
std::pair<QString, ValueGroup> valueOf(const Session &session, ReportGrouping grouping)
{
    ValueGroup group;
    QString key;
    // Each present value's key starts with a letter and a colon, so a real text "null" (key
    // "t:null") never meets the missing key "null".
    switch (grouping) {
    case ReportGrouping::Filecode:
    case ReportGrouping::Project:
        group.text = nonEmpty(grouping == ReportGrouping::Filecode ? session.filecode()
                                                                   : session.project());
        group.missing = group.text.isNull();
        key = QStringLiteral("t:") + group.text;
        break;
    case ReportGrouping::Night:
        group.night = session.sampledate();
        group.missing = !group.night.isValid();
        // Nights are keyed by the exact instant, so two sessions on one calendar day with
        // different sample times form two groups; before then sorts them next to each other.
        key = QStringLiteral("n:%1").arg(group.night.toMSecsSinceEpoch());
        break;
    case ReportGrouping::Location:
        group.location = session.myLocation();
        group.missing = group.location == nullptr;
        group.number = group.missing ? 0 : group.location->objectId().primaryKey();
        key = QStringLiteral("l:%1").arg(group.number);
        break;
    case ReportGrouping::Flag: {
        const std::optional<qint64> flag = session.flagged();
        group.missing = !flag.has_value();
        group.number = flag.value_or(0);
        key = QStringLiteral("f:%1").arg(group.number);
        break;
    }
    // plan handles session grouping before calling valueOf, so this case is not reached from plan.
    case ReportGrouping::Session:
        break;
    }
    // A missing value overrides the key of its kind, so all sessions without the value form one
    // group.
    if (group.missing)
        key = QStringLiteral("null");
    return {key, group};
}

bool before(const ValueGroup &a, const ValueGroup &b, ReportGrouping grouping,
            const QTimeZone &zone)
{
    // Missing groups sort after all present ones and tie with each other; since plan makes at most
    // one group with the key "null", only one such column arises.
    if (a.missing != b.missing)
        return b.missing;
    if (a.missing)
        return false;
    switch (grouping) {
    case ReportGrouping::Filecode:
    case ReportGrouping::Project:
        return a.text.compare(b.text) < 0;
    case ReportGrouping::Night: {
        const int order = compareDate(a.night, b.night, zone);
        // Sessions on the same calendar day fall back to the instant, so their groups still get a
        // fixed order.
        return order != 0 ? order < 0 : a.night < b.night;
    }
    case ReportGrouping::Location: {
        const int order = a.location->compare(*b.location);
        // Locations that compare equal fall back to the primary key, so their order does not
        // depend on the order sessions were seen.
        return order != 0 ? order < 0 : a.number < b.number;
    }
    case ReportGrouping::Flag:
        return a.number < b.number;
    case ReportGrouping::Session:
        break;
    }
    return false;
}

ActivityReportColumn columnOf(const ValueGroup &group, ReportGrouping grouping,
                              const QHash<qint64, QString> &flagNames,
                              const ModelEnvironment &environment)
{
    // The Null column uses "Null" as both its identifier and its heading.
    if (group.missing)
        return {nullLabel(), nullLabel()};
    QString identifier;
    switch (grouping) {
    case ReportGrouping::Filecode:
    case ReportGrouping::Project:
        identifier = group.text;
        break;
    case ReportGrouping::Night:
        identifier = shortDate(group.night, environment);
        break;
    case ReportGrouping::Location:
        identifier = group.location->displayName();
        break;
    case ReportGrouping::Flag: {
        identifier = QString::number(group.number);
        if (group.number == UnmarkedFlag)
            return {identifier, unmarkedLabel()};
        // QHash::value gives a null QString for an unknown flag number, so the heading falls back
        // to the number.
        const QString name = flagNames.value(group.number);
        return {identifier, name.isNull() ? identifier : name};
    }
    case ReportGrouping::Session:
        break;
    }
    return {identifier, identifier};
}

// The earliest sample date of the sessions, and " / " and the latest when it reads
// differently.
QString dateRange(const QList<Session *> &sessions, const QList<int> &members,
                  const ModelEnvironment &environment)
{
    // Sessions without a valid sample date are skipped. If none has one, the empty result makes
    // plan write noDescription.
    QDateTime earliest, latest;
    for (int i : members) {
        const QDateTime date = sessions.at(i)->sampledate();
        if (!date.isValid())
            continue;
        if (!earliest.isValid() || date < earliest)
            earliest = date;
        if (!latest.isValid() || date > latest)
            latest = date;
    }
    if (!earliest.isValid())
        return {};
    const QString first = shortDate(earliest, environment);
    const QString last = shortDate(latest, environment);
    // Two dates that read the same in short form, such as two instants on one local day, are shown
    // once.
    return first == last ? first : first + QStringLiteral(" / ") + last;
}

// The one location of a night's sessions, or how many there are.
QString nightPlaces(const QList<Session *> &sessions, const QList<int> &members)
{
    // Locations are counted by primary key, so two locations with one display name count as two.
    // When no session has a location, the result is "0 locations".
    QSet<qint64> seen;
    Location *only = nullptr;
    for (int i : members) {
        Location *location = sessions.at(i)->myLocation();
        if (!location)
            continue;
        seen.insert(location->objectId().primaryKey());
        only = location;
    }
    if (seen.size() == 1)
        return only->displayName();
    return tr("%1 locations").arg(seen.size());
}

// Keeps identifiers apart: a taken one gets " (2)", " (3)" ... on identifier and heading.
void makeUnique(QList<ReportColumnPlan> &plans)
{
    // The label column's identifier starts out taken, so a column with that identifier is renamed
    // as well.
    QSet<QString> taken{ActivityReportTable::LabelColumnIdentifier};
    for (ReportColumnPlan &plan : plans) {
        const ActivityReportColumn base = plan.column;
        // Each try builds on the unsuffixed base. If "Pond" and "Pond (2)" are taken, the next
        // Pond becomes "Pond (3)", not "Pond (2) (2)".
        for (int n = 2; taken.contains(plan.column.identifier); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            plan.column = {base.identifier + suffix, base.header + suffix};
        }
        taken.insert(plan.column.identifier);
    }
}

} // namespace

QString nullLabel()
{
    return QStringLiteral("Null");
}

QString unmarkedLabel()
{
    return tr("Unmarked");
}

QString noDescription()
{
    return tr("No desc");
}

QString sessionIdentifier(const Session &session)
{
    // The URI path's text after its last slash; a path without a slash is returned whole.
    return session.objectId().uri().path().section(QLatin1Char('/'), -1);
}

QString shortDate(const QDateTime &date, const ModelEnvironment &environment)
{
    if (!date.isValid())
        return {};
    // The date is converted to the environment's zone first, so the text shows the local calendar
    // day rather than the UTC one.
    return environment.locale.toString(date.toTimeZone(environment.timeZone).date(),
                                       QLocale::ShortFormat);
}

QList<ReportColumnPlan> plan(const QList<Session *> &sessions, ReportGrouping grouping,
                             const QHash<qint64, QString> &flagNames,
                             const ModelEnvironment &environment)
{
    QList<ReportColumnPlan> plans;
    // Session columns keep the list order and use the identifier as heading; the session's
    // identifierLabel is the description.
    if (grouping == ReportGrouping::Session) {
        for (int i = 0; i < sessions.size(); ++i) {
            const QString identifier = sessionIdentifier(*sessions.at(i));
            const QString label = sessions.at(i)->identifierLabel();
            plans.append({{identifier, identifier},
                          label.isEmpty() ? noDescription() : label, {i}});
        }
        makeUnique(plans);
        return plans;
    }

    QHash<QString, int> indexOfKey;
    QList<ValueGroup> groups;
    for (int i = 0; i < sessions.size(); ++i) {
        auto [key, group] = valueOf(*sessions.at(i), grouping);
        // Looking up the key before appending keeps groups in first-seen order, with each group's
        // sessions in list order.
        auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.cend()) {
            found = indexOfKey.insert(key, int(groups.size()));
            groups.append(group);
        }
        groups[*found].sessions.append(i);
    }
    // stable_sort keeps first-seen order among groups that before treats as equal.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const ValueGroup &a, const ValueGroup &b) {
                         return before(a, b, grouping, environment.timeZone);
                     });
    for (const ValueGroup &group : std::as_const(groups)) {
        ReportColumnPlan plan;
        plan.column = columnOf(group, grouping, flagNames, environment);
        plan.sessions = group.sessions;
        // Night columns are described by their places; all other columns by the span of their
        // sample dates.
        plan.description = grouping == ReportGrouping::Night
                               ? nightPlaces(sessions, group.sessions)
                               : dateRange(sessions, group.sessions, environment);
        if (plan.description.isEmpty())
            plan.description = noDescription();
        plans.append(plan);
    }
    makeUnique(plans);
    return plans;
}

} // namespace tessivar::ActivityReportColumns
