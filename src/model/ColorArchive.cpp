#include "model/ColorArchive.h"

#include "base/Archive.h"
#include "base/Log.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace tessivar::ColorArchive {

QByteArray archive(const QColor &color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    const QVariantMap map{
        {QStringLiteral("class"), QStringLiteral("Color")},
        {QStringLiteral("r"), double(rgb.redF())},
        {QStringLiteral("g"), double(rgb.greenF())},
        {QStringLiteral("b"), double(rgb.blueF())},
        {QStringLiteral("a"), double(rgb.alphaF())},
    };
    return Archive::archive(map).value();  // a map of strings and doubles always archives
}

Result<QColor> unarchive(const QByteArray &data, const QString &what)
{
    if (data.isNull())
        return QColor();
    auto value = Archive::unarchive(data, what);
    if (!value)
        return value.error();
    const QVariantMap map = value->toMap();
    const QString name = what.isEmpty() ? QStringLiteral("the colour") : what;
    if (map.value(QStringLiteral("class")).toString() != QLatin1String("Color"))
        return Error(QStringLiteral("Cannot read %1: it is not an archived colour.").arg(name));
    auto component = [&](const char *key) {
        return float(qBound(0.0, map.value(QString::fromLatin1(key)).toDouble(), 1.0));
    };
    return QColor::fromRgbF(component("r"), component("g"), component("b"),
                            map.contains(QStringLiteral("a")) ? component("a") : 1.0f);
}

Result<QColor> readColor(const QByteArray &data, const QString &what)
{
    const QByteArray text = data.trimmed();
    if (text.isEmpty())
        return QColor();
    if (text.startsWith('#')) {
        static const QRegularExpression hex(
            QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
        const QString name = QString::fromLatin1(text);
        if (hex.match(name).hasMatch())
            return QColor::fromString(name);  // eight digits: alpha first
    }
    auto archived = unarchive(data, what);
    if (archived)
        return archived;
    const QString name = what.isEmpty() ? QStringLiteral("the colour") : what;
    return Error(QStringLiteral("Cannot read %1: it is neither a colour written \"#rrggbb\" "
                                "or \"#aarrggbb\" nor an archived colour.")
                     .arg(name));
}

QColor colorOr(const QByteArray &data, const QColor &fallback)
{
    const Result<QColor> colour = readColor(data);
    if (!colour) {
        qCWarning(lcModel).noquote() << colour.errorMessage();
        return fallback;
    }
    return colour->isValid() ? *colour : fallback;
}

} // namespace tessivar::ColorArchive
