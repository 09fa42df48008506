// The nightly summary text: nights made of night rows, closed by a day row or after 12
// hours, days counted back across New Year, against its golden file.

#include "AnalysisTables.h"

#include "analyses/environment/NightlyTable.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::test;

namespace {

QString golden(const QString &name)
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/analyses/") + name;
}

NightlyTable::Format format()
{
    NightlyTable::Format f;
    f.columnSeparator = QStringLiteral(";");
    f.lineSeparator = QStringLiteral("\n");
    f.decimalSeparator = QStringLiteral(",");
    f.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    f.zone = QTimeZone::utc();
    return f;
}

void appendRows(QStringList &lines, const QDateTime &from, const QDateTime &to, int step,
                const std::function<double(int)> &value)
{
    int i = 0;
    for (QDateTime t = from; t <= to; t = t.addSecs(step), ++i)
        lines.append(row(t, value(i)));
}

// Early June: dark from 21:00 to 05:54; 10 and 11 June: dark all day (a table of night rows
// only); December and January: dark from 16:30 to 08:00.
SunHours seasonSun(const QDate &day)
{
    if (day.month() == 6 && (day.day() == 10 || day.day() == 11))
        return {0, 24};
    if (day.month() == 12 || day.month() == 1)
        return {16.5, 8.0};
    return {21.0, 5.9};
}

} // namespace

TEST(NightlyTableTest, TextMatchesItsGoldenFile)
{
    QStringList lines;
    // 21:00 to 05:50, closed by the day row at 06:00 on 2 June (day 153): written as 152.
    appendRows(lines, utc(2025, 6, 1, 20, 0), utc(2025, 6, 2, 6, 30), 600,
               [](int i) { return 1 + (i % 7) * 0.5; });
    // Short rows inside the night are passed over; the scan goes on.
    lines.insert(20, QString());
    lines.insert(30, QStringLiteral("02.06.2025 00:00:00"));
    // Night rows only: each night closes at the first row more than 12 hours after its
    // first row, which opens the next.
    appendRows(lines, utc(2025, 6, 10, 0, 0), utc(2025, 6, 11, 13, 0), 3600,
               [](int i) { return i % 5; });
    // Across New Year: the sun is asked again on 1 January; nights closed on 1 January are
    // day 365 of 2025.
    appendRows(lines, utc(2025, 12, 31, 16, 0), utc(2026, 1, 1, 9, 0), 600,
               [](int i) { return 0.1 * i; });
    // A night still open when the rows run out is not written.
    appendRows(lines, utc(2026, 1, 1, 20, 0), utc(2026, 1, 1, 22, 0), 600,
               [](int) { return 3; });

    const std::optional<QString> text =
        NightlyTable::text(tableRows(lines, true), 1, 1, seasonSun, format());
    ASSERT_TRUE(text);
    const QString path = golden(QStringLiteral("nightly.csv"));
    if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text->toUtf8());
    }
    QFile expected(path);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(text->toStdString(), QString::fromUtf8(expected.readAll()).toStdString());
}

// The standard deviation divides by the count (2 for these eight values, not 2.14); the
// header follows the separators; without a date in the first two rows there is no text.
TEST(NightlyTableTest, FiguresHeaderAndRefusal)
{
    QStringList lines;
    const QDateTime first = utc(2025, 6, 1, 22, 0);
    const QList<double> values = {2, 4, 4, 4, 5, 5, 7, 9};
    for (int i = 0; i < values.size(); ++i)
        lines.append(row(first.addSecs(600 * i), values.at(i)));
    lines.append(row(utc(2025, 6, 2, 12, 0), 1));
    NightlyTable::Format f = format();
    f.columnSeparator = QStringLiteral("\t");
    f.lineSeparator = QStringLiteral("\r\n");
    f.decimalSeparator = QStringLiteral(".");
    const std::optional<QString> text =
        NightlyTable::text(tableRows(lines), 1, 1, fixedSun(20, 6), f);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toStdString(), "day\tdate\tcount\taverage\tsd\tmin\tmax\r\n"
                                   "152\t1 Jun 2025\t8\t5\t2\t2\t9\r\n");

    EXPECT_FALSE(NightlyTable::text(tableRows({lines.at(0), QStringLiteral("x;1")}), 1, 1,
                                    fixedSun(20, 6), f));
    // Only the header when no night closes.
    EXPECT_EQ(NightlyTable::text(tableRows(lines.mid(0, 3)), 1, 1, fixedSun(20, 6), f),
              NightlyTable::header(f));
}
