/*
 * Keeps the user's sidebar groups in the document's main context. Each change runs inside a
 * GroupUndoStep, so it forms one undo group even when the method returns early, and groupsChanged
 * is emitted only after that step has closed. Only addProject saves, through the save function
 * given at construction. Renaming a project starts or restarts a single-shot timer held in
 * m_pending; when it fires, or when flushPendingRenames runs, propagateName copies the group's
 * name to the sessions of its project identifier, outside undo.
 */
#include "mainwindow/groups/SidebarProjects.h"

#include "base/Log.h"
#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/groups/ProjectSubgroups.h"
#include "model/Group.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

#include <QTimer>

#include <limits>

namespace tessivar {

namespace {

// The largest qint64 sorts a new group after every sibling, which makes it the last child.
constexpr qint64 LastSortBy = std::numeric_limits<qint64>::max();

// Unlike the fixed groups, user groups may be deleted. allowFolders starts false, and the folder
// branch of addProject turns it on.
Group *newGroup(ObjectContext &context, Group *parent, const QString &name)
{
    Group *group = Group::insert(context);
    if (!group)
        return nullptr;
    group->setName(name);
    group->setSortBy(LastSortBy);
    group->setMyParent(parent);
    group->setCanDelete(true);
    group->setAllowFolders(false);
    return group;
}

// The sessions of the given project identifiers.
Result<QList<Session *>> sessionsOfProjects(ObjectContext &context, const QStringList &ids)
{
    // No identifiers means no fetch and an empty list, not an error; deleting a folder with no
    // projects below it takes this path.
    if (ids.isEmpty())
        return QList<Session *>();
    auto request = ProjectSubgroups::sessionsOfProjectsRequest(context, ids);
    if (!request)
        return request.error();
    auto found = context.fetch(*request);
    if (!found)
        return found.error();
    return recordsOf<Session>(*found);
}

// Visits the group and then its whole subtree. Folders below PROJECTS inherit isProject from their
// parent in addProject but carry no identifier, so the empty check keeps them out.
void collectProjectIds(const Group &group, QStringList &ids)
{
    if (group.isProject().value_or(false) && !group.identifier().isEmpty())
        ids << group.identifier();
    for (const Group *child : group.children())
        collectProjectIds(*child, ids);
}

// Begins the undo group on construction and ends it on destruction, so an early return inside the
// scope still closes it.
class GroupUndoStep {
public:
    GroupUndoStep(ObjectContext &context, const QString &name) : m_context(context)
    {
        context.beginUndoGroup(name);
    }
    ~GroupUndoStep() { m_context.endUndoGroup(); }

private:
    ObjectContext &m_context;
};

} // namespace

SidebarProjects::SidebarProjects(ObjectContext *context, std::function<Status()> save,
                                 QObject *parent)
    : QObject(parent), m_context(context), m_save(std::move(save))
{
}

SidebarProjects::~SidebarProjects() = default;

// Example of the probing: if the hash comes out as 42 and "42" and "43" are taken, the answer is
// "44".
QString SidebarProjects::projectIdentifier(const QString &dateText, const QSet<QString> &taken)
{
    quint64 hash = 14695981039346656037ULL;
    // The FNV-1a steps: each UTF-8 byte is XORed in, then the hash is multiplied, wrapping modulo
    // 2^64.
    for (const char byte : dateText.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    // Masking off the sign bit keeps the value a non-negative qint64, and 0 becomes 1, so every
    // identifier is positive.
    qint64 id = qint64(hash & quint64(std::numeric_limits<qint64>::max()));
    if (id == 0)
        id = 1;
    // Steps past taken identifiers, wrapping from the largest qint64 to 1 instead of overflowing.
    while (taken.contains(QString::number(id)))
        id = id == std::numeric_limits<qint64>::max() ? 1 : id + 1;
    return QString::number(id);
}

Group *SidebarProjects::parentForNewGroup(Group *projects, Group *selected)
{
    // A subgroup stands for its project: a new project never lands among subgroups, which
    // are made afresh from the sessions and would take it with them.
    selected = ProjectSubgroups::projectOf(selected);
    // Only a project group with a parent counts, so selecting PROJECTS itself, which has none,
    // falls through. Folders below PROJECTS carry isProject too: a selected folder receives the
    // new group, while a selected project gets a sibling.
    if (selected && selected->isProject().value_or(false) && selected->myParent()) {
        if (selected->isFolder().value_or(false))
            return selected;
        return selected->myParent();
    }
    return projects;
}

bool SidebarProjects::groupIsChildOfProjectGroup(const Group *group)
{
    // Walks up to the root, so PROJECTS itself also answers true.
    while (group && group->myParent())
        group = group->myParent();
    return group && group->identifier() == QStringLiteral("projects");
}

QSet<QString> SidebarProjects::identifiersInUse() const
{
    QSet<QString> taken;
    // Gathers every stored identifier, fixed and user groups alike; a failed fetch gives an empty
    // set.
    auto rows = m_context->fetchValues(FetchRequest(Group::EntityName),
                                       {QStringLiteral("identifier")}, true);
    if (rows)
        for (const QVariantList &row : std::as_const(*rows))
            taken.insert(row.value(0).toString());
    return taken;
}

Result<Group *> SidebarProjects::addProject(int tag, Group *selected)
{
    if (!m_context)
        return Error(QStringLiteral("The document is closed."));
    ObjectContext &context = *m_context;
    Group *projects = LocationGroups::topLevelGroup(context, QStringLiteral("projects"));
    if (!projects)
        return Error(QStringLiteral("The sidebar has no PROJECTS group."));
    Group *parent = parentForNewGroup(projects, selected);
    Group *group = nullptr;
    {
        // The step's scope ends before groupsChanged and the save, so the outline rereads and the
        // file is saved with an undo group that is already closed.
        GroupUndoStep step(context, tr("Add Project"));
        if (tag == NewProject) {
            const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
            // The identifier comes from the clock's second-precision ISO text, probed against
            // every identifier in use. The filter "projectID == id" is archived before the group
            // exists, so a failed archive leaves no half-made project.
            const QString id = projectIdentifier(now.toString(Qt::ISODate), identifiersInUse());
            auto predicate = Predicate::fromFormat(QStringLiteral("projectID == %@"), {id});
            auto archived = predicate ? archivePredicate(*predicate)
                                      : Result<QByteArray>(predicate.error());
            if (!archived)
                return archived.error();
            group = newGroup(context, parent, tr("New Project"));
            if (group) {
                group->setIdentifier(id);
                group->setIsProject(true);
                group->setIsLeaf(true);
                group->setIsFolder(false);
                group->setIsFilter(false);
                group->setCanDD(true);
                group->setFilterPredicate(*archived);
            }
        } else if (tag == NewFolder) {
            group = newGroup(context, parent, tr("New Folder"));
            if (group) {
                group->setIsFolder(true);
                group->setIsLeaf(false);
                group->setAllowFolders(true);
                group->setCanDD(true);
                // A folder takes isProject and isFilter from its parent, so folders below PROJECTS
                // or a project count as project groups for parentForNewGroup.
                group->setIsProject(parent->isProject().value_or(false));
                group->setIsFilter(parent->isFilter().value_or(false));
            }
        }
        // Only a new group renumbers the parent's children; another tag changes nothing, but it is
        // still announced and saved.
        if (group)
            LocationGroups::cleanUpSortByForItem(*parent);
    }
    Q_EMIT groupsChanged();
    // A failed save returns its error, and the new group stays in the context.
    if (Status s = m_save(); !s)
        return s.error();
    return group;
}

Status SidebarProjects::deleteProject(Group *group)
{
    if (!m_context || !group)
        return Error(QStringLiteral("No group to delete."));
    if (!group->canDelete().value_or(false))
        return Error(QStringLiteral("The group “%1” cannot be deleted.").arg(group->name()));
    ObjectContext &context = *m_context;
    QStringList ids;
    // Identifiers and sessions are gathered before the undo step and before the subtree is
    // deleted, because deletion removes the groups they are read from.
    collectProjectIds(*group, ids);
    auto sessions = sessionsOfProjects(context, ids);
    Status result;
    {
        GroupUndoStep step(context, tr("Delete Project"));
        // A failed look-up leaves the sessions as they are; the group goes all the same.
        if (sessions) {
            for (Session *session : std::as_const(*sessions))
                session->setProjectID(QString());
        } else {
            result = sessions.error();
        }
        // A delete error replaces an earlier look-up error, so the caller sees the later one.
        // Either way the step closes and groupsChanged is emitted.
        if (Status s = context.deleteObject(group); !s)
            result = s;
    }
    Q_EMIT groupsChanged();
    return result;
}

Result<Group *> SidebarProjects::addFilter(const Predicate &predicate, const QString &name)
{
    if (!m_context)
        return Error(QStringLiteral("The document is closed."));
    ObjectContext &context = *m_context;
    Group *filters = LocationGroups::topLevelGroup(context, QStringLiteral("filters"));
    if (!filters)
        return Error(QStringLiteral("The sidebar has no FILTER group."));
    // Archiving happens before the undo step, so an unstorable predicate opens no step and inserts
    // nothing.
    auto archived = archivePredicate(predicate);
    if (!archived)
        return Error(QStringLiteral("The filter “%1” cannot be stored: %2")
                         .arg(name, archived.errorMessage()));
    Group *group = nullptr;
    {
        GroupUndoStep step(context, tr("Add Filter"));
        group = newGroup(context, filters, name);
        if (!group)
            return Error(QStringLiteral("The filter “%1” cannot be made.").arg(name));
        group->setIsFilter(true);
        group->setIsLeaf(true);
        group->setIsFolder(false);
        group->setIsProject(false);
        group->setCanDD(false);
        group->setFilterPredicate(*archived);
        LocationGroups::cleanUpSortByForItem(*filters);
    }
    Q_EMIT groupsChanged();
    return group;
}

Status SidebarProjects::updateFilter(Group *filter, const Predicate &predicate,
                                     const QString &name)
{
    // The parent check refuses the top-level FILTER group itself, which also carries isFilter.
    if (!m_context || !filter || !filter->isFilter().value_or(false) || !filter->myParent())
        return Error(QStringLiteral("No saved filter is selected."));
    auto archived = archivePredicate(predicate);
    if (!archived)
        return Error(QStringLiteral("The filter “%1” cannot be stored: %2")
                         .arg(name, archived.errorMessage()));
    {
        GroupUndoStep step(*m_context, tr("Update filter"));
        filter->setName(name);
        filter->setFilterPredicate(*archived);
    }
    Q_EMIT groupsChanged();
    return {};
}

Status SidebarProjects::renameGroup(Group *group, const QString &name)
{
    if (!m_context || !group)
        return Error(QStringLiteral("No group to rename."));
    // Whitespace-only names count as empty; an unchanged name returns before any undo step opens.
    if (name.trimmed().isEmpty())
        return Error(QStringLiteral("A group needs a name."));
    if (group->name() == name)
        return {};
    GroupUndoStep step(*m_context, tr("Rename Group"));
    group->setName(name);
    return {};
}

bool SidebarProjects::controlTextShouldEndEditing(Group *group)
{
    if (!group)
        return true;
    // A flag group's rename is announced at once, whether or not it is a project.
    if (const Group *parent = group->myParent();
        parent && parent->identifier() == QStringLiteral("flagged"))
        Q_EMIT flagGroupRenamed();
    // Folders and groups without an identifier have no sessions to follow the name.
    if (!group->isProject().value_or(false) || group->identifier().isEmpty())
        return true;
    // A second edit of the same project restarts its timer, so two renames within the delay give
    // one propagation, the delay after the last edit.
    for (const Pending &pending : std::as_const(m_pending))
        if (pending.group == group) {
            pending.timer->start();
            return true;
        }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_renameDelayMs);
    // The guard turns null if the group is deleted before the timer fires, and the lambda then
    // propagates nothing.
    QPointer<Group> guarded(group);
    // The lambda first drops its own entry, found by its timer, then frees the timer with
    // deleteLater because it runs inside that timer's timeout.
    connect(timer, &QTimer::timeout, this, [this, timer, guarded] {
        for (qsizetype i = 0; i < m_pending.size(); ++i)
            if (m_pending.at(i).timer == timer) {
                m_pending.removeAt(i);
                break;
            }
        timer->deleteLater();
        if (guarded)
            propagateName(guarded);
    });
    m_pending.append({guarded, timer});
    timer->start();
    return true;
}

void SidebarProjects::flushPendingRenames()
{
    // Emptying m_pending before the loop and stopping each timer means no timeout lambda runs for
    // these entries.
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending &p : pending) {
        p.timer->stop();
        p.timer->deleteLater();
        if (p.group)
            propagateName(p.group);
    }
}

void SidebarProjects::propagateName(Group *group)
{
    if (!m_context || group->identifier().isEmpty())
        return;
    ObjectContext &context = *m_context;
    auto sessions = sessionsOfProjects(context, {group->identifier()});
    if (!sessions) {
        qCWarning(lcApp).noquote() << sessions.errorMessage();
        return;
    }
    // Following a name is no edit of the user's; it reaches the file with the next save.
    const bool registering = context.isUndoRegistrationEnabled();
    context.setUndoRegistrationEnabled(false);
    const QString name = group->name();
    for (Session *session : std::as_const(*sessions))
        if (session->project() != name)
            session->setProject(name);
    context.setUndoRegistrationEnabled(registering);
}

} // namespace tessivar
