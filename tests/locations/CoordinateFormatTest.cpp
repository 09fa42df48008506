/*
 * Checks the degree converter in both directions. stringForValue writes a decimal degree value as
 * degrees, minutes and seconds, with the seconds' decimal separator taken from the given locale.
 * valueForString reads such text back leniently. parse reads strictly for one axis and explains a
 * rejection. decimalDisplay and storageText give plain decimal text without exponents. Every
 * expected text is built by the dms helper, so all cases share one layout and differ only in their
 * parts.
 */
#include "locations/DegreeFloatConverter.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

namespace D = DegreeFloatConverter;

// The degree sign, placed after the degrees part in every expected text.
const QString deg = QString(QChar(0x00B0));

// Builds the expected text with each part as given, so a case shows exactly which parts the
// formatter gives a minus.
QString dms(const char *d, const char *m, const char *s)
{
    return QString::fromUtf8(d) + deg + QLatin1Char(' ') + QString::fromUtf8(m) + "' "
        + QString::fromUtf8(s) + QLatin1Char('"');
}

TEST(CoordinateFormatTest, ValuesToDegreesMinutesSeconds)
{
    const QLocale c = QLocale::c();
    struct Case {
        double value;
        QString text;
    };
    // Worked numbers: 10.51 is 0.51 × 60 = 30.6 minutes, so 30 minutes and 0.6 × 60 = 36 seconds.
    // A negative value puts the minus on the degrees and the minutes, and on the minutes alone
    // when the degrees are 0, as -0.5 shows.
    const Case cases[] = {
        {52.5, dms("52", "30", "0")},
        {-0.5, dms("0", "-30", "0")},
        {-10.5, dms("-10", "-30", "0")},
        {10.51, dms("10", "30", "36")},
        {52.52013, dms("52", "31", "12.47")},
        {0.0, dms("0", "0", "0")},
        // Seconds that round up to 60 carry into the minutes and degrees.
        {10.9999999, dms("11", "0", "0")},
        {-179.999999, dms("-180", "0", "0")},
    };
    // Named c0 because c already holds the locale.
    for (const Case &c0 : cases)
        EXPECT_EQ(D::stringForValue(c0.value, c), c0.text) << c0.value;
}

// Same value as in the table above; only the seconds' decimal separator changes with the locale.
TEST(CoordinateFormatTest, SecondsFollowTheLocale)
{
    EXPECT_EQ(D::stringForValue(52.52013, QLocale(QLocale::German, QLocale::Germany)),
              dms("52", "31", "12,47"));
}

TEST(CoordinateFormatTest, TextsToValues)
{
    struct Case {
        QString text;
        double value;
    };
    // Lenient reading never fails: text without a number gives 0. Worked: 10° 30' 36" is 10 +
    // 30/60 + 36/3600 = 10.51. Both a comma and a point are read as the decimal separator.
    const Case cases[] = {
        {QStringLiteral("10") + deg, 10.0},
        {QStringLiteral("10") + deg + " 30'", 10.5},
        {dms("10", "30", "36") + " 99", 10.51},  // a fourth part is ignored
        {QStringLiteral("52.52"), 52.52},
        {QStringLiteral("abc"), 0.0},
        {QString(), 0.0},
        {dms("0", "-30", "0"), -0.5},
        {dms("-10", "-30", "0"), -10.5},
        {QStringLiteral("-10") + deg + " 30'", -10.5},  // a minus anywhere: all negative
        {dms("10", "30", "12,5"), 10.0 + 30.0 / 60 + 12.5 / 3600},  // decimal comma
        {dms("10", "30", "12.5"), 10.0 + 30.0 / 60 + 12.5 / 3600},
        {QStringLiteral("  7") + deg + "x'", 7.0},  // a part without a number counts 0
    };
    for (const Case &c : cases)
        EXPECT_NEAR(D::valueForString(c.text), c.value, 1e-9) << c.text.toStdString();
}

TEST(CoordinateFormatTest, RoundTripsInBothHemispheres)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    // Both signs, both hemispheres, a value below one second (-0.000123) and both separators are
    // written and read back.
    for (double v : {48.137154, -33.856784, 151.215297, -122.419416, -0.000123, 89.5}) {
        for (const QLocale &locale : {QLocale::c(), de}) {
            const QString text = D::stringForValue(v, locale);
            // Seconds keep two decimals: within 0.005" of the value.
            EXPECT_NEAR(D::valueForString(text), v, 0.005 / 3600 + 1e-12)
                << text.toStdString();
        }
    }
}

// Unlike valueForString, parse rejects bad text. The message starts with the axis name and says
// what is wrong: an axis range, minutes of 60 or more, unreadable seconds. A trailing hemisphere
// letter is not accepted.
TEST(CoordinateFormatTest, StrictReadingNamesTheProblem)
{
    using A = D::Axis;
    struct Case {
        QString text;
        A axis;
        const char *needle;  // empty: accepted
        double value = 0.0;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), A::Latitude, "not a number"},
        {QString(), A::Longitude, "no value"},
        {QStringLiteral("91"), A::Latitude, "between -90"},
        {QStringLiteral("-180.5"), A::Longitude, "between -180"},
        {QStringLiteral("10") + deg + " 75'", A::Latitude, "less than 60"},
        {dms("10", "30", "x"), A::Latitude, "seconds are not a number"},
        {QStringLiteral("12.5 N"), A::Latitude, "not a number"},
        {QStringLiteral("170.25"), A::Longitude, "", 170.25},
        {dms("-33", "51", "24.42"), A::Latitude, "", -(33 + 51 / 60.0 + 24.42 / 3600)},
    };
    for (const Case &c : cases) {
        const auto r = D::parse(c.text, c.axis);
        if (*c.needle == 0) {
            ASSERT_TRUE(r.ok()) << c.text.toStdString() << r.errorMessage().toStdString();
            EXPECT_NEAR(r.value(), c.value, 1e-9);
        } else {
            ASSERT_FALSE(r.ok()) << c.text.toStdString();
            EXPECT_TRUE(r.errorMessage().contains(QLatin1String(c.needle)))
                << r.errorMessage().toStdString();
            // Every rejection message begins with the axis it was checked against.
            EXPECT_TRUE(r.errorMessage().startsWith(c.axis == A::Latitude ? "Latitude"
                                                                           : "Longitude"));
        }
    }
}

TEST(CoordinateFormatTest, DecimalDisplayAndStorageNeverUseExponents)
{
    EXPECT_EQ(D::decimalDisplay(QStringLiteral("52.5")), QStringLiteral("52.5000") + deg);
    EXPECT_EQ(D::decimalDisplay(QStringLiteral("11.12345678")),
              QStringLiteral("11.1234568") + deg);
    EXPECT_EQ(D::decimalDisplay(QVariant()), QString());
    EXPECT_EQ(D::decimalDisplay(QStringLiteral("x")), QString());
    EXPECT_EQ(D::storageText(0.0000001), QStringLiteral("0.0000001"));
    EXPECT_EQ(D::storageText(-0.5), QStringLiteral("-0.5"));
    EXPECT_EQ(D::storageText(-0.00000001), QStringLiteral("0"));
    EXPECT_EQ(D::storageText(49.123456789), QStringLiteral("49.1234568"));
}

} // namespace
} // namespace tessivar::test
