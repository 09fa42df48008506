#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace tessivar {

class ManagedObject;
struct FetchRequest;
struct Schema;

enum class PredicateOperator {
    Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
    Between, In, Contains, BeginsWith, EndsWith, Like
};

// How a comparison treats a key path that reaches through to-many relationships.
enum class PredicateModifier { Direct, Any, All, None };

enum PredicateOption { CaseInsensitive = 1, DiacriticInsensitive = 2 };

// One side of a comparison: a constant or a key path. Constants are nil (invalid QVariant),
// QString, qint64, double, bool, QDateTime (UTC), QByteArray, RelativeDate, QUrl (the URI of
// a record's identifier, standing for that record) or a QVariantList of those. Key paths are
// dot-separated; "SELF" is the record itself; "@count", "@max", "@min", "@sum", "@avg"
// aggregate over the to-many part before them ("mySpecies.@max.prob").
class PredicateExpression {
public:
    PredicateExpression() = default;
    static PredicateExpression constant(const QVariant &value);
    static PredicateExpression keyPath(const QString &path);

    bool isKeyPath() const { return m_isKeyPath; }
    bool isConstant() const { return !m_isKeyPath; }
    const QVariant &constantValue() const { return m_value; }
    QString keyPath() const { return m_keyPath; }

    QString format() const;
    bool operator==(const PredicateExpression &other) const;
    bool operator!=(const PredicateExpression &other) const { return !(*this == other); }

    // Widens numbers to qint64/double, turns nested lists into QVariantList and text into
    // storedText().
    static QVariant normalizedConstant(const QVariant &value);
    // Text as the store keeps it: an unpaired UTF-16 surrogate cannot be written as UTF-8
    // and becomes '?', as it does in the file. Comparing in memory in this form gives the
    // answers SQL gives.
    static QString storedText(const QString &text);
    static bool hasUnpairedSurrogate(const QString &text);
    static bool constantsEqual(const QVariant &a, const QVariant &b);

private:
    bool m_isKeyPath = false;
    QString m_keyPath;
    QVariant m_value;
};

// A predicate over records: comparisons, AND/OR/NOT, and the constant true/false predicates.
// Immutable value type with shared nodes, cheap to copy, safe to share between threads.
// Built from format strings ("mySpecies.@max.prob BETWEEN { 0.6 , 0.7 }",
// "ANY mySpecies.myTaxon.group == %@"), printed back by format(), evaluated on a record,
// compiled to SQL for fetches (PredicateSql.h) and archived (PredicateArchive.h).
class Predicate {
public:
    enum class Kind { True, False, Comparison, And, Or, Not };

    Predicate(); // the true predicate
    static Predicate truePredicate();
    static Predicate falsePredicate();
    static Predicate comparison(const PredicateExpression &left, PredicateOperator op,
                                const PredicateExpression &right,
                                PredicateModifier modifier = PredicateModifier::Direct,
                                int options = 0);
    static Predicate andPredicate(const QList<Predicate> &subpredicates);
    static Predicate orPredicate(const QList<Predicate> &subpredicates);
    static Predicate notPredicate(const Predicate &subpredicate);

    // Parses a format string. %@ takes the next argument as a constant (QString, number,
    // bool, QDateTime, RelativeDate, QUrl, QVariantList, invalid for nil), %K as a key path,
    // %d %i %ld %lld %u %lu as an integer, %f %lf as a double. Integers beyond 64 bits,
    // numbers that are not finite, relative dates the archive cannot hold and text with an
    // unpaired UTF-16 surrogate are refused, in the format and in the arguments.
    static Result<Predicate> fromFormat(const QString &format, const QVariantList &arguments = {});

    // A canonical format string that parses back to an equal predicate.
    QString format() const;

    Kind kind() const;
    bool isCompound() const;
    // Comparison parts (defaults for other kinds).
    PredicateExpression left() const;
    PredicateExpression right() const;
    PredicateOperator op() const;
    PredicateModifier modifier() const;
    int options() const;
    // Operands of AND/OR, the single operand of NOT, empty otherwise.
    QList<Predicate> subpredicates() const;

    // The deepest nesting a predicate may have: one level for each AND, OR and NOT, one
    // for the comparison and one for each list inside its constants. The parser refuses
    // deeper formats and the archive deeper data, so that whatever parses can be printed,
    // archived, read back and fetched through SQL, and nothing deep enough to exhaust the
    // stack gets in. SQLite's parser carries about 75 alternating AND/OR levels over the
    // costliest comparisons; the rest is left for key paths through several to-one
    // relationships and for callers that combine filters.
    static constexpr int maxNestingDepth = 48;
    // This predicate's nesting, counted as for maxNestingDepth.
    int nestingDepth() const;

    bool operator==(const Predicate &other) const;
    bool operator!=(const Predicate &other) const { return !(*this == other); }

    // Evaluates on one record in memory, with the same answer the SQL form gives. Relative
    // dates count from `now` (the clock when invalid). Errors name unknown keys or constants
    // of the wrong kind.
    Result<bool> evaluate(const ManagedObject &object, const Schema &schema,
                          const QDateTime &now = {}) const;

    // Fills whereSql, bindings and matches of `request` (for request.entityName) so that the
    // SQL and the in-memory test agree; relative dates count from `now` (the clock when
    // invalid). The request is left unchanged on error.
    Status applyTo(FetchRequest &request, const Schema &schema, const QDateTime &now = {}) const;

    struct Node;

private:
    explicit Predicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

// A fetch request for `entity` restricted by `predicate`.
Result<FetchRequest> fetchRequest(const QString &entity, const Predicate &predicate,
                                  const Schema &schema, const QDateTime &now = {});

// Replaces, at every depth, each RelativeDate constant by the concrete date it stands for
// at `now` (offset at single precision); everything else is kept as it is.
Predicate rebasedToNow(const Predicate &predicate, const QDateTime &now);
// Whether the predicate holds a RelativeDate constant anywhere.
bool containsRelativeDate(const Predicate &predicate);

QString operatorName(PredicateOperator op);

} // namespace tessivar
