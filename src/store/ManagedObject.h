#pragma once

#include "store/EntityLayout.h"
#include "store/ObjectId.h"
#include "store/RecordValues.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace tessivar {

class EntityLayout;
class ObjectContext;
struct EntityDescription;

// Base of every record: key-value access to attributes and relationships, lazily loaded
// from its context's store. Owned by its ObjectContext (which deletes it); used only on
// the context's thread. Typed subclasses add accessors and override the hooks. Not a
// QObject: a large survey loads hundreds of thousands of records, and each one's size and
// making time count (a subclass that needs signals adds QObject itself). A gadget, so that
// a QVariant holding any record pointer is recognised as one.
class ManagedObject {
    Q_GADGET
public:
    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return m_layout->entity(); }
    QString entityName() const;
    // Invalid outside a context.
    ObjectId objectId() const;
    ObjectContext *context() const { return m_context; }

    // Attribute value in its in-memory type (see Schema); invalid QVariant for nil or an
    // unknown key. Loads the row when the object is still a fault.
    QVariant value(const QString &key) const;
    // Sets an attribute; the value is converted to the attribute's type. Setting an equal
    // value changes nothing. Unknown keys are logged and ignored.
    void setValue(const QString &key, const QVariant &value);
    // Sets an attribute as if the value had been loaded: no change is recorded (the object
    // and its context stay unchanged), nothing goes to undo, didChangeValue is not called,
    // and a save does not write it. For values derived on load. A key with an unsaved
    // change keeps it (and is saved with the new value). A refresh or a reload from the
    // file replaces the value with the stored one. Unknown keys are logged and ignored.
    void setPrimitiveValue(const QString &key, const QVariant &value);

    // Every attribute of the entity by name with its value (invalid QVariant for nil):
    // what carries a record's values to another database.
    QVariantMap attributeValues() const;

    ManagedObject *toOne(const QString &key) const;
    ObjectId toOneId(const QString &key) const;
    // Sets a to-one relationship and keeps the inverse (to-many or to-one) in step.
    void setToOne(const QString &key, ManagedObject *target);
    // Current members (unsaved changes included), loaded on first access.
    QList<ManagedObject *> toMany(const QString &key) const;

    // Follows to-one relationships ("mySession.starttime"). A final relationship yields
    // the ManagedObject* (to-one) or a QVariantList of ManagedObject* (to-many).
    QVariant valueForKeyPath(const QString &path) const;

    bool isInserted() const { return m_inserted; }
    bool isUpdated() const { return !m_inserted && !m_deleted && !changedKeys().isEmpty(); }
    bool isDeleted() const { return m_deleted; }
    bool isFault() const { return m_fault; }
    bool hasChanges() const { return m_inserted || m_deleted || !changedKeys().isEmpty(); }
    // Keys (attributes and to-one relationships) changed since the last save, with their
    // current values (to-one values are ObjectIds).
    QVariantMap changedValues() const;
    // The value a key had at the last save (or load).
    QVariant committedValue(const QString &key) const;

protected:
    // Called once after the object was inserted into a context (set defaults here).
    virtual void awakeFromInsert() {}
    // Called each time the object's row was loaded from the store.
    virtual void awakeFromFetch() {}
    // Called after a key changed in memory (set, undo, redo, refresh of that key).
    virtual void didChangeValue(const QString &key) { Q_UNUSED(key) }

private:
    friend class BulkInsert;
    friend class ObjectContext;

    // What few objects have: unsaved changes and loaded to-many lists. Made on first use,
    // so that a loaded, unchanged record pays one pointer for them.
    struct Extras {
        QMap<QString, QVariant> committed;  // committed values of changedKeys
        QStringList changedKeys;            // no duplicates
        QMap<QString, QList<ManagedObject *>> toMany;  // loaded to-many caches
    };

    const EntityDescription *entityPtr() const { return m_layout ? &m_layout->entity() : nullptr; }
    // Keys with unsaved changes (empty for most objects).
    const QStringList &changedKeys() const;
    QVariant committed(const QString &key) const;
    Extras &extras() const;
    // The loaded to-many lists; null when none was loaded.
    QMap<QString, QList<ManagedObject *>> *loadedToMany() const;
    // Forgets the unsaved changes' bookkeeping (the values stay as they are).
    void forgetChanges();
    // Drops the record of an unsaved change of `key` (its value is left to the caller).
    void forgetChange(const QString &key);

    void fireFault() const;
    QVariant rawValue(const QString &key) const;  // no type conversion, faults in
    void setRawValue(const QString &key, const QVariant &value, bool track);
    // The value in memory, without faulting in: by slot (see EntityLayout) or by key.
    // Unknown slots and keys read as nil.
    QVariant storedValue(int slot) const;
    QVariant storedValue(const QString &key) const;
    // The target of a to-one relationship in memory, without faulting in; null for nil.
    ManagedObject *storedObject(const QString &key) const;
    void putValue(int slot, const QVariant &value);
    void putValue(const QString &key, const QVariant &value);

    const EntityLayout *m_layout = nullptr;
    ObjectContext *m_context = nullptr;
    qint64 m_pk = 0;  // primary key; negative while temporary (see ObjectId)
    bool m_fault = true;
    bool m_inserted = false;
    bool m_deleted = false;
    bool m_dead = false;  // removed for good (deleted and saved, or deleted elsewhere)
    // Attribute and to-one values by slot, nil for absent values; to-one slots hold the
    // target object. Empty until the row is loaded (or the object inserted).
    RecordValues m_values;
    // Small maps and lists on purpose: an object changes few keys and has few to-many
    // relationships, and a QHash's first allocation (kilobytes) per object would dominate
    // the memory of a batch that changes a hundred thousand records.
    mutable std::unique_ptr<Extras> m_extras;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::ManagedObject *)
