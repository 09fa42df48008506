#pragma once

// A text listing of everything a store holds as its records read it: every record of every
// entity in key order, each attribute in its in-memory type, each to-one as its target's key
// and each to-many as its members' keys, then the metadata. Two stores read the same
// exactly when their listings are equal. Header only, so that a tool can list a file with
// any version of the store code. Test use; the store's thread.
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace tessivar::test {

inline QString dumpValue(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("nil");
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toTimeZone(QTimeZone::utc()).toString(Qt::ISODateWithMs);
    case QMetaType::Float:
        return QString::number(double(value.toFloat()), 'g', 9) + QLatin1Char('f');
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QByteArray:
        return QStringLiteral("x'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    case QMetaType::QString: {
        QString text = value.toString();
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList entries;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries << it.key() + QLatin1Char('=') + dumpValue(it.value());
        return QLatin1Char('{') + entries.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    case QMetaType::QVariantList: {
        QStringList entries;
        for (const QVariant &v : value.toList())
            entries << dumpValue(v);
        return QLatin1Char('[') + entries.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    default:
        return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()),
                                            value.toString());
    }
}

// The listing, one line per record; an error line where a fetch fails.
inline QStringList dumpStore(const std::shared_ptr<Store> &store)
{
    QStringList lines;
    ObjectContext context(store);
    for (const EntityDescription &entity : store->schema().entities) {
        auto objects = context.fetch(FetchRequest(entity.name));
        if (!objects) {
            lines << QStringLiteral("%1: %2").arg(entity.name, objects.errorMessage());
            continue;
        }
        for (ManagedObject *object : std::as_const(*objects)) {
            QStringList fields;
            for (const AttributeDescription &a : entity.attributes)
                fields << a.name + QLatin1Char('=') + dumpValue(object->value(a.name));
            for (const RelationshipDescription &r : entity.relationships) {
                if (r.toMany) {
                    QList<qint64> members;
                    for (ManagedObject *member : object->toMany(r.name))
                        members << member->objectId().primaryKey();
                    std::sort(members.begin(), members.end());
                    QStringList keys;
                    for (qint64 key : members)
                        keys << QString::number(key);
                    fields << r.name + QStringLiteral("=[") + keys.join(QLatin1Char(','))
                            + QLatin1Char(']');
                } else {
                    const ManagedObject *target = object->toOne(r.name);
                    fields << r.name + QLatin1Char('=')
                            + (target ? QString::number(target->objectId().primaryKey())
                                      : QStringLiteral("nil"));
                }
            }
            lines << QStringLiteral("%1 %2: %3")
                         .arg(entity.name)
                         .arg(object->objectId().primaryKey())
                         .arg(fields.join(QLatin1String("; ")));
        }
    }
    lines << QStringLiteral("metadata: ") + dumpValue(store->metadata());
    return lines;
}

} // namespace tessivar::test
