/*
 * Adds three filters to the template engine: one appends a tab to a value's text form, and two add
 * or subtract integers. filterInvoked picks the filter by name, and int32Of reduces both operands
 * to 32-bit integers before the arithmetic.
 */
#include "reports/templates/ZPTemplateFilterExtensions.h"

#include "reports/templates/TemplateValue.h"

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

qint32 clamp32(qint64 v)
{
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// A text's leading integer, or a number truncated toward zero, limited to 32 bits.
qint32 int32Of(const QVariant &value)
{
    if (TemplateValue::isText(value))
        return clamp32(TemplateValue::leadingInteger(value.toString()));
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Truncation is toward zero, so -2.7 gives -2. NaN gives 0, and the infinities clamp to
        // the 32-bit limits.
        const double d = std::trunc(value.toDouble());
        if (std::isnan(d))
            return 0;
        return qint32(std::clamp<double>(d, std::numeric_limits<qint32>::min(),
                                         std::numeric_limits<qint32>::max()));
    }
    // Unsigned 64-bit values are capped before the cast to qint64, so values above its range do
    // not wrap to negatives.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong)
        return clamp32(qint64(std::min<quint64>(value.toULongLong(),
                                                std::numeric_limits<qint32>::max())));
    return clamp32(value.toLongLong());
}

} // namespace

QStringList ZPTemplateFilterExtensions::filters() const
{
    return {QStringLiteral("tab_list"), QStringLiteral("subtract_int"), QStringLiteral("add_int")};
}

QVariant ZPTemplateFilterExtensions::filterInvoked(const QString &filter,
                                                   const std::optional<QStringList> &args,
                                                   const QVariant &value)
{
    if (filter == QLatin1String("tab_list"))
        return QString(TemplateValue::textForm(value) + QLatin1Char('\t'));
    const bool add = filter == QLatin1String("add_int");
    if (!add && filter != QLatin1String("subtract_int"))
        return value;
    // Without exactly one argument, or on a value that is neither text nor number, the value
    // passes through unchanged, as it does for an unknown filter name.
    if (!args || args->size() != 1
        || !(TemplateValue::isText(value) || TemplateValue::isNumber(value)))
        return value;
    const qint64 left = int32Of(value);
    const qint64 right = int32Of(args->first());
    // The operands are at most 32 bits but are combined in 64, so 2147483647 plus 1 gives
    // "2147483648". For example, "12abc" with add_int and argument "3" gives "15".
    return QString::number(add ? left + right : left - right);
}

} // namespace tessivar
