#include "store/Predicate.h"

#include "store/ManagedObject.h"
#include "store/ObjectId.h"
#include "store/PredicateParser.h"
#include "store/RelativeDate.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

// The record a QVariant holds as a pointer of any record class; null for anything else.
const ManagedObject *recordOf(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject)  // a record class that adds QObject
        return dynamic_cast<const ManagedObject *>(value.value<QObject *>());
    const QMetaObject *meta = type.metaObject();
    if (!(type.flags() & QMetaType::PointerToGadget) || !meta
        || !meta->inherits(&ManagedObject::staticMetaObject))
        return nullptr;
    // Record classes derive from ManagedObject alone, so the pointer needs no adjusting.
    return *static_cast<const ManagedObject *const *>(value.constData());
}

} // namespace

struct Predicate::Node {
    Kind kind = Kind::True;
    PredicateExpression left;
    PredicateExpression right;
    PredicateOperator op = PredicateOperator::Equal;
    PredicateModifier modifier = PredicateModifier::Direct;
    int options = 0;
    QList<Predicate> subpredicates;
};

// ---- expressions ----------------------------------------------------------------------------

PredicateExpression PredicateExpression::constant(const QVariant &value)
{
    PredicateExpression e;
    e.m_value = normalizedConstant(value);
    return e;
}

PredicateExpression PredicateExpression::keyPath(const QString &path)
{
    PredicateExpression e;
    e.m_isKeyPath = true;
    e.m_keyPath = path;
    return e;
}

QVariant PredicateExpression::normalizedConstant(const QVariant &value)
{
    if (!value.isValid())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QDateTime:
        return QVariant(value.toDateTime().toUTC());
    case QMetaType::QString:
        return QVariant(storedText(value.toString()));
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(storedText(s));
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &v : value.toList())
            list.append(normalizedConstant(v));
        return list;
    }
    default:
        break;
    }
    if (value.typeId() == QMetaType::Nullptr)
        return QVariant();
    // Records stand in predicates by the URI of their identifier.
    if (value.typeId() == qMetaTypeId<ObjectId>())
        return QVariant(value.value<ObjectId>().uri());
    if (const ManagedObject *object = recordOf(value))
        return QVariant(object->objectId().uri());
    return value;
}

bool PredicateExpression::hasUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString PredicateExpression::storedText(const QString &text)
{
    // The store's own conversion, so that both can never drift apart.
    return hasUnpairedSurrogate(text) ? QString::fromUtf8(text.toUtf8()) : text;
}

bool PredicateExpression::constantsEqual(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!constantsEqual(la[i], lb[i]))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.typeId() == qMetaTypeId<RelativeDate>())
        return a.value<RelativeDate>() == b.value<RelativeDate>();
    return a == b;
}

bool PredicateExpression::operator==(const PredicateExpression &other) const
{
    if (m_isKeyPath != other.m_isKeyPath)
        return false;
    if (m_isKeyPath)
        return m_keyPath == other.m_keyPath;
    return constantsEqual(m_value, other.m_value);
}

namespace {

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString doubleText(double d)
{
    QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
        && !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

QString constantText(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("nil");
    switch (v.typeId()) {
    case QMetaType::QString:
        return quoted(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return doubleText(v.toDouble());
    case QMetaType::QDateTime:
        return QStringLiteral("DATE(%1)").arg(
            quoted(v.toDateTime().toUTC().toString(Qt::ISODateWithMs)));
    case QMetaType::QUrl:
        return QStringLiteral("OBJECT(%1)").arg(quoted(v.toUrl().toString(QUrl::FullyEncoded)));
    case QMetaType::QByteArray:
        return QStringLiteral("DATA(%1)").arg(
            quoted(QString::fromLatin1(v.toByteArray().toBase64())));
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : v.toList())
            items.append(constantText(item));
        return QStringLiteral("{") + items.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    default:
        break;
    }
    if (v.typeId() == qMetaTypeId<RelativeDate>()) {
        const RelativeDate r = v.value<RelativeDate>();
        return QStringLiteral("RELATIVEDATE(%1, %2)")
            .arg(doubleText(r.timeIntervalSinceNow()))
            .arg(r.dateUnits());
    }
    return QStringLiteral("<%1>").arg(QString::fromLatin1(v.typeName()));
}

QString keyPathText(const QString &path)
{
    if (path == QLatin1String("SELF"))
        return path;
    QStringList segments = path.split(QLatin1Char('.'));
    for (QString &segment : segments)
        if (PredicateParser::isReservedWord(segment))
            segment.prepend(QLatin1Char('#'));
    return segments.join(QLatin1Char('.'));
}

} // namespace

QString PredicateExpression::format() const
{
    return m_isKeyPath ? keyPathText(m_keyPath) : constantText(m_value);
}

QString operatorName(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Equal: return QStringLiteral("==");
    case PredicateOperator::NotEqual: return QStringLiteral("!=");
    case PredicateOperator::Less: return QStringLiteral("<");
    case PredicateOperator::LessOrEqual: return QStringLiteral("<=");
    case PredicateOperator::Greater: return QStringLiteral(">");
    case PredicateOperator::GreaterOrEqual: return QStringLiteral(">=");
    case PredicateOperator::Between: return QStringLiteral("BETWEEN");
    case PredicateOperator::In: return QStringLiteral("IN");
    case PredicateOperator::Contains: return QStringLiteral("CONTAINS");
    case PredicateOperator::BeginsWith: return QStringLiteral("BEGINSWITH");
    case PredicateOperator::EndsWith: return QStringLiteral("ENDSWITH");
    case PredicateOperator::Like: return QStringLiteral("LIKE");
    }
    return QString();
}

// ---- predicates -----------------------------------------------------------------------------

Predicate::Predicate() : m_node(std::make_shared<Node>()) {}

Predicate Predicate::truePredicate()
{
    return Predicate();
}

Predicate Predicate::falsePredicate()
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::False;
    return Predicate(node);
}

Predicate Predicate::comparison(const PredicateExpression &left, PredicateOperator op,
                                const PredicateExpression &right, PredicateModifier modifier,
                                int options)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Comparison;
    node->left = left;
    node->right = right;
    node->op = op;
    node->modifier = modifier;
    node->options = options & (CaseInsensitive | DiacriticInsensitive);
    return Predicate(node);
}

// A compound of one operand is that operand, of none the neutral constant: the printed form
// then reads back as the same predicate.
Predicate Predicate::andPredicate(const QList<Predicate> &subpredicates)
{
    if (subpredicates.isEmpty())
        return truePredicate();
    if (subpredicates.size() == 1)
        return subpredicates.first();
    auto node = std::make_shared<Node>();
    node->kind = Kind::And;
    node->subpredicates = subpredicates;
    return Predicate(node);
}

Predicate Predicate::orPredicate(const QList<Predicate> &subpredicates)
{
    if (subpredicates.isEmpty())
        return falsePredicate();
    if (subpredicates.size() == 1)
        return subpredicates.first();
    auto node = std::make_shared<Node>();
    node->kind = Kind::Or;
    node->subpredicates = subpredicates;
    return Predicate(node);
}

Predicate Predicate::notPredicate(const Predicate &subpredicate)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Not;
    node->subpredicates = {subpredicate};
    return Predicate(node);
}

Result<Predicate> Predicate::fromFormat(const QString &format, const QVariantList &arguments)
{
    return PredicateParser::parse(format, arguments);
}

Predicate::Kind Predicate::kind() const { return m_node->kind; }
bool Predicate::isCompound() const
{
    return m_node->kind == Kind::And || m_node->kind == Kind::Or || m_node->kind == Kind::Not;
}
PredicateExpression Predicate::left() const { return m_node->left; }
PredicateExpression Predicate::right() const { return m_node->right; }
PredicateOperator Predicate::op() const { return m_node->op; }
PredicateModifier Predicate::modifier() const { return m_node->modifier; }
int Predicate::options() const { return m_node->options; }
QList<Predicate> Predicate::subpredicates() const { return m_node->subpredicates; }

namespace {

int listDepth(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return 0;
    int deepest = 0;
    for (const QVariant &item : value.toList())
        deepest = std::max(deepest, listDepth(item));
    return deepest + 1;
}

} // namespace

int Predicate::nestingDepth() const
{
    const Node &n = *m_node;
    int deepest = 0;
    if (n.kind == Kind::Comparison) {
        if (n.left.isConstant())
            deepest = listDepth(n.left.constantValue());
        if (n.right.isConstant())
            deepest = std::max(deepest, listDepth(n.right.constantValue()));
    }
    for (const Predicate &sub : n.subpredicates)
        deepest = std::max(deepest, sub.nestingDepth());
    return deepest + 1;
}

bool Predicate::operator==(const Predicate &other) const
{
    if (m_node == other.m_node)
        return true;
    const Node &a = *m_node, &b = *other.m_node;
    if (a.kind != b.kind)
        return false;
    if (a.kind == Kind::Comparison)
        return a.op == b.op && a.modifier == b.modifier && a.options == b.options
            && a.left == b.left && a.right == b.right;
    return a.subpredicates == b.subpredicates;
}

QString Predicate::format() const
{
    const Node &n = *m_node;
    switch (n.kind) {
    case Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case Kind::Not:
        return QStringLiteral("NOT (%1)").arg(n.subpredicates.first().format());
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const Predicate &sub : n.subpredicates) {
            const bool wrap = sub.kind() == Kind::And || sub.kind() == Kind::Or;
            parts.append(wrap ? QStringLiteral("(%1)").arg(sub.format()) : sub.format());
        }
        return parts.join(n.kind == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case Kind::Comparison:
        break;
    }
    QString text;
    switch (n.modifier) {
    case PredicateModifier::Any: text = QStringLiteral("ANY "); break;
    case PredicateModifier::All: text = QStringLiteral("ALL "); break;
    case PredicateModifier::None: text = QStringLiteral("NONE "); break;
    case PredicateModifier::Direct: break;
    }
    text += n.left.format() + QLatin1Char(' ') + operatorName(n.op);
    if (n.options) {
        text += QLatin1Char('[');
        if (n.options & CaseInsensitive)
            text += QLatin1Char('c');
        if (n.options & DiacriticInsensitive)
            text += QLatin1Char('d');
        text += QLatin1Char(']');
    }
    return text + QLatin1Char(' ') + n.right.format();
}

// ---- relative dates -------------------------------------------------------------------------

namespace {

QVariant rebasedConstant(const QVariant &value, const QDateTime &now, bool *changed)
{
    if (value.typeId() == qMetaTypeId<RelativeDate>()) {
        *changed = true;
        return QVariant(value.value<RelativeDate>().dateRelativeTo(now).toUTC());
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = rebasedConstant(item, now, changed);
        return list;
    }
    return value;
}

} // namespace

Predicate rebasedToNow(const Predicate &predicate, const QDateTime &now)
{
    switch (predicate.kind()) {
    case Predicate::Kind::True:
    case Predicate::Kind::False:
        return predicate;
    case Predicate::Kind::And:
    case Predicate::Kind::Or:
    case Predicate::Kind::Not: {
        QList<Predicate> subs;
        for (const Predicate &sub : predicate.subpredicates())
            subs.append(rebasedToNow(sub, now));
        if (predicate.kind() == Predicate::Kind::Not)
            return Predicate::notPredicate(subs.first());
        return predicate.kind() == Predicate::Kind::And ? Predicate::andPredicate(subs)
                                                        : Predicate::orPredicate(subs);
    }
    case Predicate::Kind::Comparison:
        break;
    }
    bool changed = false;
    auto rebaseSide = [&](const PredicateExpression &e) {
        if (e.isKeyPath())
            return e;
        return PredicateExpression::constant(rebasedConstant(e.constantValue(), now, &changed));
    };
    const PredicateExpression left = rebaseSide(predicate.left());
    const PredicateExpression right = rebaseSide(predicate.right());
    if (!changed)
        return predicate;
    return Predicate::comparison(left, predicate.op(), right, predicate.modifier(),
                                 predicate.options());
}

bool containsRelativeDate(const Predicate &predicate)
{
    return rebasedToNow(predicate, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) != predicate;
}

} // namespace tessivar
