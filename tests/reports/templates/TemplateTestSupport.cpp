#include "TemplateTestSupport.h"

#include <QByteArray>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <ctime>

namespace tessivar::test {

void fixZoneAndLocale()
{
    qputenv("TZ", QByteArrayLiteral("Europe/Berlin"));
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
}

// Before main, so that no date is made in another zone first.
static const bool zoneFixed = (fixZoneAndLocale(), true);

} // namespace tessivar::test
