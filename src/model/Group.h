#pragma once

#include "base/Result.h"
#include "model/Record.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace tessivar {

class ObjectContext;
struct ChangeSet;

// A node of the sidebar tree that selects sessions by an archived predicate (or, for a
// location group, by an archived location URI). Owned by its ObjectContext; used only on
// the context's thread. It counts its sessions on demand; a count stored by the sidebar is
// a cache kept in memory only, never written to the file, and forgotten on insert, on
// every load and whenever its context reports changed sessions. The one record class that
// is a QObject too, for its count signal (groups are few); `children()` hides QObject's
// (records have no QObject parent).
class Group : public QObject, public Record {
    Q_OBJECT
public:
    static inline const QString EntityName = QStringLiteral("Group");

    explicit Group(std::shared_ptr<const ModelEnvironment> environment = {});
    ~Group() override;
    static Group *insert(ObjectContext &context);

    QString name() const;
    void setName(const QString &v);
    QString identifier() const;
    void setIdentifier(const QString &v);
    QByteArray filterPredicate() const;
    void setFilterPredicate(const QByteArray &v);
    std::optional<qint64> sortBy() const;
    void setSortBy(std::optional<qint64> v);
    std::optional<bool> isLeaf() const;
    void setIsLeaf(std::optional<bool> v);
    std::optional<bool> isFolder() const;
    void setIsFolder(std::optional<bool> v);
    std::optional<bool> isProject() const;
    void setIsProject(std::optional<bool> v);
    std::optional<bool> isFilter() const;
    void setIsFilter(std::optional<bool> v);
    std::optional<bool> allowFolders() const;
    void setAllowFolders(std::optional<bool> v);
    std::optional<bool> canDD() const;
    void setCanDD(std::optional<bool> v);
    std::optional<bool> canDelete() const;
    void setCanDelete(std::optional<bool> v);

    // The number of sessions the group selects, for the sidebar badge: the stored count
    // when there is one, otherwise counted now (see countSessions()). A count that fails
    // is logged and answers 0, since this is read while drawing. nullopt outside a context.
    std::optional<qint64> sessionCount() const;
    // Counts afresh, ignoring any stored count: 0 without a filter; for a location group
    // the sessions of the archived location (0 when it no longer exists); otherwise a count
    // of the sessions matching the filter, its relative dates measured from now. Errors
    // name the group and the problem.
    Result<qint64> countSessions() const;
    // The stored count only.
    std::optional<qint64> cachedSessionCount() const { return m_sessionCount; }
    // Stores a count (the sidebar does so after a drop); announced by sessionCountChanged.
    void setSessionCount(std::optional<qint64> count);
    // Forgets the stored count, so that the badge asks again.
    void refresh();
    // The context's change reports (saves, merges, undo, and the edits of each turn of the
    // event loop, saved or not) make every group of the context forget its count when they
    // may change session counts: they name a session, or no record at all.
    static bool changesSessionCounts(const ChangeSet &changes);

    Group *myParent() const;
    void setMyParent(Group *parent);
    QList<Group *> children() const;

Q_SIGNALS:
    void sessionCountChanged();

protected:
    void awakeFromInsert() override;
    void awakeFromFetch() override;

private:
    void watchContext();

    std::optional<qint64> m_sessionCount;
    // The context's watcher that refreshes this group (see watchContext).
    QPointer<QObject> m_watcher;
};

} // namespace tessivar
