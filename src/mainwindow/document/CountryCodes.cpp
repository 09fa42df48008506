/*
 * Maps every ISO country code that ICU lists to its country name in the given display locale.
 * Codes whose name ICU can't produce are skipped, and QVariantMap keeps the keys in plain string
 * order.
 */
#include "mainwindow/document/CountryCodes.h"

#include <unicode/uloc.h>

namespace tessivar::CountryCodes {

QVariantMap codesByDisplayName(const QString &localeName)
{
    QVariantMap map;
    const QByteArray displayLocale = localeName.toUtf8();
    for (const char *const *code = uloc_getISOCountries(); code && *code; ++code) {
        // The undetermined language "und" makes the locale name only a region, so the display name
        // is the country alone.
        const QByteArray localeId = QByteArray("und_") + *code;
        UChar name[160];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uloc_getDisplayCountry(localeId.constData(),
                                                      displayLocale.constData(), name,
                                                      int32_t(std::size(name)), &status);
        // Errors, including a name longer than the 160-unit buffer, and empty names leave the code
        // out.
        if (U_FAILURE(status) || length <= 0)
            continue;
        const QString display = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                                   length);
        // If two codes share a display name, the later code replaces the earlier one.
        map.insert(display, QString::fromLatin1(*code));
    }
    return map;
}

} // namespace tessivar::CountryCodes
