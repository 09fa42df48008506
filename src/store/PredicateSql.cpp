#include "store/PredicateSql.h"

#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/PredicateBinding.h"

#include <sqlite3.h>

#include <algorithm>

namespace tessivar {

using namespace predicate_detail;

namespace {

// ---- SQL ------------------------------------------------------------------------------------

class SqlWriter {
public:
    QVariantList bindings;

    QString alias() { return QStringLiteral("t%1").arg(m_next++); }

    // A row in scope: a table alias, or the expression of its primary key.
    struct Row {
        QString entity;
        QString alias;
        QString pk;
    };
    static QString pkOf(const Row &row)
    {
        return row.alias.isEmpty() ? row.pk : row.alias + QStringLiteral(".\"Z_PK\"");
    }
    QString column(const Row &row, const QString &name)
    {
        if (!row.alias.isEmpty())
            return row.alias + QLatin1Char('.') + sqlQuoted(name);
        const QString a = alias();
        return QStringLiteral("(SELECT %1.%2 FROM %3 %1 WHERE %1.\"Z_PK\" = %4)")
            .arg(a, sqlQuoted(name), sqlQuoted(row.entity), row.pk);
    }

    struct Scope {
        QStringList from;
        QStringList where;
    };

    // Walks `steps` from `row`; to-many steps join into `scope`. Returns the value
    // expression at the end (an attribute, a to-one key or the row's key).
    QString walk(Row &row, const QList<Step> &steps, Scope &scope, bool decimal)
    {
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::ToOne:
                row = Row{step.entity, QString(), column(row, step.name)};
                break;
            case Step::ToMany: {
                const QString a = alias();
                scope.from.append(sqlQuoted(step.entity) + QLatin1Char(' ') + a);
                scope.where.append(QStringLiteral("%1.%2 = %3")
                                       .arg(a, sqlQuoted(step.inverse), pkOf(row)));
                row = Row{step.entity, a, QString()};
                break;
            }
            case Step::Attribute: {
                const QString value = column(row, step.name);
                return decimal ? QStringLiteral("CAST(%1 AS REAL)").arg(value) : value;
            }
            }
        }
        return pkOf(row);
    }

    QString bind(const QVariant &domainValue, Domain domain)
    {
        QVariant v = domainValue;
        if (domain == Domain::Date)
            v = double(domainValue.toLongLong()) / 1000.0;
        else if (domain == Domain::Object)
            v = domainValue.toString().section(QLatin1Char(':'), -1).toLongLong();
        bindings.append(v);
        return QStringLiteral("?");
    }

    QString comparison(const QString &lhs, const Node &n)
    {
        const QString value = n.fold ? QStringLiteral("tessivar_fold(%1, %2)").arg(lhs).arg(n.fold)
                                     : lhs;
        const Domain d = n.path.domain;
        const QVariant c = n.constants.isEmpty() ? QVariant() : n.constants.first();
        switch (n.op) {
        case PredicateOperator::Equal:
            return c.isValid() ? QStringLiteral("(%1 IS %2)").arg(value, bind(c, d))
                               : QStringLiteral("(%1 IS NULL)").arg(value);
        case PredicateOperator::NotEqual:
            return c.isValid() ? QStringLiteral("(%1 IS NOT %2)").arg(value, bind(c, d))
                               : QStringLiteral("(%1 IS NOT NULL)").arg(value);
        case PredicateOperator::In: {
            QStringList terms;
            for (const QVariant &item : n.constants)
                terms.append(item.isValid() ? QStringLiteral("%1 IS %2").arg(value, bind(item, d))
                                            : QStringLiteral("%1 IS NULL").arg(value));
            return terms.isEmpty() ? QStringLiteral("0")
                                   : QStringLiteral("(") + terms.join(QStringLiteral(" OR "))
                                         + QLatin1Char(')');
        }
        default:
            break;
        }
        if (!c.isValid())
            return QStringLiteral("0");
        auto coalesced = [](const QString &e) { return QStringLiteral("COALESCE(%1, 0)").arg(e); };
        const QString text = c.toString();
        const qsizetype length = text.toUcs4().size();
        switch (n.op) {
        case PredicateOperator::Less: return coalesced(value + QStringLiteral(" < ") + bind(c, d));
        case PredicateOperator::LessOrEqual:
            return coalesced(value + QStringLiteral(" <= ") + bind(c, d));
        case PredicateOperator::Greater:
            return coalesced(value + QStringLiteral(" > ") + bind(c, d));
        case PredicateOperator::GreaterOrEqual:
            return coalesced(value + QStringLiteral(" >= ") + bind(c, d));
        case PredicateOperator::Between: {
            if (!n.constants[1].isValid())
                return QStringLiteral("0");
            const QString low = bind(c, d);
            return coalesced(QStringLiteral("%1 BETWEEN %2 AND %3")
                                 .arg(value, low, bind(n.constants[1], d)));
        }
        case PredicateOperator::Contains:
            return coalesced(QStringLiteral("instr(%1, %2) > 0").arg(value, bind(c, d)));
        case PredicateOperator::BeginsWith:
            if (length == 0)
                return QStringLiteral("(%1 IS NOT NULL)").arg(value);
            return coalesced(QStringLiteral("substr(%1, 1, %2) = %3")
                                 .arg(value).arg(length).arg(bind(c, d)));
        case PredicateOperator::EndsWith:
            if (length == 0)
                return QStringLiteral("(%1 IS NOT NULL)").arg(value);
            return coalesced(QStringLiteral("substr(%1, -%2) = %3")
                                 .arg(value).arg(length).arg(bind(c, d)));
        case PredicateOperator::Like:
            return coalesced(QStringLiteral("%1 GLOB %2").arg(value, bind(globPattern(text), d)));
        default:
            return QStringLiteral("0");
        }
    }

    // A condition and the nesting SQLite's parser needs for it: one stack entry for each
    // bracket still open where the text is deepest (roughly, but in proportion).
    // Its bindings travel with it, as operands change places.
    struct Sql {
        QString text;
        int depth = 0;
        QVariantList bindings;
    };

    // The condition for `n`, negated when asked. SQLite's parser has a small fixed stack,
    // so the text is kept shallow: NOT is pushed down to the comparisons (every comparison
    // yields 0 or 1, never NULL, so De Morgan's laws hold exactly), operands of the same
    // kind are merged into one list, and the deepest operand comes first, where its
    // brackets open before any of its siblings' text is held on the stack.
    Sql node(const Node &n, bool negated = false)
    {
        switch (n.kind) {
        case Predicate::Kind::True:
            return {negated ? QStringLiteral("0") : QStringLiteral("1"), 0, {}};
        case Predicate::Kind::False:
            return {negated ? QStringLiteral("1") : QStringLiteral("0"), 0, {}};
        case Predicate::Kind::Not:
            return node(*n.children.first(), !negated);
        case Predicate::Kind::And:
        case Predicate::Kind::Or: {
            const bool isAnd = (n.kind == Predicate::Kind::And) != negated;
            QList<Sql> parts;
            collectOperands(n, negated, isAnd, parts);
            qsizetype deepest = 0;
            for (qsizetype i = 1; i < parts.size(); ++i)
                if (parts[i].depth > parts[deepest].depth)
                    deepest = i;
            parts.move(deepest, 0);
            QStringList texts;
            QVariantList values;
            int depth = 0;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                texts.append(parts[i].text);
                values.append(parts[i].bindings);
                // A later operand sits on the stack behind "x AND".
                depth = std::max(depth, parts[i].depth + (i == 0 ? 0 : 2));
            }
            return {QLatin1Char('(')
                        + texts.join(isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
                        + QLatin1Char(')'),
                    depth + 1, values};
        }
        case Predicate::Kind::Comparison:
            break;
        }
        const qsizetype mark = bindings.size();
        const QString test = comparisonNode(n);
        const QVariantList values = bindings.mid(mark);
        bindings.resize(mark);
        if (negated)
            return {QStringLiteral("(NOT %1)").arg(test), bracketDepth(test) + 2, values};
        return {test, bracketDepth(test), values};
    }

    // The operands of a compound, taking the operands of nested compounds of the same
    // effective kind (NOT included) as its own.
    void collectOperands(const Node &n, bool negated, bool isAnd, QList<Sql> &parts)
    {
        for (const auto &child : n.children) {
            const Node *c = child.get();
            bool childNegated = negated;
            while (c->kind == Predicate::Kind::Not) {
                c = c->children.first().get();
                childNegated = !childNegated;
            }
            const bool compound =
                c->kind == Predicate::Kind::And || c->kind == Predicate::Kind::Or;
            if (compound && ((c->kind == Predicate::Kind::And) != childNegated) == isAnd)
                collectOperands(*c, childNegated, isAnd, parts);
            else
                parts.append(node(*c, childNegated));
        }
    }

    static int bracketDepth(const QString &sql)
    {
        int depth = 0, deepest = 0;
        for (QChar c : sql) {
            if (c == QLatin1Char('('))
                deepest = std::max(deepest, ++depth);
            else if (c == QLatin1Char(')'))
                --depth;
        }
        return deepest;
    }

    QString comparisonNode(const Node &n)
    {
        const BoundPath &path = n.path;
        Row row{path.rootEntity, QStringLiteral("t0"), QString()};
        Scope scope;
        if (path.aggregate != Aggregate::None) {
            walk(row, path.steps, scope, false);
            QString expr;
            if (path.aggregate == Aggregate::Count) {
                expr = QStringLiteral("COUNT(*)");
            } else {
                const QString leaf = walk(row, path.after, scope, path.decimal);
                switch (path.aggregate) {
                case Aggregate::Max: expr = QStringLiteral("MAX(%1)").arg(leaf); break;
                case Aggregate::Min: expr = QStringLiteral("MIN(%1)").arg(leaf); break;
                case Aggregate::Sum:
                    expr = QStringLiteral("COALESCE(SUM(%1), 0)").arg(leaf);
                    break;
                default: expr = QStringLiteral("AVG(%1)").arg(leaf); break;
                }
            }
            const QString value = QStringLiteral("(SELECT %1 FROM %2 WHERE %3)")
                                      .arg(expr, scope.from.join(QStringLiteral(", ")),
                                           scope.where.join(QStringLiteral(" AND ")));
            return negatedFor(n.modifier, comparison(value, n));
        }
        const QString value = walk(row, path.steps, scope, path.decimal);
        if (scope.from.isEmpty())
            return negatedFor(n.modifier, comparison(value, n));
        const QString test = comparison(value, n);
        const QString sub = QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND %3")
                                .arg(scope.from.join(QStringLiteral(", ")),
                                     scope.where.join(QStringLiteral(" AND ")),
                                     n.modifier == PredicateModifier::All
                                         ? QStringLiteral("NOT ") + test : test);
        if (n.modifier == PredicateModifier::Any || n.modifier == PredicateModifier::Direct)
            return QStringLiteral("EXISTS (%1)").arg(sub);
        return QStringLiteral("(NOT EXISTS (%1))").arg(sub);
    }

private:
    // A single value counts as a collection of one for ALL and NONE.
    static QString negatedFor(PredicateModifier modifier, const QString &test)
    {
        return modifier == PredicateModifier::None ? QStringLiteral("(NOT %1)").arg(test) : test;
    }
private:
    int m_next = 1;
};

// Adds the relationship chains that the node's comparisons follow. A chain that ends in a
// to-one relationship compares only the foreign key, a value of the record itself, so that
// last step is left out.
void collectRelationshipPaths(const Node &node, QStringList &paths)
{
    for (const auto &child : node.children)
        collectRelationshipPaths(*child, paths);
    if (node.kind != Predicate::Kind::Comparison)
        return;
    const QList<Step> steps = node.path.steps + node.path.after;
    qsizetype end = steps.size();
    if (end > 0 && steps.last().kind == Step::ToOne)
        --end;
    QStringList names;
    for (qsizetype i = 0; i < end && steps.at(i).kind != Step::Attribute; ++i)
        names << steps.at(i).name;
    const QString path = names.join(QLatin1Char('.'));
    if (!path.isEmpty() && !paths.contains(path))
        paths << path;
}

} // namespace

Result<std::shared_ptr<const CompiledPredicate>> CompiledPredicate::compile(
    const Predicate &predicate, const QString &entityName, const Schema &schema,
    const QDateTime &now)
{
    if (!schema.entity(entityName))
        return Error(QStringLiteral("predicate \"%1\": unknown entity \"%2\"")
                         .arg(predicate.format(), entityName));
    const QDateTime moment = now.isValid() ? now : QDateTime::currentDateTimeUtc();
    auto root = bindNode(rebasedToNow(predicate, moment), entityName, schema);
    if (!root)
        return root.error();
    auto compiled = std::make_shared<CompiledPredicate>();
    compiled->m_root = root.value();
    SqlWriter writer;
    const SqlWriter::Sql condition = writer.node(*compiled->m_root);
    compiled->m_sql = condition.text;
    compiled->m_bindings = condition.bindings;
    collectRelationshipPaths(*compiled->m_root, compiled->m_relationshipPaths);
    return std::shared_ptr<const CompiledPredicate>(compiled);
}

bool CompiledPredicate::matches(const ManagedObject &object) const
{
    return evaluateNode(*m_root, object);
}

// ---- Predicate entry points that need the schema -------------------------------------------

Result<bool> Predicate::evaluate(const ManagedObject &object, const Schema &schema,
                                 const QDateTime &now) const
{
    auto compiled = CompiledPredicate::compile(*this, object.entityName(), schema, now);
    if (!compiled)
        return compiled.error();
    return compiled.value()->matches(object);
}

Status Predicate::applyTo(FetchRequest &request, const Schema &schema, const QDateTime &now) const
{
    auto compiled = CompiledPredicate::compile(*this, request.entityName, schema, now);
    if (!compiled)
        return compiled.error();
    std::shared_ptr<const CompiledPredicate> c = compiled.value();
    request.whereSql = c->whereSql();
    request.bindings = c->bindings();
    request.matches = [c](const ManagedObject &object) { return c->matches(object); };
    request.relationshipPaths = c->relationshipPaths();
    return {};
}

Result<FetchRequest> fetchRequest(const QString &entity, const Predicate &predicate,
                                  const Schema &schema, const QDateTime &now)
{
    FetchRequest request(entity);
    const Status status = predicate.applyTo(request, schema, now);
    if (!status)
        return status.error();
    return request;
}

// ---- SQL functions --------------------------------------------------------------------------

namespace {

void sqlFold(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded =
        foldForComparison(QString::fromUtf8(text, bytes), sqlite3_value_int(argv[1])).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

int registerPredicateSqlFunctions(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, "tessivar_fold", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sqlFold,
                                      nullptr, nullptr, nullptr);
}

} // namespace tessivar
