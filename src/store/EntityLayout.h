#pragma once

#include "store/Schema.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessivar {

// Where a record keeps its values: one slot per attribute, in schema order, then one per
// to-one relationship. Also the SQL column list that reads a row in slot order. Built
// once per entity by the Store and then read-only: any thread. Internal to the store.
class EntityLayout {
public:
    explicit EntityLayout(const EntityDescription &entity);

    const EntityDescription &entity() const { return *m_entity; }
    int slotCount() const { return int(m_attributes.size() + m_toOnes.size()); }
    int attributeCount() const { return int(m_attributes.size()); }
    // The slot of an attribute or to-one relationship; -1 for any other key.
    int slotOf(const QString &key) const { return m_slotOfKey.value(key, -1); }
    bool isAttributeSlot(int slot) const { return slot >= 0 && slot < attributeCount(); }
    const QString &keyOf(int slot) const;

    // Valid for 0 <= slot < attributeCount().
    const AttributeDescription &attribute(int slot) const { return *m_attributes.at(slot); }
    // Valid for attributeCount() <= slot < slotCount().
    const RelationshipDescription &toOne(int slot) const
    {
        return *m_toOnes.at(slot - attributeCount());
    }

    // `t0."a", t0."b", ...` for every slot (empty for an entity without slots).
    const QString &selectColumns() const { return m_selectColumns; }
    // `INSERT INTO "E" ("Z_PK", "a", "b", ...) VALUES (?, ?, ?, ...)`: the key, then every
    // slot's column in slot order.
    const QString &insertSql() const { return m_insertSql; }

private:
    const EntityDescription *m_entity;
    QList<const AttributeDescription *> m_attributes;
    QList<const RelationshipDescription *> m_toOnes;
    QHash<QString, int> m_slotOfKey;
    QString m_selectColumns;
    QString m_insertSql;
};

} // namespace tessivar
