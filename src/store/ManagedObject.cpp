/*
 * Implements a record's value access over its layout's slots. Reads go through fireFault, which
 * asks the context to load the row while the object is a fault, and then read the slot. Tracked
 * writes normalise the value, record the committed value once per key in the lazily made Extras,
 * store it and report the change to the context. To-many lists are loaded once per key, cached in
 * Extras and filtered on each read.
 */
#include "store/ManagedObject.h"

#include "base/Log.h"
#include "store/EntityLayout.h"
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

ObjectId ManagedObject::objectId() const
{
    // Without a context there is no store id, and without a layout no entity name, so the id stays
    // invalid.
    if (!m_context || !m_layout)
        return {};
    return ObjectId(m_layout->entity().name, m_pk, m_context->storeId());
}

QString ManagedObject::entityName() const
{
    return m_layout ? m_layout->entity().name : QString();
}

const QStringList &ManagedObject::changedKeys() const
{
    static const QStringList none;
    return m_extras ? m_extras->changedKeys : none;
}

QVariant ManagedObject::committed(const QString &key) const
{
    return m_extras ? m_extras->committed.value(key) : QVariant();
}

ManagedObject::Extras &ManagedObject::extras() const
{
    // Made on first use even from const methods such as toMany, hence m_extras is mutable.
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

QMap<QString, QList<ManagedObject *>> *ManagedObject::loadedToMany() const
{
    // Null both without Extras and when the Extras hold only change bookkeeping.
    return m_extras && !m_extras->toMany.isEmpty() ? &m_extras->toMany : nullptr;
}

void ManagedObject::forgetChanges()
{
    if (!m_extras)
        return;
    // The Extras are freed only when they hold no to-many cache; otherwise the caches stay and
    // just the change records go.
    if (m_extras->toMany.isEmpty()) {
        m_extras.reset();
    } else {
        m_extras->changedKeys.clear();
        m_extras->committed.clear();
    }
}

void ManagedObject::forgetChange(const QString &key)
{
    if (!m_extras)
        return;
    m_extras->changedKeys.removeOne(key);
    m_extras->committed.remove(key);
}

void ManagedObject::fireFault() const
{
    // Only a fault with a context that is not dead loads; loadRow's result is discarded here.
    if (m_fault && m_context && !m_dead)
        (void)m_context->loadRow(const_cast<ManagedObject *>(this));
}

QVariant ManagedObject::storedValue(int slot) const
{
    return m_layout ? m_values.value(*m_layout, slot) : QVariant();
}

ManagedObject *ManagedObject::storedObject(const QString &key) const
{
    return m_layout ? m_values.object(*m_layout, m_layout->slotOf(key)) : nullptr;
}

QVariant ManagedObject::storedValue(const QString &key) const
{
    return m_layout ? storedValue(m_layout->slotOf(key)) : QVariant();
}

void ManagedObject::putValue(int slot, const QVariant &value)
{
    if (m_layout)
        m_values.setValue(*m_layout, slot, value);
}

void ManagedObject::putValue(const QString &key, const QVariant &value)
{
    if (m_layout)
        putValue(m_layout->slotOf(key), value);
}

QVariant ManagedObject::rawValue(const QString &key) const
{
    fireFault();
    return storedValue(key);
}

QVariant ManagedObject::value(const QString &key) const
{
    // A key that is not an attribute slot but is a relationship (to-one or to-many) is answered by
    // valueForKeyPath, so a to-many key yields a list; any other unknown key reads slot -1, which
    // is nil.
    const int slot = m_layout ? m_layout->slotOf(key) : -1;
    if (!m_layout || !m_layout->isAttributeSlot(slot)) {
        if (m_layout && entity().relationship(key))
            return valueForKeyPath(key);
    }
    fireFault();
    return storedValue(slot);
}

void ManagedObject::setValue(const QString &key, const QVariant &value)
{
    const int slot = m_layout ? m_layout->slotOf(key) : -1;
    if (!m_layout || !m_layout->isAttributeSlot(slot)) {
        const RelationshipDescription *rel = m_layout ? entity().relationship(key) : nullptr;
        if (rel && !rel->toMany) {
            setToOne(key, asObject(value));
            return;
        }
        qCWarning(lcStore) << "setValue: no attribute" << key << "in" << entityName();
        return;
    }
    // Normalising before the comparison means a value that equals the stored one after conversion
    // to the attribute's type is no change.
    const QVariant now = normaliseValue(m_layout->attribute(slot).type, value);
    fireFault();
    const QVariant current = storedValue(slot);
    // Validity is compared as well, so a change between nil and a valid value is never dropped as
    // equal.
    if (current == now && current.isValid() == now.isValid())
        return;
    setRawValue(key, now, true);
    didChangeValue(key);
}

void ManagedObject::setPrimitiveValue(const QString &key, const QVariant &value)
{
    const int slot = m_layout ? m_layout->slotOf(key) : -1;
    if (!m_layout || !m_layout->isAttributeSlot(slot)) {
        qCWarning(lcStore) << "setPrimitiveValue: no attribute" << key << "in" << entityName();
        return;
    }
    fireFault();  // a later load would overwrite the value
    putValue(slot, normaliseValue(m_layout->attribute(slot).type, value));
    if (m_context)
        m_context->touchEntity(entityPtr());
}

void ManagedObject::setRawValue(const QString &key, const QVariant &value, bool track)
{
    const int slot = m_layout ? m_layout->slotOf(key) : -1;
    // Slot -1 means the key is neither an attribute nor a to-one relationship; both of those are
    // accepted here.
    if (slot < 0) {
        qCWarning(lcStore) << "No attribute or to-one relationship" << key << "in"
                           << entityName();
        return;
    }
    const QVariant old = storedValue(slot);
    if (track && !m_inserted) {
        Extras &x = extras();
        // The committed value is captured only on a key's first change: setting 1 to 2 and then 3
        // keeps committed 1, and setting it back to 1 then drops the key from the changes.
        if (!x.changedKeys.contains(key)) {
            x.committed.insert(key, old);
            x.changedKeys.append(key);
        } else if (x.committed.value(key) == value
                   && x.committed.value(key).isValid() == value.isValid()) {
            // Back to its stored value: no longer a change.
            x.changedKeys.removeOne(key);
            x.committed.remove(key);
        }
    }
    putValue(slot, value);
    // Untracked writes only store the value; tracked ones also pass the old and new value to the
    // context.
    if (track && m_context)
        m_context->noteChange(this, key, old, value);
}

QVariantMap ManagedObject::attributeValues() const
{
    QVariantMap values;
    for (const AttributeDescription &attribute : entity().attributes)
        values.insert(attribute.name, value(attribute.name));
    return values;
}

ManagedObject *ManagedObject::toOne(const QString &key) const
{
    fireFault();
    return storedObject(key);
}

ObjectId ManagedObject::toOneId(const QString &key) const
{
    ManagedObject *target = toOne(key);
    return target ? target->objectId() : ObjectId();
}

void ManagedObject::setToOne(const QString &key, ManagedObject *target)
{
    const RelationshipDescription *rel = m_layout ? entity().relationship(key) : nullptr;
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
    const RelationshipDescription *rel = m_layout ? entity().relationship(key) : nullptr;
    if (!rel || !rel->toMany || !m_context)
        return {};
    // The first access loads the list from the context and caches it under the key; later calls
    // reuse the cache.
    QMap<QString, QList<ManagedObject *>> &toMany = extras().toMany;
    auto it = toMany.find(key);
    if (it == toMany.end())
        it = toMany.insert(key, m_context->loadToMany(this, *rel));
    QList<ManagedObject *> live;
    live.reserve(it->size());
    // Deleted and dead members stay in the cache but are left out of each returned list.
    for (ManagedObject *o : std::as_const(*it))
        if (!o->m_deleted && !o->m_dead)
            live.append(o);
    return live;
}

QVariant ManagedObject::valueForKeyPath(const QString &path) const
{
    const ManagedObject *object = this;
    // For "mySession.starttime": mySession is a to-one, so the walk moves to its target; starttime
    // is not a relationship and is last, so rawValue gives it. A to-many, a nil to-one or a plain
    // key before the end gives an invalid QVariant.
    const QStringList keys = path.split(QLatin1Char('.'));
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        const bool last = i == keys.size() - 1;
        const RelationshipDescription *rel = object->entity().relationship(key);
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
    const auto add = [&](const QString &key, const QVariant &v) {
        // To-one targets, held as objects in their slots, are reported as their ObjectIds;
        // attribute values pass unchanged.
        if (ManagedObject *o = asObject(v); o && entity().relationship(key))
            map.insert(key, QVariant::fromValue(o->objectId()));
        else
            map.insert(key, v);
    };
    // An inserted object keeps no change records, so every non-nil slot counts as changed.
    if (m_inserted) {
        for (int slot = 0; slot < m_layout->slotCount(); ++slot)
            if (!m_values.isNil(slot))
                add(m_layout->keyOf(slot), storedValue(slot));
    } else {
        for (const QString &key : changedKeys())
            add(key, storedValue(key));
    }
    return map;
}

QVariant ManagedObject::committedValue(const QString &key) const
{
    fireFault();
    // An inserted object has no committed state, so nil; otherwise a changed key gives its
    // recorded committed value, any other key its current one.
    if (m_inserted)
        return {};
    return changedKeys().contains(key) ? committed(key) : storedValue(key);
}

} // namespace tessivar
