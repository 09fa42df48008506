#include "model/Record.h"

#include "base/Archive.h"
#include "store/ObjectContext.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <QSet>

namespace tessivar {

namespace {

const RelationshipDescription *inverseOf(const ManagedObject &object,
                                         const RelationshipDescription &rel)
{
    const ObjectContext *context = object.context();
    if (!context)
        return nullptr;
    const EntityDescription *dest = context->store()->schema().entity(rel.destination);
    return dest ? dest->relationship(rel.inverse) : nullptr;
}

void collectOwned(const ManagedObject &object, QHash<ObjectId, ManagedObject *> &owned)
{
    for (const RelationshipDescription &rel : object.entity().relationships) {
        if (rel.deleteRule != DeleteRule::Cascade)
            continue;
        if (rel.toMany) {
            for (ManagedObject *member : object.toMany(rel.name)) {
                if (owned.contains(member->objectId()))
                    continue;  // a cycle of cascades must not recurse forever
                owned.insert(member->objectId(), member);
                collectOwned(*member, owned);
            }
        } else if (ManagedObject *target = object.toOne(rel.name)) {
            owned.insert(target->objectId(), target);
        }
    }
}

// Archived values compare by content, so that two archives of equal values with
// different bytes (or unreadable ones, byte by byte) are told apart correctly.
bool sameValue(AttributeType type, const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (type == AttributeType::Binary) {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        if (x == y)
            return true;
        auto ux = Archive::unarchive(x);
        auto uy = Archive::unarchive(y);
        return ux.ok() && uy.ok() && ux.value() == uy.value();
    }
    return a == b;
}

} // namespace

Record::Record(std::shared_ptr<const ModelEnvironment> environment)
    : m_environment(environment ? std::move(environment) : ModelEnvironment::system())
{
}

void Record::setAttributeValue(const QString &key, const QVariant &value)
{
    setValue(key, value);
}

void Record::setAttributeValues(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (entity().attribute(it.key()))
            setAttributeValue(it.key(), it.value());
}

void Record::copyFromManagedObject(const ManagedObject &source)
{
    // Read everything first: the setters below may derive values from one another.
    QVariantMap values;
    for (const AttributeDescription &attr : entity().attributes)
        values.insert(attr.name, source.entity().attribute(attr.name) ? source.value(attr.name)
                                                                       : QVariant());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setAttributeValue(it.key(), it.value());
}

Record *Record::copy() const
{
    if (!context())
        return nullptr;
    auto *copy = dynamic_cast<Record *>(context()->insertObject(entityName()));
    if (!copy)
        return nullptr;
    copy->copyFromManagedObject(*this);
    for (const RelationshipDescription &rel : entity().relationships) {
        if (rel.toMany)
            continue;
        const RelationshipDescription *inverse = inverseOf(*this, rel);
        if (inverse && inverse->toMany)
            copy->setToOne(rel.name, toOne(rel.name));
    }
    return copy;
}

QHash<ObjectId, ManagedObject *> Record::ownedIDs() const
{
    QHash<ObjectId, ManagedObject *> owned;
    collectOwned(*this, owned);
    return owned;
}

Record *Record::deepCopy() const
{
    const QHash<ObjectId, ManagedObject *> owned = ownedIDs();
    Record *top = copy();
    if (!top)
        return nullptr;
    QHash<ObjectId, ManagedObject *> copies;
    QList<Record *> made;
    for (auto it = owned.cbegin(); it != owned.cend(); ++it) {
        auto *original = dynamic_cast<Record *>(it.value());
        if (Record *c = original ? original->copy() : nullptr) {
            copies.insert(it.key(), c);
            made.append(c);
        }
    }
    // Originals and their copies, so that one-to-one links (a session's details) can be
    // re-made between copies too; copy() leaves those out.
    QHash<Record *, const ManagedObject *> originalOf;
    originalOf.insert(top, this);
    for (auto it = owned.cbegin(); it != owned.cend(); ++it)
        if (auto *c = dynamic_cast<Record *>(copies.value(it.key())))
            originalOf.insert(c, it.value());
    copies.insert(objectId(), top);
    // Records a copy made for itself on insertion (a session's new details). One that a
    // copied record replaces would be left without an owner. They are collected before any
    // relinking, because linking either side of a one-to-one pair replaces them and the
    // order of the loop below is arbitrary.
    struct OwnLink {
        Record *copy;
        QString key;
        ManagedObject *target;
    };
    QList<OwnLink> madeOnInsert;
    QSet<ManagedObject *> copied;
    for (ManagedObject *c : std::as_const(copies))
        copied.insert(c);
    for (auto it = originalOf.cbegin(); it != originalOf.cend(); ++it)
        for (const RelationshipDescription &rel : it.key()->entity().relationships)
            if (!rel.toMany && rel.deleteRule == DeleteRule::Cascade)
                if (ManagedObject *t = it.key()->toOne(rel.name); t && !copied.contains(t))
                    madeOnInsert.append({it.key(), rel.name, t});
    for (auto it = originalOf.cbegin(); it != originalOf.cend(); ++it) {
        Record *c = it.key();
        const ManagedObject *original = it.value();
        for (const RelationshipDescription &rel : c->entity().relationships) {
            if (rel.toMany)
                continue;
            ManagedObject *target = original->toOne(rel.name);
            ManagedObject *targetCopy = target ? copies.value(target->objectId()) : nullptr;
            if (targetCopy)
                c->setToOne(rel.name, targetCopy);
        }
    }
    for (const OwnLink &link : std::as_const(madeOnInsert))
        if (link.copy->toOne(link.key) != link.target && !link.target->isDeleted())
            (void)context()->deleteObject(link.target);
    return top;
}

void Record::setRelationshipsToObjectsByIDs(const QHash<ObjectId, ManagedObject *> &copies)
{
    for (const RelationshipDescription &rel : entity().relationships) {
        if (rel.toMany)
            continue;
        ManagedObject *target = toOne(rel.name);
        if (ManagedObject *replacement = target ? copies.value(target->objectId()) : nullptr)
            setToOne(rel.name, replacement);
    }
}

bool Record::fullCompare(const ManagedObject &other) const
{
    for (const AttributeDescription &attr : entity().attributes) {
        const QVariant theirs =
            other.entity().attribute(attr.name) ? other.value(attr.name) : QVariant();
        if (!sameValue(attr.type, value(attr.name), theirs))
            return true;
    }
    return false;
}

QString Record::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return {};
    QString s = v.toString();
    if (s.isNull())
        s = QStringLiteral("");  // stored empty text is not absent
    return s;
}

void Record::setStringValue(const QString &key, const QString &value)
{
    setValue(key, value.isNull() ? QVariant() : QVariant(value));
}

QDateTime Record::dateValue(const QString &key) const
{
    return value(key).toDateTime();
}

void Record::setDateValue(const QString &key, const QDateTime &value)
{
    setValue(key, value.isValid() ? QVariant(value) : QVariant());
}

std::optional<qint64> Record::integerValue(const QString &key) const
{
    const QVariant v = value(key);
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

void Record::setIntegerValue(const QString &key, std::optional<qint64> value)
{
    setValue(key, value ? QVariant(*value) : QVariant());
}

std::optional<float> Record::floatValue(const QString &key) const
{
    const QVariant v = value(key);
    return v.isValid() ? std::optional<float>(v.toFloat()) : std::nullopt;
}

void Record::setFloatValue(const QString &key, std::optional<float> value)
{
    setValue(key, value ? QVariant(*value) : QVariant());
}

std::optional<double> Record::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

void Record::setDoubleValue(const QString &key, std::optional<double> value)
{
    setValue(key, value ? QVariant(*value) : QVariant());
}

std::optional<bool> Record::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    return v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

void Record::setBoolValue(const QString &key, std::optional<bool> value)
{
    setValue(key, value ? QVariant(*value) : QVariant());
}

QByteArray Record::binaryValue(const QString &key) const
{
    return value(key).toByteArray();
}

void Record::setBinaryValue(const QString &key, const QByteArray &value)
{
    setValue(key, value.isNull() ? QVariant() : QVariant(value));
}

} // namespace tessivar
