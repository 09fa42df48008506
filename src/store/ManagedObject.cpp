#include "store/ManagedObject.h"

#include "base/Log.h"
#include "store/ObjectContext.h"
#include "store/Schema.h"
#include "store/StoreValues.h"

namespace tessivar {

namespace {
ManagedObject *asObject(const QVariant &v)
{
    return v.isValid() ? v.value<ManagedObject *>() : nullptr;
}
} // namespace

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

QString ManagedObject::entityName() const
{
    return m_entity ? m_entity->name : QString();
}

void ManagedObject::fireFault() const
{
    if (m_fault && m_context && !m_dead)
        (void)m_context->loadRow(const_cast<ManagedObject *>(this));
}

QVariant ManagedObject::rawValue(const QString &key) const
{
    fireFault();
    return m_data.value(key);
}

QVariant ManagedObject::value(const QString &key) const
{
    if (m_entity && !m_entity->attribute(key) && m_entity->relationship(key))
        return valueForKeyPath(key);
    return rawValue(key);
}

void ManagedObject::setValue(const QString &key, const QVariant &value)
{
    const AttributeDescription *attr = m_entity ? m_entity->attribute(key) : nullptr;
    if (!attr) {
        const RelationshipDescription *rel = m_entity ? m_entity->relationship(key) : nullptr;
        if (rel && !rel->toMany) {
            setToOne(key, asObject(value));
            return;
        }
        qCWarning(lcStore) << "setValue: no attribute" << key << "in" << entityName();
        return;
    }
    const QVariant now = normaliseValue(attr->type, value);
    if (rawValue(key) == now && rawValue(key).isValid() == now.isValid())
        return;
    setRawValue(key, now, true);
    didChangeValue(key);
}

void ManagedObject::setRawValue(const QString &key, const QVariant &value, bool track)
{
    const QVariant old = m_data.value(key);
    if (track && !m_inserted) {
        if (!m_changedKeys.contains(key)) {
            m_committed.insert(key, old);
            m_changedKeys.insert(key);
        } else if (m_committed.value(key) == value
                   && m_committed.value(key).isValid() == value.isValid()) {
            // Back to its stored value: no longer a change.
            m_changedKeys.remove(key);
            m_committed.remove(key);
        }
    }
    if (value.isValid())
        m_data.insert(key, value);
    else
        m_data.remove(key);
    if (track && m_context)
        m_context->noteChange(this, key, old, value);
}

ManagedObject *ManagedObject::toOne(const QString &key) const
{
    return asObject(rawValue(key));
}

ObjectId ManagedObject::toOneId(const QString &key) const
{
    ManagedObject *target = toOne(key);
    return target ? target->objectId() : ObjectId();
}

void ManagedObject::setToOne(const QString &key, ManagedObject *target)
{
    const RelationshipDescription *rel = m_entity ? m_entity->relationship(key) : nullptr;
    if (!rel || rel->toMany || !m_context) {
        qCWarning(lcStore) << "setToOne: no to-one relationship" << key << "in" << entityName();
        return;
    }
    if (target && (target->context() != m_context || target->entityName() != rel->destination)) {
        qCWarning(lcStore) << "setToOne: wrong target for" << key << "in" << entityName();
        return;
    }
    m_context->setToOneInternal(this, *rel, target);
}

QList<ManagedObject *> ManagedObject::toMany(const QString &key) const
{
    const RelationshipDescription *rel = m_entity ? m_entity->relationship(key) : nullptr;
    if (!rel || !rel->toMany || !m_context)
        return {};
    auto it = m_toMany.find(key);
    if (it == m_toMany.end())
        it = m_toMany.insert(key, m_context->loadToMany(this, *rel));
    QList<ManagedObject *> live;
    live.reserve(it->size());
    for (ManagedObject *o : std::as_const(*it))
        if (!o->m_deleted && !o->m_dead)
            live.append(o);
    return live;
}

QVariant ManagedObject::valueForKeyPath(const QString &path) const
{
    const ManagedObject *object = this;
    const QStringList keys = path.split(QLatin1Char('.'));
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        const bool last = i == keys.size() - 1;
        const RelationshipDescription *rel = object->m_entity->relationship(key);
        if (!rel)
            return last ? object->rawValue(key) : QVariant();
        if (rel->toMany) {
            if (!last)
                return {};
            QVariantList list;
            for (ManagedObject *o : object->toMany(key))
                list.append(QVariant::fromValue(o));
            return list;
        }
        ManagedObject *next = object->toOne(key);
        if (last)
            return next ? QVariant::fromValue(next) : QVariant();
        if (!next)
            return {};
        object = next;
    }
    return {};
}

QVariantMap ManagedObject::changedValues() const
{
    QVariantMap map;
    const QSet<QString> keys = m_inserted ? QSet<QString>(m_data.keyBegin(), m_data.keyEnd())
                                          : m_changedKeys;
    for (const QString &key : keys) {
        const QVariant v = m_data.value(key);
        if (ManagedObject *o = asObject(v); o && m_entity->relationship(key))
            map.insert(key, QVariant::fromValue(o->objectId()));
        else
            map.insert(key, v);
    }
    return map;
}

QVariant ManagedObject::committedValue(const QString &key) const
{
    fireFault();
    if (m_inserted)
        return {};
    return m_changedKeys.contains(key) ? m_committed.value(key) : m_data.value(key);
}

} // namespace tessivar
