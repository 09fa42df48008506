#include "store/StoreValues.h"

#include <QDateTime>
#include <QTimeZone>

namespace tessivar {

QString sqlColumnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
    case AttributeType::Decimal: return QStringLiteral("TEXT");
    case AttributeType::Integer:
    case AttributeType::Boolean: return QStringLiteral("INTEGER");
    case AttributeType::Date:
    case AttributeType::Float:
    case AttributeType::Double: return QStringLiteral("REAL");
    case AttributeType::Binary: return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QVariant normaliseValue(AttributeType type, const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (type) {
    case AttributeType::String: return value.toString();
    case AttributeType::Date: {
        QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // Millisecond precision in UTC, as the file keeps it.
        return QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch(), QTimeZone::utc());
    }
    case AttributeType::Decimal:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 17);
        return value.toString();
    case AttributeType::Integer: return value.toLongLong();
    case AttributeType::Float: return value.toFloat();
    case AttributeType::Double: return value.toDouble();
    case AttributeType::Boolean: return value.toBool();
    case AttributeType::Binary: return value.toByteArray();
    }
    return value;
}

QVariant toStorage(AttributeType type, const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (type) {
    case AttributeType::Date:
        return double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0;
    case AttributeType::Float:
        return double(value.toFloat());
    case AttributeType::Boolean:
        return qint64(value.toBool() ? 1 : 0);
    default:
        return normaliseValue(type, value);
    }
}

QVariant fromStorage(AttributeType type, const QVariant &stored)
{
    if (!stored.isValid())
        return {};
    switch (type) {
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(qRound64(stored.toDouble() * 1000.0),
                                              QTimeZone::utc());
    case AttributeType::Float: return float(stored.toDouble());
    case AttributeType::Boolean: return stored.toLongLong() != 0;
    default: return normaliseValue(type, stored);
    }
}

int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    const int ta = a.typeId();
    if (ta == QMetaType::QString && b.typeId() == QMetaType::QString) {
        if (!caseInsensitive)
            return a.toString().compare(b.toString());
        // SQL NOCASE folds ASCII letters only.
        auto fold = [](QString s) {
            for (QChar &c : s)
                if (c.unicode() < 128)
                    c = c.toLower();
            return s;
        };
        return fold(a.toString()).compare(fold(b.toString()));
    }
    if (ta == QMetaType::QDateTime) {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch();
        const qint64 y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

} // namespace tessivar
