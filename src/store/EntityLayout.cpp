/*
 * Builds an entity's slot table once, with attributes first in schema order and then the to-one
 * relationships, skipping to-many ones. The same pass writes the SELECT column list and the INSERT
 * statement, so both follow slot order.
 */
#include "store/EntityLayout.h"

#include <QStringList>

namespace tessivar {

EntityLayout::EntityLayout(const EntityDescription &entity) : m_entity(&entity)
{
    QStringList columns;
    QStringList inserted{QStringLiteral("\"Z_PK\"")};
    for (const AttributeDescription &a : entity.attributes) {
        m_attributes.append(&a);
        columns << QStringLiteral("t0.") + sqlQuoted(a.name);
        inserted << sqlQuoted(a.name);
    }
    for (const RelationshipDescription &r : entity.relationships) {
        if (r.toMany)
            continue;
        m_toOnes.append(&r);
        columns << QStringLiteral("t0.") + sqlQuoted(r.name);
        inserted << sqlQuoted(r.name);
    }
    // The reverse walk below lets an earlier slot overwrite a later one's entry. With attribute
    // "x" in slot 0 and to-one "x" in slot 3, "x" maps to 0.
    m_slotOfKey.reserve(slotCount());
    // An attribute shadows a relationship of the same name, as in key lookups elsewhere.
    for (int slot = slotCount() - 1; slot >= 0; --slot)
        m_slotOfKey.insert(keyOf(slot), slot);
    m_selectColumns = columns.join(u", ");
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(sqlQuoted(entity.name), inserted.join(u", "),
                           QStringList(inserted.size(), QStringLiteral("?")).join(u", "));
}

const QString &EntityLayout::keyOf(int slot) const
{
    return isAttributeSlot(slot) ? m_attributes.at(slot)->name : toOne(slot).name;
}

} // namespace tessivar
