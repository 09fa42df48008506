#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"
#include "store/Predicate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace tessivar {

class Group;
class ObjectContext;

// Which sessions a sidebar group stands for. The session table fetches them lazily from
// `predicate`; an empty set fetches nothing. Plain value type.
struct SessionSet {
    enum class Source {
        None,        // nothing selected, a folder without sessions, or an unusable filter
        AllSessions, // the first top-level group: every session of the document
        Filter,      // the group's own filter, relative dates measured from `now`
        Children,    // the filters of a project folder's subtree, joined with OR
        Location     // the sessions of one location
    };

    Source source = Source::None;
    Predicate predicate = Predicate::falsePredicate();
    QDateTime now;                  // the moment relative dates were measured from
    ObjectId location;              // Source::Location only
    bool locationMissing = false;   // a location group whose location no longer exists
    QString problem;                // why the set is empty, when it should not be (logged)

    bool isEmpty() const { return source == Source::None; }
};

// Turns the selected sidebar group into its session set, and makes the predicates the
// date-bound groups and the importers store. Owned by the selection chain (or used on its
// own by tests and benchmarks); main thread only, since it reads records of the main
// context.
class SessionSetBuilder {
public:
    struct Options {
        // When set, project folders list nothing of the projects below them.
        bool projectsShowChildsOnly = false;
    };

    explicit SessionSetBuilder(ObjectContext &context);
    SessionSetBuilder(ObjectContext &context, Options options);

    const Options &options() const { return m_options; }
    void setOptions(const Options &options) { m_options = options; }
    // The clock relative dates are measured against; the system clock when unset.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime currentTime() const;

    // The session set of `group`. `isFirstTopLevel` marks the sidebar's first top-level
    // row, which lists every session whatever its stored filter says. A null group gives
    // the empty set. Problems (unreadable archives, unusable filters) give the empty set,
    // are logged and are named in `problem`.
    SessionSet generateSet(const Group *group, bool isFirstTopLevel) const;

    // "key > date" with the date `days` calendar days before `now`.
    static Predicate predicateWithDateDaysAgo(int days, const QString &key,
                                              const QDateTime &now = QDateTime::currentDateTime());
    // "creationdate >= date" with the date one minute before `now`: what the importers
    // store in the last-import group so that it shows the sessions they just created.
    static Predicate predicateForLastImport(const QDateTime &now = QDateTime::currentDateTime());
    // Appends the filters of the group's subtree: each child's own filter, or, for a child
    // without one, those of its own children. A child with a filter is not descended
    // into. Location filters (record URIs) are appended as "myLocation == <location>".
    // Unreadable archives are skipped; the first problem is returned as an error after
    // every readable filter was appended.
    static Status predicatesInChildTreeOf(const Group &group, QList<Predicate> &predStore);

private:
    SessionSet locationSet(const Group &group, const QUrl &uri) const;

    ObjectContext &m_context;
    Options m_options;
    std::function<QDateTime()> m_clock;
};

} // namespace tessivar
