#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace tessivar {

class ManagedObject;

// One sort key: an attribute of the fetched entity or a path through to-one
// relationships ("mySession.starttime"). Nil sorts before every value.
struct SortDescriptor {
    QString keyPath;
    bool ascending = true;
    bool caseInsensitive = false;  // strings only: ASCII case folding, as in SQL NOCASE

    friend bool operator==(const SortDescriptor &, const SortDescriptor &) = default;
};

// What to fetch. `whereSql` is an SQL boolean expression over the fetched entity's table,
// aliased t0 (e.g. `t0."flagged" = ?`), with `bindings` for its placeholders; `matches` is
// the same condition evaluated on an object in memory and is used for objects with unsaved
// changes. Without `matches`, unsaved inserted objects are included only when `whereSql`
// is empty. `relationshipPaths` name the chains of relationships from the entity
// ("mySpecies.myTaxon") along which the condition reads other records: when a record on
// such a chain (or on a sort key's path) has unsaved changes, the objects that reach it are
// judged in memory too. limit 0 means no limit.
struct FetchRequest {
    QString entityName;
    QString whereSql;
    QVariantList bindings;
    std::function<bool(const ManagedObject &)> matches;
    QStringList relationshipPaths;
    QList<SortDescriptor> sortDescriptors;
    int limit = 0;
    int offset = 0;
    // fetchValues() only: rows in whatever order the database finds them, sparing the sort
    // by primary key behind the sort descriptors (for callers that order rows themselves).
    bool unordered = false;

    FetchRequest() = default;
    explicit FetchRequest(QString entity) : entityName(std::move(entity)) {}
};

} // namespace tessivar
