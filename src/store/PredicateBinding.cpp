#include "store/PredicateBinding.h"

#include "store/ObjectId.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace tessivar {
namespace predicate_detail {

QString objectKey(const QString &entity, qint64 pk)
{
    return entity + QLatin1Char(':') + QString::number(pk);
}

QString globPattern(const QString &likePattern)
{
    QString out;
    for (QChar c : likePattern) {
        if (c == QLatin1Char('['))
            out += QStringLiteral("[[]");
        else
            out += c;
    }
    return out;
}

namespace {

// ---- binding to the schema ------------------------------------------------------------------

Error bindError(const Predicate &p, const QString &problem)
{
    return Error(QStringLiteral("predicate \"%1\": %2").arg(p.format(), problem));
}

Result<BoundPath> bindPath(const Predicate &p, const QString &keyPath, const QString &rootEntity,
                           const Schema &schema)
{
    BoundPath path;
    path.objectEntity = rootEntity;
    path.rootEntity = rootEntity;
    if (keyPath == QLatin1String("SELF"))
        return path;
    const QStringList segments = keyPath.split(QLatin1Char('.'));
    const EntityDescription *entity = schema.entity(rootEntity);
    if (!entity)
        return bindError(p, QStringLiteral("unknown entity \"%1\"").arg(rootEntity));
    QList<Step> *target = &path.steps;
    bool sawToMany = false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        const bool last = i == segments.size() - 1;
        if (segment.startsWith(QLatin1Char('@'))) {
            static const QHash<QString, Aggregate> names = {
                {QStringLiteral("@count"), Aggregate::Count},
                {QStringLiteral("@max"), Aggregate::Max},
                {QStringLiteral("@min"), Aggregate::Min}, {QStringLiteral("@sum"), Aggregate::Sum},
                {QStringLiteral("@avg"), Aggregate::Avg}};
            if (!names.contains(segment))
                return bindError(p, QStringLiteral("unknown aggregate \"%1\"").arg(segment));
            if (!sawToMany || path.aggregate != Aggregate::None)
                return bindError(p, QStringLiteral("\"%1\" needs a to-many key path before it")
                                        .arg(segment));
            path.aggregate = names.value(segment);
            if (path.aggregate == Aggregate::Count && !last)
                return bindError(p, QStringLiteral("nothing may follow \"@count\""));
            if (path.aggregate != Aggregate::Count && last)
                return bindError(p, QStringLiteral("\"%1\" needs a key after it").arg(segment));
            target = &path.after;
            continue;
        }
        Step step;
        if (const AttributeDescription *a = entity->attribute(segment)) {
            if (!last)
                return bindError(p, QStringLiteral("\"%1\" of \"%2\" is an attribute, not a "
                                                   "relationship").arg(segment, entity->name));
            step.kind = Step::Attribute;
            step.name = segment;
            step.entity = entity->name;
            step.type = a->type;
            target->append(step);
            break;
        }
        const RelationshipDescription *r = entity->relationship(segment);
        if (!r)
            return bindError(p, QStringLiteral("entity \"%1\" has no key \"%2\"")
                                    .arg(entity->name, segment));
        const EntityDescription *destination = schema.entity(r->destination);
        if (!destination)
            return bindError(p, QStringLiteral("unknown entity \"%1\"").arg(r->destination));
        step.name = segment;
        step.entity = destination->name;
        if (r->toMany) {
            if (path.aggregate != Aggregate::None)
                return bindError(p, QStringLiteral("a to-many key may not follow an aggregate"));
            step.kind = Step::ToMany;
            step.inverse = r->inverse;
            const RelationshipDescription *inverse = destination->relationship(r->inverse);
            if (!inverse || inverse->toMany)
                return bindError(p, QStringLiteral("to-many \"%1\" has no to-one inverse")
                                        .arg(segment));
            sawToMany = true;
        } else {
            step.kind = Step::ToOne;
        }
        target->append(step);
        entity = destination;
    }
    const QList<Step> &tail = path.aggregate == Aggregate::None ? path.steps : path.after;
    if (path.aggregate == Aggregate::Count) {
        path.domain = Domain::Number;
        return path;
    }
    if (!tail.isEmpty() && tail.last().kind == Step::ToMany)
        return bindError(p, QStringLiteral("key path \"%1\" ends on a to-many relationship")
                                .arg(keyPath));
    path.collection = path.aggregate == Aggregate::None && sawToMany;
    if (tail.isEmpty() || tail.last().kind != Step::Attribute) {
        path.domain = Domain::Object;
        path.objectEntity = tail.isEmpty() ? rootEntity : tail.last().entity;
    } else {
        const AttributeType type = tail.last().type;
        switch (type) {
        case AttributeType::String: path.domain = Domain::String; break;
        case AttributeType::Date: path.domain = Domain::Date; break;
        case AttributeType::Binary: path.domain = Domain::Binary; break;
        default: path.domain = Domain::Number; break;
        }
        path.decimal = type == AttributeType::Decimal;
        path.singlePrecision = type == AttributeType::Float;
    }
    if (path.aggregate == Aggregate::Sum || path.aggregate == Aggregate::Avg) {
        if (path.domain != Domain::Number)
            return bindError(p, QStringLiteral("@sum and @avg need a numeric key"));
        path.singlePrecision = false;
    }
    if ((path.aggregate == Aggregate::Max || path.aggregate == Aggregate::Min)
        && (path.domain == Domain::Binary || path.domain == Domain::Object))
        return bindError(p, QStringLiteral("@max and @min need a text, number or date key"));
    return path;
}

Result<QVariant> domainConstant(const Predicate &p, const QVariant &c, const BoundPath &path)
{
    if (!c.isValid())
        return QVariant();
    const int type = c.typeId();
    auto wrong = [&]() {
        return bindError(p, QStringLiteral("the constant %1 does not fit the key path")
                                .arg(PredicateExpression::constant(c).format()));
    };
    switch (path.domain) {
    case Domain::String:
        if (type != QMetaType::QString)
            return wrong();
        return c;
    case Domain::Number: {
        double d = 0;
        if (type == QMetaType::Bool)
            return QVariant(qint64(c.toBool() ? 1 : 0));
        if (type == QMetaType::LongLong && !path.singlePrecision)
            return c;
        bool ok = type == QMetaType::LongLong || type == QMetaType::Double;
        if (ok)
            d = c.toDouble();
        else if (type == QMetaType::QString)
            d = c.toString().trimmed().toDouble(&ok);
        if (!ok)
            return wrong();
        // SQLite binds NaN as NULL, while in memory it would equal every number.
        if (std::isnan(d))
            return bindError(p, QStringLiteral("the constant %1 is not a number")
                                    .arg(PredicateExpression::constant(c).format()));
        // Beyond float's range a narrowed constant would be undefined; the wide one orders
        // the same against every float.
        if (path.singlePrecision && std::abs(d) <= double(std::numeric_limits<float>::max()))
            d = double(float(d));
        return QVariant(d);
    }
    case Domain::Date:
        if (type != QMetaType::QDateTime)
            return wrong();
        return QVariant(c.toDateTime().toMSecsSinceEpoch());
    case Domain::Binary:
        if (type != QMetaType::QByteArray)
            return wrong();
        return c;
    case Domain::Object: {
        if (type != QMetaType::QUrl)
            return wrong();
        const ObjectId id = ObjectId::fromUri(c.toUrl());
        if (!id.isValid())
            return bindError(p, QStringLiteral("\"%1\" is not a record URI")
                                    .arg(c.toUrl().toString()));
        // A record of another entity never matches; key 0 is no row's key.
        if (id.entityName() != path.objectEntity)
            return QVariant(objectKey(path.objectEntity, 0));
        return QVariant(objectKey(id.entityName(), id.primaryKey()));
    }
    }
    return wrong();
}

} // namespace

Result<std::shared_ptr<const Node>> bindNode(const Predicate &p, const QString &entity,
                                             const Schema &schema)
{
    auto node = std::make_shared<Node>();
    node->kind = p.kind();
    if (p.kind() != Predicate::Kind::Comparison) {
        for (const Predicate &sub : p.subpredicates()) {
            auto child = bindNode(sub, entity, schema);
            if (!child)
                return child.error();
            node->children.append(child.value());
        }
        return std::shared_ptr<const Node>(node);
    }
    if (!p.left().isKeyPath())
        return bindError(p, QStringLiteral("the left side must be a key path"));
    if (p.right().isKeyPath())
        return bindError(p, QStringLiteral("the right side must be a constant"));
    auto path = bindPath(p, p.left().keyPath(), entity, schema);
    if (!path)
        return path.error();
    node->path = path.value();
    node->op = p.op();
    node->modifier = p.modifier();
    if (node->path.collection && node->modifier == PredicateModifier::Direct)
        return bindError(p, QStringLiteral("key path \"%1\" goes through a to-many "
                                           "relationship; use ANY, ALL, NONE or an aggregate")
                                .arg(p.left().keyPath()));
    const Domain domain = node->path.domain;
    const bool textOperator = p.op() == PredicateOperator::Contains
        || p.op() == PredicateOperator::BeginsWith || p.op() == PredicateOperator::EndsWith
        || p.op() == PredicateOperator::Like;
    if (textOperator && domain != Domain::String)
        return bindError(p, QStringLiteral("%1 needs a text key path").arg(operatorName(p.op())));
    const bool ordering = p.op() == PredicateOperator::Less
        || p.op() == PredicateOperator::LessOrEqual || p.op() == PredicateOperator::Greater
        || p.op() == PredicateOperator::GreaterOrEqual || p.op() == PredicateOperator::Between;
    if (ordering && (domain == Domain::Object || domain == Domain::Binary))
        return bindError(p, QStringLiteral("records and binary data cannot be ordered"));
    // Options only concern text; the filter editor adds [c] to rows of every kind.
    node->fold = domain == Domain::String ? p.options() : 0;

    const QVariant constant = p.right().constantValue();
    QVariantList items;
    if (p.op() == PredicateOperator::In || p.op() == PredicateOperator::Between) {
        if (constant.typeId() != QMetaType::QVariantList)
            return bindError(p, QStringLiteral("%1 needs a list").arg(operatorName(p.op())));
        items = constant.toList();
        if (p.op() == PredicateOperator::Between && items.size() != 2)
            return bindError(p, QStringLiteral("BETWEEN needs a list of two bounds"));
    } else {
        items = {constant};
    }
    for (const QVariant &item : items) {
        auto value = domainConstant(p, item, node->path);
        if (!value)
            return value.error();
        QVariant v = value.value();
        if (node->fold && v.isValid())
            v = foldForComparison(v.toString(), node->fold);
        node->constants.append(v);
    }
    return std::shared_ptr<const Node>(node);
}

} // namespace predicate_detail

QString foldForComparison(const QString &text, int options)
{
    QString out = text;
    if (options & DiacriticInsensitive) {
        const QString decomposed = out.normalized(QString::NormalizationForm_D);
        out.clear();
        for (QChar c : decomposed)
            if (c.category() != QChar::Mark_NonSpacing)
                out += c;
    }
    if (options & CaseInsensitive)
        out = out.toCaseFolded();
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace tessivar
