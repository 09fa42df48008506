#pragma once

#include "store/Predicate.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

struct sqlite3;

namespace tessivar {

struct Schema;

// A predicate bound to one entity of a schema: key paths resolved, constants converted to
// the kinds of the attributes they meet, relative dates already rebased. It yields both the
// SQL condition (root table aliased t0) and the in-memory test, built from one description
// so that both give the same answer (nil and NULL included). Immutable after compile; the
// in-memory test runs on the thread of the records it is given.
class CompiledPredicate {
public:
    static Result<std::shared_ptr<const CompiledPredicate>> compile(
        const Predicate &predicate, const QString &entityName, const Schema &schema,
        const QDateTime &now);

    const QString &whereSql() const { return m_sql; }
    const QVariantList &bindings() const { return m_bindings; }
    bool matches(const ManagedObject &object) const;
    // The chains of relationships, from the entity ("mySpecies.myTaxon"), along which the
    // condition reads other records: their unsaved changes can change its answer.
    const QStringList &relationshipPaths() const { return m_relationshipPaths; }

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    QString m_sql;
    QVariantList m_bindings;
    QStringList m_relationshipPaths;
};

// Registers the SQL functions the compiled conditions may use ("tessivar_fold" for the [c]
// and [d] options). Must run on every connection that executes predicate SQL. Returns the
// SQLite result code.
int registerPredicateSqlFunctions(sqlite3 *db);

// The form strings take before comparison under the given options: case folded for [c],
// stripped of combining marks for [d]. The SQL function applies exactly this.
QString foldForComparison(const QString &text, int options);

} // namespace tessivar
