#pragma once

#include "base/Result.h"
#include "store/Predicate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QTimer;

namespace tessivar {

class Group;
class ObjectContext;

// The user's groups of the sidebar: projects and folders below PROJECTS, saved filters
// below FILTER. Adds, deletes, renames and changes them in one undo step each, and carries
// a project's new name to its sessions a few seconds after the rename (at once when the
// document is about to close). Owned by the document; GUI thread only.
class SidebarProjects : public QObject {
    Q_OBJECT
public:
    // Tags of addProject().
    enum Tag { NewFolder = 1, NewProject = 2 };
    // How long a renamed project waits before its sessions take the name (ms).
    static constexpr int RenameDelayMs = 5000;

    // Works on the document's main context; `save` is the document's own save, which the
    // new project waits for. The parent (the document) owns it.
    SidebarProjects(ObjectContext *context, std::function<Status()> save, QObject *parent);
    ~SidebarProjects() override;

    void setRenameDelayMs(int ms) { m_renameDelayMs = ms; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // A project identifier: the 64-bit FNV-1a hash of the date text as positive decimal
    // text, stepped up past every identifier in `taken`, so that projects made within one
    // second stay apart.
    static QString projectIdentifier(const QString &dateText, const QSet<QString> &taken);
    // The parent of a new project or folder: PROJECTS, or, when `selected` is a project
    // group, that group if it is a folder, else its parent.
    static Group *parentForNewGroup(Group *projects, Group *selected);
    // Whether the group's top-level group is PROJECTS.
    static bool groupIsChildOfProjectGroup(const Group *group);

    // Makes a new folder or project (tag) below parentForNewGroup() as the last child, in
    // one undo step "Add Project", and saves. Answers the new group (null for another
    // tag); an error when PROJECTS is missing or the save fails (the group stays).
    Result<Group *> addProject(int tag, Group *selected);
    // Deletes the group with its subtree and clears the projectID of every session of a
    // project in it, in one undo step "Delete Project" (undo restores both). Refused for a
    // group that may not be deleted. Nothing is saved.
    Status deleteProject(Group *group);
    // A new saved filter, always directly under FILTER, as the last child; one undo step
    // "Add Filter", not saved.
    Result<Group *> addFilter(const Predicate &predicate, const QString &name);
    // Gives the filter a new name and predicate; one undo step "Update filter".
    Status updateFilter(Group *filter, const Predicate &predicate, const QString &name);
    // Renames a group in one undo step "Rename Group" (an empty name is refused).
    Status renameGroup(Group *group, const QString &name);

    // The end of an in-place edit of the group's name: a project's sessions take its name
    // after the rename delay. Always true (the edit ends).
    bool controlTextShouldEndEditing(Group *group);
    // Carries every waiting name to its sessions now (the document is about to save
    // before closing). Without undo.
    void flushPendingRenames();
    int pendingRenameCount() const { return int(m_pending.size()); }

Q_SIGNALS:
    // The sidebar's groups changed in memory; the outline must read them again.
    void groupsChanged();
    // A flag group got a new name; menus and pop-ups showing the flag names follow.
    void flagGroupRenamed();

private:
    struct Pending {
        QPointer<Group> group;
        QTimer *timer = nullptr;
    };
    void propagateName(Group *group);
    QSet<QString> identifiersInUse() const;

    QPointer<ObjectContext> m_context;
    std::function<Status()> m_save;
    std::function<QDateTime()> m_clock;
    int m_renameDelayMs = RenameDelayMs;
    QList<Pending> m_pending;
};

} // namespace tessivar
