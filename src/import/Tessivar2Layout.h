#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessivar {

// What the importer reads of a previous-version store, in one place: the entities with the
// attributes and to-one relations it uses. The store keeps them in the object-store layout
// of the previous platform: a Z_PRIMARYKEY table naming the entities, one table "Z" plus
// the upper-cased name of each root entity (sub-entities share it, told apart by Z_ENT),
// attributes and to-one relations as "Z" plus the upper-cased name, dates as seconds since
// 2001-01-01 UTC. The opening check compares a file against this table. Stateless.
namespace Tessivar2Layout {

struct Entity {
    QString name;               // "Session"
    QStringList attributes;     // "filecode", ...
    QStringList toOne;          // "myDetails", ... (a column holding the target's Z_PK)
};

// The entities read, in the order they are checked.
const QList<Entity> &entities();
const Entity &entity(const QString &name);

// "Z" plus the upper-cased name: the column of an attribute or to-one relation, or the
// table of a root entity.
QString columnName(const QString &key);

// The store's zero date, 2001-01-01T00:00:00Z, in milliseconds since 1970.
inline constexpr qint64 ReferenceDateMs = 978307200000;

// A date stored as seconds since 2001-01-01 00:00:00 UTC; invalid for NULL or a value
// that is no number.
QDateTime dateFromStore(const QVariant &seconds);
double secondsForStore(const QDateTime &date);

} // namespace Tessivar2Layout

} // namespace tessivar
