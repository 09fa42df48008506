#pragma once

// Internal to the predicate implementation: a predicate bound to one entity of a schema,
// shared by the SQL writer and the in-memory evaluator. Not for use outside src/store.

#include "store/PredicateSql.h"
#include "store/Schema.h"

#include <QVariantList>

namespace tessivar {

namespace predicate_detail {

enum class Domain { String, Number, Date, Binary, Object };
enum class Aggregate { None, Count, Max, Min, Sum, Avg };

struct Step {
    enum Kind { ToOne, ToMany, Attribute } kind = Attribute;
    QString name;
    QString entity;   // destination of a relationship, owner of an attribute
    QString inverse;  // to-many: the destination's to-one back to us
    AttributeType type = AttributeType::String;
};

// A resolved key path: `steps` before the aggregate (all of them without one), then
// `after` (the part per element of the aggregated collection).
struct BoundPath {
    QList<Step> steps;
    Aggregate aggregate = Aggregate::None;
    QList<Step> after;
    bool collection = false;
    Domain domain = Domain::Object;
    bool singlePrecision = false;  // compare constants at float precision
    bool decimal = false;          // stored as text, compared as a number
    QString objectEntity;          // Object domain: the entity of the records
    QString rootEntity;
};

// A record in the comparison domain: "Entity:pk".
QString objectKey(const QString &entity, qint64 pk);
// A LIKE pattern ('*', '?') as an SQL GLOB pattern.
QString globPattern(const QString &likePattern);

} // namespace predicate_detail

struct CompiledPredicate::Node {
    using BoundPath = predicate_detail::BoundPath;
    Predicate::Kind kind = Predicate::Kind::True;
    QList<std::shared_ptr<const Node>> children;
    BoundPath path;
    PredicateOperator op = PredicateOperator::Equal;
    PredicateModifier modifier = PredicateModifier::Direct;
    int fold = 0;            // options that apply (string domain only)
    QVariantList constants;  // in the comparison domain; Between: 2, In: n, others: 1
};

namespace predicate_detail {

using Node = CompiledPredicate::Node;

// Resolves key paths and converts constants; errors name the predicate and the problem.
Result<std::shared_ptr<const Node>> bindNode(const Predicate &p, const QString &entity,
                                             const Schema &schema);
// The in-memory test, with the same nil semantics as the SQL.
bool evaluateNode(const Node &node, const ManagedObject &object);

} // namespace predicate_detail
} // namespace tessivar
