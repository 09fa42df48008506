#include "store/StoreValues.h"

#include "store/SqlDatabase.h"

#include <QDateTime>
#include <QTimeZone>

#include <sqlite3.h>

namespace tessivar {

namespace {

// Made once: QTimeZone::utc() builds a new zone object on every call.
const QTimeZone &utcZone()
{
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0), utcZone());
}

} // namespace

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
        return QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch(), utcZone());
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
    case AttributeType::Date: return dateFromSeconds(stored.toDouble());
    case AttributeType::Float: return float(stored.toDouble());
    case AttributeType::Boolean: return stored.toLongLong() != 0;
    default: return normaliseValue(type, stored);
    }
}

QVariant fromStorage(AttributeType type, const SqlStatement &row, int column)
{
    // Each fast case gives exactly what the QVariant path gives for that storage class;
    // anything unusual (text in a number column, say) takes the QVariant path.
    const int stored = row.columnType(column);
    if (stored == SQLITE_NULL)
        return {};
    const bool number = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT;
    switch (type) {
    case AttributeType::String:
    case AttributeType::Decimal:
        if (stored == SQLITE_TEXT)
            return row.columnText(column);
        break;
    case AttributeType::Date:
        if (number)
            return dateFromSeconds(row.columnDouble(column));
        break;
    case AttributeType::Integer:
        if (stored == SQLITE_INTEGER)
            return row.columnInt(column);
        break;
    case AttributeType::Float:
        if (number)
            return float(row.columnDouble(column));
        break;
    case AttributeType::Double:
        if (number)
            return row.columnDouble(column);
        break;
    case AttributeType::Boolean:
        if (stored == SQLITE_INTEGER)
            return row.columnInt(column) != 0;
        break;
    case AttributeType::Binary:
        if (stored == SQLITE_BLOB)
            return row.columnBlob(column);
        break;
    }
    return fromStorage(type, row.column(column));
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
