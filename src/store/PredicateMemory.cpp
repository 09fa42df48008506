#include "store/PredicateBinding.h"

#include "store/ManagedObject.h"

namespace tessivar {
namespace predicate_detail {

namespace {

QVariant domainValueOfAttribute(const QVariant &v, AttributeType type)
{
    if (!v.isValid())
        return QVariant();
    switch (type) {
    // An unsaved value is compared as it will be stored.
    case AttributeType::String: return PredicateExpression::storedText(v.toString());
    case AttributeType::Date: return v.toDateTime().toMSecsSinceEpoch();
    case AttributeType::Decimal: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;  // SQL casts text that is no number to 0.0 as well
    }
    case AttributeType::Integer: return v.toLongLong();
    case AttributeType::Float: return double(v.toFloat());
    case AttributeType::Double: return v.toDouble();
    case AttributeType::Boolean: return qint64(v.toBool() ? 1 : 0);
    case AttributeType::Binary: return v.toByteArray();
    }
    return QVariant();
}

int compareCodePoints(const QString &a, const QString &b)
{
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Both non-nil and of one domain.
int compareDomain(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QString)
        return compareCodePoints(a.toString(), b.toString());
    if (a.typeId() == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool domainEqual(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return compareDomain(a, b) == 0;
}

// '*' any run of characters, '?' exactly one; matched per code point, like SQL GLOB.
bool globMatch(const QList<uint> &s, qsizetype si, const QList<uint> &p, qsizetype pi)
{
    qsizetype starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

bool compareOne(const QVariant &v, PredicateOperator op, const QVariantList &constants, int fold)
{
    auto folded = [fold](const QVariant &x) {
        return fold && x.typeId() == QMetaType::QString
            ? QVariant(foldForComparison(x.toString(), fold)) : x;
    };
    const QVariant value = folded(v);
    const QVariant c = constants.isEmpty() ? QVariant() : constants.first();
    switch (op) {
    case PredicateOperator::Equal: return domainEqual(value, c);
    case PredicateOperator::NotEqual: return !domainEqual(value, c);
    case PredicateOperator::In:
        for (const QVariant &item : constants)
            if (domainEqual(value, item))
                return true;
        return false;
    default:
        break;
    }
    if (!value.isValid() || !c.isValid())
        return false;
    switch (op) {
    case PredicateOperator::Less: return compareDomain(value, c) < 0;
    case PredicateOperator::LessOrEqual: return compareDomain(value, c) <= 0;
    case PredicateOperator::Greater: return compareDomain(value, c) > 0;
    case PredicateOperator::GreaterOrEqual: return compareDomain(value, c) >= 0;
    case PredicateOperator::Between:
        return constants[1].isValid() && compareDomain(value, c) >= 0
            && compareDomain(value, constants[1]) <= 0;
    case PredicateOperator::Contains: return value.toString().contains(c.toString());
    case PredicateOperator::BeginsWith: return value.toString().startsWith(c.toString());
    case PredicateOperator::EndsWith: return value.toString().endsWith(c.toString());
    case PredicateOperator::Like:
        return globMatch(value.toString().toUcs4(), 0, c.toString().toUcs4(), 0);
    default:
        return false;
    }
}

// ---- in-memory key path values -------------------------------------------------------------

bool hasToMany(const QList<Step> &steps, qsizetype from)
{
    for (qsizetype i = from; i < steps.size(); ++i)
        if (steps[i].kind == Step::ToMany)
            return true;
    return false;
}

void collect(const ManagedObject *object, const QList<Step> &steps, qsizetype i,
             QVariantList &out)
{
    if (!object) {
        if (!hasToMany(steps, i))
            out.append(QVariant());
        return;
    }
    if (i == steps.size()) {
        const ObjectId id = object->objectId();
        out.append(objectKey(id.entityName(), id.primaryKey()));
        return;
    }
    const Step &step = steps[i];
    switch (step.kind) {
    case Step::ToOne:
        collect(object->toOne(step.name), steps, i + 1, out);
        return;
    case Step::ToMany:
        for (const ManagedObject *member : object->toMany(step.name))
            collect(member, steps, i + 1, out);
        return;
    case Step::Attribute:
        out.append(domainValueOfAttribute(object->value(step.name), step.type));
        return;
    }
}

QVariant aggregateOf(const QVariantList &values, Aggregate fn, AttributeType leafType)
{
    if (fn == Aggregate::Count)
        return qint64(values.size());
    QVariant best;
    double sum = 0;
    qint64 intSum = 0;
    qint64 n = 0;
    const bool integral = leafType == AttributeType::Integer || leafType == AttributeType::Boolean;
    for (const QVariant &v : values) {
        if (!v.isValid())
            continue;
        ++n;
        if (fn == Aggregate::Max && (!best.isValid() || compareDomain(v, best) > 0))
            best = v;
        if (fn == Aggregate::Min && (!best.isValid() || compareDomain(v, best) < 0))
            best = v;
        sum += v.toDouble();
        if (integral)
            intSum += v.toLongLong();
    }
    switch (fn) {
    case Aggregate::Sum: return integral ? QVariant(intSum) : QVariant(sum);
    case Aggregate::Avg: return n ? QVariant(sum / double(n)) : QVariant();
    default: return best;
    }
}

QVariantList pathValues(const ManagedObject &object, const BoundPath &path)
{
    QVariantList out;
    if (path.aggregate == Aggregate::None) {
        collect(&object, path.steps, 0, out);
        return out;
    }
    QVariantList elements;
    collect(&object, path.steps + path.after, 0, elements);
    const AttributeType leaf = path.after.isEmpty() ? AttributeType::Integer
                                                    : path.after.last().type;
    out.append(aggregateOf(elements, path.aggregate, leaf));
    return out;
}

} // namespace

bool evaluateNode(const Node &node, const ManagedObject &object)
{
    switch (node.kind) {
    case Predicate::Kind::True: return true;
    case Predicate::Kind::False: return false;
    case Predicate::Kind::Not: return !evaluateNode(*node.children.first(), object);
    case Predicate::Kind::And:
        for (const auto &child : node.children)
            if (!evaluateNode(*child, object))
                return false;
        return true;
    case Predicate::Kind::Or:
        for (const auto &child : node.children)
            if (evaluateNode(*child, object))
                return true;
        return false;
    case Predicate::Kind::Comparison:
        break;
    }
    const QVariantList values = pathValues(object, node.path);
    switch (node.modifier) {
    case PredicateModifier::All:
        for (const QVariant &v : values)
            if (!compareOne(v, node.op, node.constants, node.fold))
                return false;
        return true;
    case PredicateModifier::None:
        for (const QVariant &v : values)
            if (compareOne(v, node.op, node.constants, node.fold))
                return false;
        return true;
    default:
        for (const QVariant &v : values)
            if (compareOne(v, node.op, node.constants, node.fold))
                return true;
        return false;
    }
}

} // namespace predicate_detail
} // namespace tessivar
