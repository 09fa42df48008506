#pragma once

#include <QList>
#include <QString>

namespace tessivar {

// The description of a store's entities: what the object-graph layer needs to lay out
// tables, load and save records, and follow relationships. Built once by the model and
// shared read-only by every context on every thread.

enum class AttributeType {
    String,   // TEXT
    Date,     // REAL, seconds since 1970 UTC (millisecond precision); QDateTime in memory
    Decimal,  // TEXT holding the exact decimal; QString in memory (see Decimal helpers)
    Integer,  // INTEGER; qint64 in memory
    Float,    // REAL; float in memory (single precision)
    Double,   // REAL; double in memory
    Boolean,  // INTEGER 0/1; bool in memory
    Binary    // BLOB; QByteArray in memory (archived objects)
};

enum class DeleteRule { Nullify, Cascade, Deny };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    bool indexed = false;
};

// Every to-many relationship has a to-one inverse: the to-one side holds the foreign key
// column (named after the relationship), the to-many side is found through it.
struct RelationshipDescription {
    QString name;
    QString destination;
    QString inverse;
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
};

struct EntityDescription {
    QString name;
    QList<AttributeDescription> attributes;
    QList<RelationshipDescription> relationships;

    const AttributeDescription *attribute(const QString &key) const
    {
        for (const auto &a : attributes)
            if (a.name == key)
                return &a;
        return nullptr;
    }
    const RelationshipDescription *relationship(const QString &key) const
    {
        for (const auto &r : relationships)
            if (r.name == key)
                return &r;
        return nullptr;
    }
};

// The whole model. `version` grows with every additive change; the store migrates older
// files by adding the missing tables and columns.
struct Schema {
    int version = 1;
    QList<EntityDescription> entities;

    const EntityDescription *entity(const QString &name) const
    {
        for (const auto &e : entities)
            if (e.name == name)
                return &e;
        return nullptr;
    }
};

// SQL layout shared by the store and the predicate compiler: one table per entity named
// exactly as the entity (always double-quoted: "Group" is an SQL keyword), primary key
// column "Z_PK", one column per attribute under its name, one INTEGER column per to-one
// relationship under its name holding the destination's Z_PK (declared as a foreign key,
// not enforced).
inline QString sqlQuoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\""))
        + QLatin1Char('"');
}

} // namespace tessivar
