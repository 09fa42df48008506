#include "analyses/environment/DateReader.h"
#include "analyses/environment/EnvironmentGuesses.h"
#include "operations/TimestampPattern.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// The text of `utc` in `pattern`'s shape on the clock of a zone `offset` seconds east.
QString format(const QString &pattern, const QDateTime &utc, int offset)
{
    const QDateTime local = utc.toOffsetFromUtc(offset);
    return QLocale::c().toString(local, pattern) + EnvironmentGuesses::zoneTitle(offset);
}

} // namespace

// The compiled reader answers what the platform's strict date parser answers, over the
// window's patterns and zones, on ordinary days, both changes of summer time, leap days
// and malformed texts.
TEST(DateReaderTest, AgreesWithTheStrictParser)
{
    const QStringList zones = EnvironmentGuesses::zoneTitles();
    QList<QDateTime> instants;
    for (const char *text : {"2024-03-31T00:50:00Z", "2024-03-31T01:10:00Z",
                             "2024-10-27T00:55:00Z", "2024-10-27T01:05:00Z",
                             "2024-02-29T23:59:59Z", "2023-12-31T23:30:00Z",
                             "2025-01-01T00:00:00Z", "1999-06-15T12:34:56Z"})
        instants.append(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate));
    QRandomGenerator random(20240601);
    for (int i = 0; i < 40; ++i)
        instants.append(QDateTime::fromSecsSinceEpoch(
            qint64(random.bounded(1577836800, 1893456000)), QTimeZone::utc()));

    int compared = 0;
    for (const QString &pattern : EnvironmentGuesses::datePatterns()) {
        const DateReader reader(pattern + QStringLiteral("ZZZ"));
        ASSERT_TRUE(reader.isValid());
        const TimestampPattern::DateParser oracle(pattern + QStringLiteral("ZZZ"),
                                                  QStringLiteral("en_US_POSIX"),
                                                  QTimeZone::utc());
        ASSERT_TRUE(oracle.isValid());
        const auto check = [&](const QString &text) {
            const auto ours = reader.read(text);
            const auto theirs = oracle.parse(text);
            ASSERT_EQ(ours.has_value(), theirs.has_value()) << text.toStdString();
            if (ours)
                EXPECT_EQ(*ours, theirs->toMSecsSinceEpoch()) << text.toStdString();
            ++compared;
        };
        for (qsizetype z = 0; z < zones.size(); z += 3) {
            const QString zone = zones[z];
            const int sign = zone.startsWith('-') ? -1 : 1;
            const int offset =
                sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60);
            for (const QDateTime &utc : instants)
                check(format(pattern, utc, offset));
        }
        // Malformed: out of range, cut short, extra text, wrong separators or zone.
        const QDateTime sample = instants.first();
        const QString good = format(pattern, sample, 3600);
        check(good.left(good.size() - 2));  // zone of hours only
        check(good + QLatin1Char(' '));
        check(QLatin1Char(' ') + good);
        check(good.left(good.size() - 5));
        check(good.left(good.size() - 6) + good.right(5));  // a digit of the time lost
        check(QString(good).replace(QLatin1Char(':'), QLatin1Char('-')));
        check(QString());
    }
    // Dates that do not exist.
    const DateReader dots(QStringLiteral("dd.MM.yyyy HH:mmZZZ"));
    const TimestampPattern::DateParser oracle(QStringLiteral("dd.MM.yyyy HH:mmZZZ"),
                                              QStringLiteral("en_US_POSIX"), QTimeZone::utc());
    for (const char *text : {"31.04.2024 10:00+0000", "29.02.2023 10:00+0000",
                             "29.02.2024 10:00+0000", "01.13.2024 10:00+0000",
                             "01.06.2024 24:00+0000", "01.06.2024 10:60+0000",
                             "00.06.2024 10:00+0000", "01.06.2024 10:00+0100"}) {
        const QString t = QString::fromLatin1(text);
        EXPECT_EQ(dots.read(t).has_value(), oracle.parse(t).has_value()) << text;
        if (dots.read(t))
            EXPECT_EQ(*dots.read(t), oracle.parse(t)->toMSecsSinceEpoch()) << text;
    }
    EXPECT_GT(compared, 1000);
    // Where the two part on purpose: the platform's parser reads a cut year as the year 24,
    // which would put a table two thousand years off; the reader refuses it.
    EXPECT_FALSE(dots.read(u"31.03.24 01:50+0100"));
}

TEST(DateReaderTest, UnknownLettersAndQuotes)
{
    EXPECT_FALSE(DateReader(QStringLiteral("dd.MM.yyyy EEE")).isValid());
    const DateReader quoted(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    EXPECT_EQ(quoted.read(u"1970-01-02T00:01"), 86400000 + 60000);
    EXPECT_FALSE(quoted.read(u"1970-01-02 00:01"));
}
