#include "model/Group.h"

#include "base/Log.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

namespace tessivar {

namespace {
const QString locationChild = QStringLiteral("locationChild");
const QString watcherName = QStringLiteral("tessivar-group-watcher");

// Tells the groups of one context that its sessions changed. One connection per context
// instead of two per group: rebuilding the location groups makes and drops thousands of
// groups, and the reports of their own saves, which name no session, reach none of them.
// A child of the context, found by name.
class GroupWatcher : public QObject {
public:
    explicit GroupWatcher(ObjectContext *context) : QObject(context)
    {
        setObjectName(watcherName);
        connect(context, &ObjectContext::objectsDidChange, this, &GroupWatcher::changed);
        // Unsaved edits too: a pasted or deleted session changes the badge before any save.
        connect(context, &ObjectContext::changesMade, this, &GroupWatcher::changed);
    }
    static GroupWatcher *of(ObjectContext *context)
    {
        auto *found = context->findChild<QObject *>(watcherName, Qt::FindDirectChildrenOnly);
        return found ? static_cast<GroupWatcher *>(found) : new GroupWatcher(context);
    }
    void add(Group *group) { m_groups.insert(group); }
    void remove(Group *group) { m_groups.remove(group); }

private:
    void changed(const ChangeSet &changes)
    {
        if (!Group::changesSessionCounts(changes))
            return;
        // A receiver of a count signal may make or drop groups.
        const QSet<Group *> groups = m_groups;
        for (Group *group : groups)
            if (m_groups.contains(group))
                group->refresh();
    }

    QSet<Group *> m_groups;
};
} // namespace

Group::Group(std::shared_ptr<const ModelEnvironment> environment)
    : QObject(), Record(std::move(environment))
{
}

Group::~Group()
{
    if (m_watcher)
        static_cast<GroupWatcher *>(m_watcher.data())->remove(this);
}

Group *Group::insert(ObjectContext &context)
{
    return dynamic_cast<Group *>(context.insertObject(EntityName));
}

void Group::awakeFromInsert()
{
    m_sessionCount.reset();
    watchContext();
}

void Group::awakeFromFetch()
{
    m_sessionCount.reset();
    watchContext();
}

void Group::watchContext()
{
    ObjectContext *ctx = context();
    if (!ctx || m_watcher)
        return;
    auto *watcher = GroupWatcher::of(ctx);
    watcher->add(this);
    m_watcher = watcher;
}

std::optional<qint64> Group::sessionCount() const
{
    if (!context())
        return std::nullopt;
    if (m_sessionCount)
        return m_sessionCount;
    Result<qint64> counted = countSessions();
    if (!counted) {
        qCWarning(lcModel).noquote() << counted.errorMessage();
        return 0;
    }
    return counted.value();
}

Result<qint64> Group::countSessions() const
{
    ObjectContext *ctx = context();
    if (!ctx)
        return Error(QStringLiteral("The group “%1” belongs to no document.").arg(name()));
    const QByteArray data = filterPredicate();
    if (data.isEmpty())
        return qint64(0);
    const QString what = QStringLiteral("the filter of the group “%1”").arg(name());
    auto filter = ArchivedFilter::unarchive(data, what);
    if (!filter)
        return filter.error();
    if (identifier() == locationChild) {
        if (!filter->isUri())
            return Error(QStringLiteral("The location group “%1” names no location.")
                             .arg(name()));
        // A location deleted since (or of another document) simply has no sessions.
        auto found = ctx->existingObject(ObjectId::fromUri(filter->uri()));
        const auto *location = found ? dynamic_cast<Location *>(found.value()) : nullptr;
        return qint64(location ? location->mySessions().size() : 0);
    }
    if (!filter->isPredicate())
        return Error(QStringLiteral("The group “%1” holds no session filter.").arg(name()));
    // Relative dates mean "before the moment of reading", at any depth of the filter.
    const QDateTime now = environment().currentTime();
    const Predicate predicate = rebasedToNow(filter->predicate(), now);
    auto request = fetchRequest(Session::EntityName, predicate, ctx->store()->schema(), now);
    if (!request)
        return Error(QStringLiteral("The filter of the group “%1” cannot be used: %2")
                         .arg(name(), request.errorMessage()));
    auto counted = ctx->count(request.value());
    if (!counted)
        return Error(QStringLiteral("Counting the sessions of the group “%1” failed: %2")
                         .arg(name(), counted.errorMessage()));
    return counted.value();
}

void Group::setSessionCount(std::optional<qint64> count)
{
    m_sessionCount = count;
    Q_EMIT sessionCountChanged();
}

void Group::refresh()
{
    setSessionCount(std::nullopt);
}

bool Group::changesSessionCounts(const ChangeSet &changes)
{
    // Look, do not copy or count: a context reports every change this way.
    const auto touched = [](const QHash<QString, QList<ObjectId>> &byEntity) {
        const auto it = byEntity.constFind(Session::EntityName);
        return it != byEntity.cend() && !it->isEmpty();
    };
    const auto empty = [](const QHash<QString, QList<ObjectId>> &byEntity) {
        for (const QList<ObjectId> &ids : byEntity)
            if (!ids.isEmpty())
                return false;
        return true;
    };
    return touched(changes.updated) || touched(changes.inserted) || touched(changes.deleted)
        || (empty(changes.updated) && empty(changes.inserted) && empty(changes.deleted));
}

Group *Group::myParent() const
{
    return dynamic_cast<Group *>(toOne(QStringLiteral("myParent")));
}

void Group::setMyParent(Group *parent)
{
    setToOne(QStringLiteral("myParent"), parent);
}

QList<Group *> Group::children() const
{
    return recordsOf<Group>(toMany(QStringLiteral("children")));
}

QString Group::name() const
{
    return stringValue(QStringLiteral("name"));
}

void Group::setName(const QString &v)
{
    setStringValue(QStringLiteral("name"), v);
}

QString Group::identifier() const
{
    return stringValue(QStringLiteral("identifier"));
}

void Group::setIdentifier(const QString &v)
{
    setStringValue(QStringLiteral("identifier"), v);
}

QByteArray Group::filterPredicate() const
{
    return binaryValue(QStringLiteral("filterPredicate"));
}

void Group::setFilterPredicate(const QByteArray &v)
{
    setBinaryValue(QStringLiteral("filterPredicate"), v);
}

std::optional<qint64> Group::sortBy() const
{
    return integerValue(QStringLiteral("sortBy"));
}

void Group::setSortBy(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("sortBy"), v);
}

std::optional<bool> Group::isLeaf() const
{
    return boolValue(QStringLiteral("isLeaf"));
}

void Group::setIsLeaf(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("isLeaf"), v);
}

std::optional<bool> Group::isFolder() const
{
    return boolValue(QStringLiteral("isFolder"));
}

void Group::setIsFolder(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("isFolder"), v);
}

std::optional<bool> Group::isProject() const
{
    return boolValue(QStringLiteral("isProject"));
}

void Group::setIsProject(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("isProject"), v);
}

std::optional<bool> Group::isFilter() const
{
    return boolValue(QStringLiteral("isFilter"));
}

void Group::setIsFilter(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("isFilter"), v);
}

std::optional<bool> Group::allowFolders() const
{
    return boolValue(QStringLiteral("allowFolders"));
}

void Group::setAllowFolders(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("allowFolders"), v);
}

std::optional<bool> Group::canDD() const
{
    return boolValue(QStringLiteral("canDD"));
}

void Group::setCanDD(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("canDD"), v);
}

std::optional<bool> Group::canDelete() const
{
    return boolValue(QStringLiteral("canDelete"));
}

void Group::setCanDelete(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("canDelete"), v);
}

} // namespace tessivar
