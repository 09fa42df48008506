/*
 * Builds and renews the fixed sidebar groups, stored as Group records in a document context.
 * createTree inserts them through makeGroup, which copies one GroupRow of flags, and stores
 * archived predicates on the date-bound, all-sessions and flag groups through setPredicate,
 * stopping at the first failure. refreshTree later finds the week and month groups by identifier
 * and gives them predicates measured from a new `now`. Nothing here saves; the records stay in the
 * caller's context.
 */
#include "mainwindow/groups/SidebarGroups.h"

#include "base/Log.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "model/Group.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

#include <QCoreApplication>

namespace tessivar::SidebarGroups {

namespace {

// Looks texts up in the "SidebarGroups" context, the same one QT_TRANSLATE_NOOP marks the default
// label names with, so those marked texts find their translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("SidebarGroups", text);
}

struct GroupRow {
    const char *name;
    const char *identifier;
    qint64 sortBy;
    bool isLeaf;
    std::optional<bool> isFolder;
    bool isProject;
    bool isFilter;
    bool allowFolders;
    bool canDD;
};

// Every fixed group gets canDelete false. A failed insert gives null, which createTree turns into
// one error for the whole tree.
Group *makeGroup(ObjectContext &context, const GroupRow &row, const QString &name,
                 Group *parent)
{
    Group *group = Group::insert(context);
    if (!group)
        return nullptr;
    group->setName(name);
    group->setIdentifier(QString::fromLatin1(row.identifier));
    group->setSortBy(row.sortBy);
    group->setIsLeaf(row.isLeaf);
    group->setIsFolder(row.isFolder);
    group->setIsProject(row.isProject);
    group->setIsFilter(row.isFilter);
    group->setAllowFolders(row.allowFolders);
    group->setCanDD(row.canDD);
    group->setCanDelete(false);
    group->setMyParent(parent);
    return group;
}

// An unarchivable predicate leaves the group's previous filter untouched and names the group in
// the error.
Status setPredicate(Group *group, const Predicate &predicate)
{
    auto archived = archivePredicate(predicate);
    if (!archived)
        return Error(QStringLiteral("The filter of the group “%1” cannot be stored: %2")
                         .arg(group->name(), archived.errorMessage()));
    group->setFilterPredicate(*archived);
    return {};
}

// The last group with this identifier, or null (fetch errors are logged and ignored).
Group *lastGroupWithIdentifier(ObjectContext &context, const QString &identifier)
{
    // Each step passes the previous error on, so the one check of `found` covers a bad format, a
    // bad request and a failed fetch alike.
    auto predicate = Predicate::fromFormat(QStringLiteral("identifier LIKE %@"), {identifier});
    auto request = predicate ? fetchRequest(Group::EntityName, *predicate,
                                            context.store()->schema())
                             : Result<FetchRequest>(predicate.error());
    auto found = request ? context.fetch(*request)
                         : Result<QList<ManagedObject *>>(request.error());
    if (!found) {
        qCWarning(lcModel).noquote() << found.errorMessage();
        return nullptr;
    }
    // Walks the results backwards so the last match wins; records that are not Group objects are
    // passed over.
    for (auto it = found->crbegin(); it != found->crend(); ++it)
        if (auto *group = dynamic_cast<Group *>(*it))
            return group;
    return nullptr;
}

} // namespace

QStringList defaultLabelNames()
{
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("SidebarGroups", "Done"),
        QT_TRANSLATE_NOOP("SidebarGroups", "Check!"),
        QT_TRANSLATE_NOOP("SidebarGroups", "New"),
        QT_TRANSLATE_NOOP("SidebarGroups", "Half ways"),
        QT_TRANSLATE_NOOP("SidebarGroups", "Difficult"),
        QT_TRANSLATE_NOOP("SidebarGroups", "Check in winter"),
        QT_TRANSLATE_NOOP("SidebarGroups", "Marked"),
    };
    QStringList list;
    for (const char *name : names)
        list.append(tr(name));
    return list;
}

// Even the user's names go through translation in this context, so a stored default text still
// shows localised. The loop stops at names.size(), so names beyond the seventh are ignored.
QStringList flagLabelNames(const std::optional<QStringList> &labelNames)
{
    QStringList names = defaultLabelNames();
    if (labelNames) {
        // A short list names the first flags only; the rest keep their default names.
        for (qsizetype i = 0; i < names.size() && i < labelNames->size(); ++i)
            names[i] = QCoreApplication::translate("SidebarGroups",
                                                   labelNames->at(i).toUtf8().constData());
    }
    return names;
}

// Compares the session's changedate; createTree and refreshTree use 7 days for Last Week and 30
// for Last Month.
Predicate historyPredicate(int days, const QDateTime &now)
{
    return SessionSetBuilder::predicateWithDateDaysAgo(days, QStringLiteral("changedate"), now);
}

// The six top-level rows get sortBy -1 to 4, so ALL SESSIONS comes first and FLAGGED last,
// matching TopLevelRow. HISTORY holds Last Import and Last Changed, and Last Changed holds Last
// Week and Last Month.
Result<Group *> createTree(ObjectContext &context, const std::optional<QStringList> &labelNames,
                           const QDateTime &now)
{
    // name, identifier, sortBy, isLeaf, isFolder, isProject, isFilter, allowFolders, canDD
    static const GroupRow locations{"LOCATIONS", "locations", 1, false, true, false, false,
                                    false, false};
    static const GroupRow history{"HISTORY", "history", 2, false, true, false, false, false,
                                  false};
    static const GroupRow lastImport{"Last Import", "lastImport", 0, true, false, false, false,
                                     false, false};
    static const GroupRow lastChanged{"Last Changed", "lastChanged", 1, false, true, false,
                                      false, false, false};
    static const GroupRow lastWeek{"Last Week", "lastWeek", 0, true, std::nullopt, false,
                                   false, false, false};
    static const GroupRow lastMonth{"Last Month", "lastMonth", 0, true, std::nullopt, false,
                                    false, false, false};
    static const GroupRow allSessions{"ALL SESSIONS", "allsessions", -1, false, false, false,
                                      false, false, false};
    static const GroupRow projects{"PROJECTS", "projects", 0, false, true, true, false, true,
                                   true};
    static const GroupRow filters{"FILTER", "filters", 3, false, true, false, true, true,
                                  false};
    static const GroupRow flagged{"FLAGGED", "flagged", 4, false, true, false, false, false,
                                  true};

    const auto make = [&context](const GroupRow &row, Group *parent) {
        return makeGroup(context, row, tr(row.name), parent);
    };
    Group *locationsGroup = make(locations, nullptr);
    Group *historyGroup = make(history, nullptr);
    Group *lastImportGroup = make(lastImport, historyGroup);
    Group *lastChangedGroup = make(lastChanged, historyGroup);
    Group *lastWeekGroup = make(lastWeek, lastChangedGroup);
    Group *lastMonthGroup = make(lastMonth, lastChangedGroup);
    Group *allSessionsGroup = make(allSessions, nullptr);
    Group *projectsGroup = make(projects, nullptr);
    Group *filterGroup = make(filters, nullptr);
    Group *flaggedGroup = make(flagged, nullptr);
    // All ten named groups are checked together, so one failed insert fails the whole tree.
    if (!locationsGroup || !historyGroup || !lastImportGroup || !lastChangedGroup
        || !lastWeekGroup || !lastMonthGroup || !allSessionsGroup || !projectsGroup
        || !filterGroup || !flaggedGroup)
        return Error(QStringLiteral("The sidebar groups cannot be created: the document "
                                    "has no Group records."));

    // Each later step runs only while `s` holds success, so the first archive failure ends the
    // chain and its error is returned. Last Import gets no predicate here.
    Status s = setPredicate(lastWeekGroup, historyPredicate(7, now));
    if (s)
        s = setPredicate(lastMonthGroup, historyPredicate(30, now));
    if (s)
        s = setPredicate(allSessionsGroup, Predicate::truePredicate());

    const QStringList names = flagLabelNames(labelNames);
    // Flag i gets identifier "i", sortBy i and the filter "flagged == i", so the seven names give
    // identifiers "0" to "6" below FLAGGED. The loop condition also stops at the first failed
    // step.
    for (int i = 0; s && i < names.size(); ++i) {
        const QByteArray identifier = QByteArray::number(i);
        const GroupRow row{nullptr, identifier.constData(), i, true, false, false, false,
                           false, true};
        Group *flag = makeGroup(context, row, names.at(i), flaggedGroup);
        auto predicate = Predicate::fromFormat(QStringLiteral("flagged == %d"), {i});
        s = predicate ? setPredicate(flag, *predicate) : Status(predicate.error());
    }
    if (!s)
        return s.error();
    // The caller gets Last Import, the group the importers later give their predicate.
    return lastImportGroup;
}

// A failure on one group is logged and does not stop the other from being renewed; a missing group
// is skipped.
Group *refreshTree(ObjectContext &context, const QDateTime &now)
{
    if (Group *week = lastGroupWithIdentifier(context, QStringLiteral("lastWeek"))) {
        if (Status s = setPredicate(week, historyPredicate(7, now)); !s)
            qCWarning(lcModel).noquote() << s.errorMessage();
    }
    if (Group *month = lastGroupWithIdentifier(context, QStringLiteral("lastMonth"))) {
        if (Status s = setPredicate(month, historyPredicate(30, now)); !s)
            qCWarning(lcModel).noquote() << s.errorMessage();
    }
    return lastGroupWithIdentifier(context, QStringLiteral("lastImport"));
}

} // namespace tessivar::SidebarGroups
