/*
 * Converts a JSON document into template variables. parse checks that the top level is an object,
 * then convert walks every value recursively. convertObject turns single-key "$date" and "$color"
 * objects into QDateTime and QColor values, and any other object into a map. Each step carries a
 * dotted path such as "order.items.2" for error messages, and the first failing value ends the
 * whole conversion.
 */
#include "reports/templates/TemplateVariablesJson.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tessivar::TemplateVariablesJson {

namespace {

// Declared ahead because convert and convertObject call each other for nested objects and arrays.
Result<QVariant> convert(const QJsonValue &value, const QString &fileName, const QString &where);

Result<QVariant> convertObject(const QJsonObject &object, const QString &fileName,
                               const QString &where)
{
    // Only an object whose sole key is "$date" is a date; {"$date": ..., "x": 1} is an ordinary
    // map. A value that is not text reads as an empty text and so fails as an invalid date.
    if (object.size() == 1 && object.contains(QLatin1String("$date"))) {
        const QString text = object.value(QLatin1String("$date")).toString();
        QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!date.isValid())
            return Error(QStringLiteral("%1: %2 is not an ISO 8601 date: \"%3\"")
                             .arg(fileName, where, text));
        return QVariant(date);
    }
    if (object.size() == 1 && object.contains(QLatin1String("$color"))) {
        // Requires exactly six hex digits after "#", so "#fff" and "#ff000080" are rejected.
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        const QString text = object.value(QLatin1String("$color")).toString();
        if (!hex.match(text).hasMatch())
            return Error(QStringLiteral("%1: %2 is not a colour of the form #rrggbb: \"%3\"")
                             .arg(fileName, where, text));
        return QVariant(QColor(text));
    }
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Result<QVariant> v = convert(it.value(), fileName, where + QLatin1Char('.') + it.key());
        if (!v)
            return v.error();
        map.insert(it.key(), std::move(v).value());
    }
    return QVariant(map);
}

Result<QVariant> convert(const QJsonValue &value, const QString &fileName, const QString &where)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return convertObject(value.toObject(), fileName, where);
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            Result<QVariant> v =
                convert(array.at(i), fileName, where + QStringLiteral(".%1").arg(i));
            if (!v)
                return v.error();
            list.append(std::move(v).value());
        }
        return QVariant(list);
    }
    case QJsonValue::Double: {
        // Whole numbers written without a fraction stay integers, so that they are written
        // back without one.
        const QVariant v = value.toVariant();
        return v;
    }
    // JSON null becomes an invalid QVariant, the same as an absent value.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    default:
        return value.toVariant();
    }
}

} // namespace

Result<QVariantMap> parse(const QByteArray &json, const QString &fileName)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return Error(QStringLiteral("%1: not valid JSON at byte %2: %3")
                         .arg(fileName, QString::number(error.offset), error.errorString()));
    // A top-level array or scalar is refused because the variables are named by the object's keys.
    if (!document.isObject())
        return Error(QStringLiteral("%1: the top level must be a JSON object").arg(fileName));
    QVariantMap map;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        Result<QVariant> v = convert(it.value(), fileName, it.key());
        if (!v)
            return v.error();
        map.insert(it.key(), std::move(v).value());
    }
    return map;
}

// Reads the whole file and passes its path to parse, so that errors name the file.
Result<QVariantMap> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    return parse(file.readAll(), path);
}

} // namespace tessivar::TemplateVariablesJson
