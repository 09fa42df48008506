/*
 * Classifies template values by their QVariant type, turns them into the text written to the
 * output, walks keys through maps, records and collections of them, and reshapes incoming
 * variables into the forms the engine keeps. textForm and lookupKey both rest on the type tests
 * and recordOf. textForm calls itself through joined and its map branch, so nested lists and maps
 * are written all the way down. lookupKeyPath chains lookupKey, and the two normalized overloads
 * call each other to reach nested containers. No state is kept; each function works only on its
 * arguments.
 */
#include "reports/templates/TemplateValue.h"

#include "base/LeadingInteger.h"
#include "store/ManagedObject.h"
#include "store/Schema.h"

#include <QColor>
#include <QDateTime>
#include <QVariantHash>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <limits>

namespace tessivar::TemplateValue {

namespace {

// Writes a double or float for textForm. NaN and the infinities are handled first because fixed
// notation has no digits for them. Without a precision, std::to_chars gives the shortest digits
// that read back exactly, so 0.1 gives "0.1" and 1e20 gives "100000000000000000000".
template <typename T>
QString shortestDecimal(T value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Fixed notation keeps the shortest digits that read back as the same number, without
    // an exponent even for very large or very small values.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed);
    // If the buffer is too short, the fallback writes six fractional digits instead of the
    // shortest form.
    if (result.ec != std::errc())
        return QString::number(double(value), 'f', 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString joined(const QVariantList &values)
{
    QString text;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += textForm(values.at(i));
    }
    return text;
}

// A list or set whose elements are all maps or records can be asked for a key on each.
bool keyableElements(const QVariantList &values)
{
    for (const QVariant &v : values)
        if (!isMap(v) && !recordOf(v))
            return false;
    return true;
}

// Keeps one entry per element, so [{a: 1}, {b: 2}] with key "a" gives [1, nothing].
QVariantList lookupEach(const QVariantList &values, const QString &key)
{
    QVariantList out;
    out.reserve(values.size());
    for (const QVariant &v : values)
        out.append(lookupKey(v, key));
    return out;
}

} // namespace

// Bool and the char types count as numbers here, while a QString holding digits does not.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

bool isList(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QVariantList;
}

bool isSet(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<TemplateSet>();
}

bool isMap(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QVariantMap;
}

// Accepts either a QObject pointer that casts dynamically to ManagedObject, or a gadget pointer
// whose meta-object inherits ManagedObject's. Any other type, and a QObject of another class,
// gives null.
ManagedObject *recordOf(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject)  // a record class that adds QObject
        return dynamic_cast<ManagedObject *>(value.value<QObject *>());
    const QMetaObject *meta = type.metaObject();
    if (!(type.flags() & QMetaType::PointerToGadget) || !meta
        || !meta->inherits(&ManagedObject::staticMetaObject))
        return nullptr;
    // Record classes derive from ManagedObject alone, so the pointer needs no adjusting.
    return *static_cast<ManagedObject *const *>(value.constData());
}

// Cases are picked by exact type id first. Signed integer types fall through to the isNumber test
// after the switch, and sets, records and anything else are handled after that.
QString textForm(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        return shortestDecimal(value.toDouble());
    case QMetaType::Float:
        return shortestDecimal(value.toFloat());
    // Unsigned types go through toULongLong, so values above the signed 64-bit range are not
    // written as negatives.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::QDateTime:
        // The stored instant is converted to local time before formatting, so the same value
        // prints differently in different time zones.
        return value.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QColor:
        return value.value<QColor>().name(QColor::HexRgb);
    case QMetaType::QVariantList:
        return joined(value.toList());
    // QVariantMap is ordered by key, so entries are written in sorted key order, e.g. "{a: 1, b:
    // 2}".
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QString text = QStringLiteral("{");
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                text += QStringLiteral(", ");
            text += it.key() + QStringLiteral(": ") + textForm(it.value());
        }
        return text + QLatin1Char('}');
    }
    default:
        break;
    }
    if (isNumber(value))
        return QString::number(value.toLongLong());
    if (isSet(value))
        return joined(value.value<TemplateSet>().values);
    // A record whose object id is invalid is written as its entity name instead.
    if (const ManagedObject *record = recordOf(value)) {
        const ObjectId id = record->objectId();
        return id.isValid() ? id.toString() : record->entityName();
    }
    return value.toString();
}

// Maps are tried first, then records, then lists and sets. On a record, a relationship is found
// before an attribute of the same name, and a key that is neither gives nothing.
QVariant lookupKey(const QVariant &value, const QString &key)
{
    if (isMap(value)) {
        const QVariantMap &map = *static_cast<const QVariantMap *>(value.constData());
        const auto it = map.constFind(key);
        return it == map.cend() ? QVariant() : *it;
    }
    if (const ManagedObject *record = recordOf(value)) {
        const EntityDescription &entity = record->entity();
        if (const RelationshipDescription *rel = entity.relationship(key)) {
            if (!rel->toMany) {
                ManagedObject *target = record->toOne(key);
                return target ? QVariant::fromValue(target) : QVariant();  // nil is nothing
            }
            TemplateSet set;
            for (ManagedObject *member : record->toMany(key))
                set.values.append(QVariant::fromValue(member));
            return QVariant::fromValue(set);
        }
        if (!entity.attribute(key))
            return {};
        return record->value(key);
    }
    if (isList(value)) {
        const QVariantList &list = *static_cast<const QVariantList *>(value.constData());
        // A single element that is neither a map nor a record makes the whole lookup give nothing
        // rather than a partial list.
        return keyableElements(list) ? QVariant(lookupEach(list, key)) : QVariant();
    }
    if (isSet(value)) {
        const QVariantList &list = value.value<TemplateSet>().values;
        return keyableElements(list) ? QVariant::fromValue(TemplateSet{lookupEach(list, key)})
                                     : QVariant();
    }
    return {};
}

// Applies at most `count` keys and stops early at the end of `keys`. With keys [a, b, c] and count
// 2 the result is value.a.b, and count 0 gives the value itself.
QVariant lookupKeyPath(const QVariant &value, const QStringList &keys, qsizetype count)
{
    QVariant current = value;
    for (qsizetype i = 0; i < count && i < keys.size(); ++i) {
        current = lookupKey(current, keys.at(i));
        // Stops at the first step that gives nothing, so later keys are never tried on an invalid
        // value.
        if (!current.isValid())
            return {};
    }
    return current;
}

// Only container elements are recursed into, and scalars stay as they are. A QStringList becomes a
// list of QString values, and a hash becomes a map, which sorts its keys.
QVariant normalized(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &v : list)
            if (v.metaType().id() == QMetaType::QVariantList
                || v.metaType().id() == QMetaType::QVariantMap
                || v.metaType().id() == QMetaType::QVariantHash
                || v.metaType().id() == QMetaType::QStringList)
                v = normalized(v);
        return list;
    }
    case QMetaType::QVariantMap:
        return normalized(value.toMap());
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    default:
        return value;
    }
}

QVariantMap normalized(const QVariantMap &map)
{
    QVariantMap out = map;
    for (QVariant &v : out)
        v = normalized(v);
    return out;
}

qint64 leadingInteger(QStringView text, bool *digits)
{
    return tessivar::leadingInteger(text, digits);
}

} // namespace tessivar::TemplateValue
