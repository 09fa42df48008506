#include "store/PredicateArchive.h"

#include "base/Archive.h"
#include "store/RelativeDate.h"

#include <QVariantMap>

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

constexpr int envelopeVersion = 1;

// A predicate nested as deep as the parser allows must fit the archive: each level of
// AND/OR/NOT takes two archive levels (the dictionary and its list of subpredicates), a
// list constant one, and the envelope, operand and constant dictionaries add the rest.
static_assert(2 * Predicate::maxNestingDepth + 2 <= Archive::maxDepth,
              "archived predicates would outgrow the archive's nesting limit");

QString tooDeep()
{
    return QStringLiteral("the predicate is nested deeper than %1 levels")
        .arg(Predicate::maxNestingDepth);
}

const QString kClass = QStringLiteral("class");
const QString kVersion = QStringLiteral("version");

QString modifierName(PredicateModifier m)
{
    switch (m) {
    case PredicateModifier::Any: return QStringLiteral("any");
    case PredicateModifier::All: return QStringLiteral("all");
    case PredicateModifier::None: return QStringLiteral("none");
    case PredicateModifier::Direct: break;
    }
    return QStringLiteral("direct");
}

QVariant encodeConstant(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<RelativeDate>()) {
        const RelativeDate r = value.value<RelativeDate>();
        QVariantMap map;
        map.insert(kClass, QStringLiteral("RelativeDate"));
        map.insert(QStringLiteral("dateUnits"), qint64(r.dateUnits()));
        map.insert(QStringLiteral("timeIntervalSinceNow"), float(r.timeIntervalSinceNow()));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(encodeConstant(item));
        return list;
    }
    return value;
}

QVariantMap encodeExpression(const PredicateExpression &e)
{
    QVariantMap map;
    if (e.isKeyPath())
        map.insert(QStringLiteral("keyPath"), e.keyPath());
    else
        map.insert(QStringLiteral("constant"), encodeConstant(e.constantValue()));
    return map;
}

QVariantMap encodePredicate(const Predicate &p)
{
    QVariantMap map;
    switch (p.kind()) {
    case Predicate::Kind::True:
        map.insert(QStringLiteral("type"), QStringLiteral("true"));
        return map;
    case Predicate::Kind::False:
        map.insert(QStringLiteral("type"), QStringLiteral("false"));
        return map;
    case Predicate::Kind::And:
    case Predicate::Kind::Or:
    case Predicate::Kind::Not: {
        const char *type = p.kind() == Predicate::Kind::And  ? "and"
                         : p.kind() == Predicate::Kind::Or ? "or"
                                                           : "not";
        map.insert(QStringLiteral("type"), QString::fromLatin1(type));
        QVariantList subs;
        for (const Predicate &sub : p.subpredicates())
            subs.append(encodePredicate(sub));
        map.insert(QStringLiteral("subpredicates"), subs);
        return map;
    }
    case Predicate::Kind::Comparison:
        break;
    }
    map.insert(QStringLiteral("type"), QStringLiteral("comparison"));
    map.insert(QStringLiteral("operator"), operatorName(p.op()));
    map.insert(QStringLiteral("modifier"), modifierName(p.modifier()));
    map.insert(QStringLiteral("options"), qint64(p.options()));
    map.insert(QStringLiteral("left"), encodeExpression(p.left()));
    map.insert(QStringLiteral("right"), encodeExpression(p.right()));
    return map;
}

struct DecodeError {
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw DecodeError{message};
}

QVariant decodeConstant(const QVariant &value, int depth)
{
    if (depth > Predicate::maxNestingDepth)
        fail(tooDeep());
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        if (map.value(kClass).toString() != QLatin1String("RelativeDate"))
            fail(QStringLiteral("unknown constant class \"%1\"")
                     .arg(map.value(kClass).toString()));
        const QVariant units = map.value(QStringLiteral("dateUnits"));
        const QVariant offset = map.value(QStringLiteral("timeIntervalSinceNow"));
        if (units.typeId() != QMetaType::LongLong
            || std::abs(units.toLongLong()) > std::numeric_limits<int>::max())
            fail(QStringLiteral("RelativeDate without an integer \"dateUnits\""));
        if ((offset.typeId() != QMetaType::Float && offset.typeId() != QMetaType::Double)
            || !std::isfinite(offset.toFloat()))
            fail(QStringLiteral("RelativeDate without a number \"timeIntervalSinceNow\""));
        return QVariant::fromValue(
            RelativeDate(double(offset.toFloat()), int(units.toLongLong())));
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(decodeConstant(item, depth + 1));
        return list;
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
        return value;
    default:
        fail(QStringLiteral("unsupported constant of type %1")
                 .arg(QString::fromLatin1(value.typeName())));
    }
}

PredicateExpression decodeExpression(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        fail(QStringLiteral("an operand is not a dictionary"));
    const QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("keyPath"))) {
        const QString path = map.value(QStringLiteral("keyPath")).toString();
        if (path.isEmpty() || path.split(QLatin1Char('.')).contains(QString()))
            fail(QStringLiteral("an empty or malformed key path"));
        return PredicateExpression::keyPath(path);
    }
    if (!map.contains(QStringLiteral("constant")))
        fail(QStringLiteral("an operand has neither key path nor constant"));
    return PredicateExpression::constant(decodeConstant(map.value(QStringLiteral("constant")), 0));
}

Predicate decodePredicate(const QVariant &value, int depth)
{
    if (depth > Predicate::maxNestingDepth)
        fail(tooDeep());
    if (value.typeId() != QMetaType::QVariantMap)
        fail(QStringLiteral("a predicate is not a dictionary"));
    const QVariantMap map = value.toMap();
    const QString type = map.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("true"))
        return Predicate::truePredicate();
    if (type == QLatin1String("false"))
        return Predicate::falsePredicate();
    if (type == QLatin1String("and") || type == QLatin1String("or")
        || type == QLatin1String("not")) {
        const QVariant subsValue = map.value(QStringLiteral("subpredicates"));
        if (subsValue.typeId() != QMetaType::QVariantList)
            fail(QStringLiteral("a compound predicate without subpredicates"));
        QList<Predicate> subs;
        for (const QVariant &sub : subsValue.toList())
            subs.append(decodePredicate(sub, depth + 1));
        if (type == QLatin1String("not")) {
            if (subs.size() != 1)
                fail(QStringLiteral("NOT needs exactly one subpredicate"));
            return Predicate::notPredicate(subs.first());
        }
        return type == QLatin1String("and") ? Predicate::andPredicate(subs)
                                            : Predicate::orPredicate(subs);
    }
    if (type != QLatin1String("comparison"))
        fail(QStringLiteral("unknown predicate type \"%1\"").arg(type));
    static const QList<PredicateOperator> operators = {
        PredicateOperator::Equal, PredicateOperator::NotEqual, PredicateOperator::Less,
        PredicateOperator::LessOrEqual, PredicateOperator::Greater,
        PredicateOperator::GreaterOrEqual, PredicateOperator::Between, PredicateOperator::In,
        PredicateOperator::Contains, PredicateOperator::BeginsWith, PredicateOperator::EndsWith,
        PredicateOperator::Like};
    const QString opName = map.value(QStringLiteral("operator")).toString();
    PredicateOperator op = PredicateOperator::Equal;
    bool found = false;
    for (PredicateOperator candidate : operators) {
        if (operatorName(candidate) == opName) {
            op = candidate;
            found = true;
        }
    }
    if (!found)
        fail(QStringLiteral("unknown operator \"%1\"").arg(opName));
    const QString modifierText = map.value(QStringLiteral("modifier")).toString();
    PredicateModifier modifier = PredicateModifier::Direct;
    if (modifierText == QLatin1String("any"))
        modifier = PredicateModifier::Any;
    else if (modifierText == QLatin1String("all"))
        modifier = PredicateModifier::All;
    else if (modifierText == QLatin1String("none"))
        modifier = PredicateModifier::None;
    else if (modifierText != QLatin1String("direct"))
        fail(QStringLiteral("unknown modifier \"%1\"").arg(modifierText));
    const qint64 options = map.value(QStringLiteral("options")).toLongLong();
    if (options & ~qint64(CaseInsensitive | DiacriticInsensitive))
        fail(QStringLiteral("unknown comparison options %1").arg(options));
    const PredicateExpression left = decodeExpression(map.value(QStringLiteral("left")));
    const PredicateExpression right = decodeExpression(map.value(QStringLiteral("right")));
    if (op == PredicateOperator::Between
        && (right.isKeyPath() || right.constantValue().toList().size() != 2
            || right.constantValue().typeId() != QMetaType::QVariantList))
        fail(QStringLiteral("BETWEEN without a list of two bounds"));
    return Predicate::comparison(left, op, right, modifier, int(options));
}

// Why a constant cannot be kept (empty when it can), for a clearer message than reading
// back would give.
QString constantProblem(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<RelativeDate>()) {
        const RelativeDate r = value.value<RelativeDate>();
        if (!RelativeDate::isValidOffset(r.timeIntervalSinceNow()))
            return QStringLiteral("a relative date's offset of %1 s does not fit 32 bits")
                .arg(r.timeIntervalSinceNow());
        if (!RelativeDate::isValidUnits(r.dateUnits()))
            return QStringLiteral("a relative date's units %1 are out of range")
                .arg(r.dateUnits());
    }
    if (value.typeId() == QMetaType::QVariantList)
        for (const QVariant &item : value.toList())
            if (const QString problem = constantProblem(item); !problem.isEmpty())
                return problem;
    return {};
}

QString storageProblem(const Predicate &p)
{
    for (const Predicate &sub : p.subpredicates())
        if (const QString problem = storageProblem(sub); !problem.isEmpty())
            return problem;
    if (p.kind() != Predicate::Kind::Comparison)
        return {};
    for (const PredicateExpression &e : {p.left(), p.right()}) {
        if (e.isKeyPath()) {
            if (e.keyPath().isEmpty() || e.keyPath().split(QLatin1Char('.')).contains(QString()))
                return QStringLiteral("the key path \"%1\" is empty or malformed")
                    .arg(e.keyPath());
        } else if (const QString problem = constantProblem(e.constantValue());
                   !problem.isEmpty()) {
            return problem;
        }
    }
    return {};
}

// What unarchive() gives back for a constant: relative dates narrowed to the archive's
// precision, everything else as it is.
QVariant archivedConstant(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<RelativeDate>())
        return QVariant::fromValue(value.value<RelativeDate>().archived());
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(archivedConstant(item));
        return list;
    }
    return value;
}

Predicate archivedForm(const Predicate &p)
{
    QList<Predicate> subs;
    for (const Predicate &sub : p.subpredicates())
        subs.append(archivedForm(sub));
    switch (p.kind()) {
    case Predicate::Kind::True:
    case Predicate::Kind::False:
        return p;
    case Predicate::Kind::Not:
        return Predicate::notPredicate(subs.first());
    case Predicate::Kind::And:
        return Predicate::andPredicate(subs);
    case Predicate::Kind::Or:
        return Predicate::orPredicate(subs);
    case Predicate::Kind::Comparison:
        break;
    }
    auto side = [](const PredicateExpression &e) {
        return e.isKeyPath() ? e
                             : PredicateExpression::constant(archivedConstant(e.constantValue()));
    };
    return Predicate::comparison(side(p.left()), p.op(), side(p.right()), p.modifier(),
                                 p.options());
}

} // namespace

Result<QByteArray> ArchivedFilter::archive(const tessivar::Predicate &predicate)
{
    const QString what = QStringLiteral("predicate \"%1\"").arg(predicate.format());
    // Only a predicate built in code can be this deep; it could not be read back.
    if (predicate.nestingDepth() > Predicate::maxNestingDepth)
        return Error(QStringLiteral("predicate: %1").arg(tooDeep()));
    if (const QString problem = storageProblem(predicate); !problem.isEmpty())
        return Error(QStringLiteral("%1 cannot be stored: %2").arg(what, problem));
    QVariantMap envelope;
    envelope.insert(kClass, QStringLiteral("Predicate"));
    envelope.insert(kVersion, qint64(envelopeVersion));
    envelope.insert(QStringLiteral("predicate"), encodePredicate(predicate));
    auto bytes = Archive::archive(envelope, what);
    if (!bytes)
        return bytes;
    // A saved filter that does not read back is lost at the next launch: whatever slipped
    // past the checks above is refused now, while the caller can still say so.
    auto back = unarchive(bytes.value(), what);
    if (!back)
        return Error(QStringLiteral("%1 cannot be stored, it would not read back: %2")
                         .arg(what, back.errorMessage()));
    if (!back->isPredicate() || back->predicate() != archivedForm(predicate))
        return Error(QStringLiteral("%1 cannot be stored: it would read back changed as \"%2\"")
                         .arg(what, back->predicate().format()));
    return bytes;
}

Result<QByteArray> ArchivedFilter::archive(const QUrl &uri)
{
    if (!uri.isValid() || uri.isEmpty())
        return Error(QStringLiteral("archived filter: the URI \"%1\" is not valid")
                         .arg(uri.toString()));
    QVariantMap envelope;
    envelope.insert(kClass, QStringLiteral("URI"));
    envelope.insert(kVersion, qint64(envelopeVersion));
    envelope.insert(QStringLiteral("uri"), uri);
    const QString what = QStringLiteral("URI \"%1\"").arg(uri.toString());
    auto bytes = Archive::archive(envelope, what);
    if (!bytes)
        return bytes;
    auto back = unarchive(bytes.value(), what);
    if (!back || !back->isUri() || back->uri() != uri)
        return Error(QStringLiteral("archived filter: the %1 would not read back").arg(what));
    return bytes;
}

Result<ArchivedFilter> ArchivedFilter::unarchive(const QByteArray &bytes, const QString &what)
{
    const QString name = what.isEmpty() ? QStringLiteral("archived filter") : what;
    auto decoded = Archive::unarchive(bytes, name);
    if (!decoded)
        return decoded.error();
    try {
        if (decoded->typeId() != QMetaType::QVariantMap)
            fail(QStringLiteral("not a filter archive"));
        const QVariantMap envelope = decoded->toMap();
        const QString cls = envelope.value(kClass).toString();
        const QVariant version = envelope.value(kVersion);
        if (version.typeId() != QMetaType::LongLong)
            fail(QStringLiteral("no format version"));
        if (version.toLongLong() > envelopeVersion || version.toLongLong() < 1)
            fail(QStringLiteral("format version %1 is not supported (newest known: %2)")
                     .arg(version.toLongLong())
                     .arg(envelopeVersion));
        ArchivedFilter filter;
        if (cls == QLatin1String("URI")) {
            const QVariant uri = envelope.value(QStringLiteral("uri"));
            if (uri.typeId() != QMetaType::QUrl || !uri.toUrl().isValid())
                fail(QStringLiteral("the URI is missing or malformed"));
            filter.m_kind = Kind::Uri;
            filter.m_uri = uri.toUrl();
            return filter;
        }
        if (cls != QLatin1String("Predicate"))
            fail(QStringLiteral("unknown archived class \"%1\"").arg(cls));
        filter.m_kind = Kind::Predicate;
        filter.m_predicate = decodePredicate(envelope.value(QStringLiteral("predicate")), 0);
        // Also refused: lists inside a deep compound, which the parser would not accept.
        if (filter.m_predicate.nestingDepth() > Predicate::maxNestingDepth)
            fail(tooDeep());
        return filter;
    } catch (const DecodeError &e) {
        return Error(QStringLiteral("%1: %2").arg(name, e.message));
    }
}

Result<QByteArray> archivePredicate(const Predicate &predicate)
{
    return ArchivedFilter::archive(predicate);
}

Result<Predicate> unarchivePredicate(const QByteArray &bytes, const QString &what)
{
    auto filter = ArchivedFilter::unarchive(bytes, what);
    if (!filter)
        return filter.error();
    if (!filter->isPredicate())
        return Error(QStringLiteral("%1: holds a record URI, not a predicate")
                         .arg(what.isEmpty() ? QStringLiteral("archived filter") : what));
    return filter->predicate();
}

} // namespace tessivar
