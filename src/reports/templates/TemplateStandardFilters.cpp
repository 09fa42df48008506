/*
 * Implements the standard filters. The three text filters work on the value's text form.
 * "date_format" and "color_format" act only on a date or colour value given exactly one argument,
 * and otherwise return the value unchanged. Dates are formatted with ICU's SimpleDateFormat.
 */
#include "reports/templates/TemplateStandardFilters.h"

#include "reports/templates/TemplateValue.h"

#include <QColor>
#include <QDateTime>

#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace tessivar {

QStringList TemplateStandardFilters::filters() const
{
    return {QStringLiteral("uppercase"), QStringLiteral("lowercase"),
            QStringLiteral("capitalized"), QStringLiteral("date_format"),
            QStringLiteral("color_format")};
}

QString TemplateStandardFilters::formatDate(const QDateTime &date, const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU's UnicodeString and QString both hold UTF-16, so the code units are passed across with
    // their count and no conversion.
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar *>(pattern.utf16()),
                                        int32_t(pattern.size()));
    icu::SimpleDateFormat format(icuPattern, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString result;
    // ICU takes the moment as a UDate, which is milliseconds since the epoch.
    format.format(UDate(date.toMSecsSinceEpoch()), result);
    return QString(reinterpret_cast<const QChar *>(result.getBuffer()), result.length());
}

QVariant TemplateStandardFilters::filterInvoked(const QString &filter,
                                                const std::optional<QStringList> &args,
                                                const QVariant &value)
{
    if (filter == QLatin1String("uppercase"))
        return TemplateValue::textForm(value).toUpper();
    if (filter == QLatin1String("lowercase"))
        return TemplateValue::textForm(value).toLower();
    if (filter == QLatin1String("capitalized")) {
        QString text = TemplateValue::textForm(value);
        // A word starts at the start of the text or after whitespace. Any other non-letter, such
        // as '-', continues the word, so "hello-wORLD foo" becomes "Hello-world Foo".
        bool wordStart = true;
        for (QChar &c : text) {
            if (c.isLetterOrNumber()) {
                c = wordStart ? c.toUpper() : c.toLower();
                wordStart = false;
            } else {
                wordStart = c.isSpace();
            }
        }
        return text;
    }
    if (filter == QLatin1String("date_format")) {
        if (value.metaType().id() != QMetaType::QDateTime || !args || args->size() != 1)
            return value;
        const QDateTime date = value.toDateTime();
        return date.isValid() ? formatDate(date, args->first()) : value;
    }
    if (filter == QLatin1String("color_format")) {
        if (value.metaType().id() != QMetaType::QColor || !args || args->size() != 1
            || args->first().toLower() != QLatin1String("hex"))
            return value;
        const QColor colour = value.value<QColor>().toRgb();
        // An invalid colour is written as "000000".
        if (!colour.isValid())
            return QStringLiteral("000000");
        // Each channel is scaled to 0–255 and truncated. For example, a red of 0.5 gives 127,
        // which is written as "7f".
        auto byte = [](float f) { return int(f * 255.0f); };
        return QString::asprintf("%02x%02x%02x", byte(colour.redF()), byte(colour.greenF()),
                                 byte(colour.blueF()));
    }
    return value;
}

} // namespace tessivar
