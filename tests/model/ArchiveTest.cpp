#include "base/Archive.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QTime>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

QVariant sampleTree()
{
    return QVariantMap{
        {QStringLiteral("nil"), QVariant()},
        {QStringLiteral("bools"), QVariantList{true, false}},
        {QStringLiteral("int"), QVariant(qint64(-1) << 40)},
        {QStringLiteral("huge"), QVariant(std::numeric_limits<quint64>::max())},
        {QStringLiteral("float"), QVariant(0.1f)},
        {QStringLiteral("double"), QVariant(-2.5e-300)},
        {QStringLiteral("text"), QStringLiteral("Zwergfledermaus ä€😀")},
        {QStringLiteral("bytes"), QByteArray("\0\1\2", 3)},
        {QStringLiteral("date"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999),
                                           QTimeZone::utc())},
        {QStringLiteral("noDate"), QDateTime()},
        {QStringLiteral("day"), QDate(1999, 12, 31)},
        {QStringLiteral("time"), QTime(6, 30)},
        {QStringLiteral("uri"), QUrl(QStringLiteral("x-tessivar://ABC/Location/p12"))},
        {QStringLiteral("nested"),
         QVariantList{QVariantMap{{QStringLiteral("tempCelsius"), 12.5}}, QVariantList{}}},
    };
}

TEST(ArchiveTest, ValueTreeRoundTrips)
{
    auto data = Archive::archive(sampleTree());
    ASSERT_TRUE(data.ok()) << data.errorMessage().toStdString();
    EXPECT_TRUE(Archive::isArchive(data.value()));
    auto back = Archive::unarchive(data.value());
    ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
    EXPECT_EQ(back.value(), sampleTree());
    EXPECT_EQ(back->toMap().value(QStringLiteral("float")).typeId(), QMetaType::Float);
    // Equal values archive to equal bytes (maps in key order), so bytes can be compared.
    EXPECT_EQ(Archive::archive(sampleTree()).value(), data.value());
}

TEST(ArchiveTest, SmallerIntegersAndStringListsReadBackInTheirWideForm)
{
    const QVariantList values{QVariant(int(7)), QStringList{QStringLiteral("a")}};
    auto back = Archive::unarchive(Archive::archive(values).value());
    ASSERT_TRUE(back.ok());
    const QVariantList list = back->toList();
    EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[0].toLongLong(), 7);
    EXPECT_EQ(list[1].toStringList(), QStringList{QStringLiteral("a")});
}

TEST(ArchiveTest, UnsupportedValuesAreRefusedByName)
{
    auto data = Archive::archive(QVariantList{QPoint(1, 2)}, QStringLiteral("the pasteboard"));
    ASSERT_FALSE(data.ok());
    EXPECT_TRUE(data.errorMessage().contains(QStringLiteral("the pasteboard")));
    EXPECT_TRUE(data.errorMessage().contains(QStringLiteral("QPoint")));
}

TEST(ArchiveTest, BadInputIsRefusedWithAMessage)
{
    const QByteArray good = Archive::archive(sampleTree()).value();
    QByteArray newer = good;
    newer[5] = char(Archive::formatVersion + 1);
    QByteArray badTag = good.left(6);
    badTag.append(char(99));
    QByteArray hugeCount = good.left(6);
    hugeCount.append(char(16)).append("\x7f\xff\xff\xff", 4);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"empty", QByteArray(), "empty"},
        {"foreign", QByteArray("bplist00\x01\x02"), "not in the archive format"},
        {"header only", good.left(6), "ends early"},
        {"newer version", newer, "newer"},
        {"unknown tag", badTag, "unknown value tag"},
        {"huge count", hugeCount, "exceeds"},
        {"trailing bytes", good + "x", "unexpected bytes"},
    };
    for (const auto &c : cases) {
        auto r = Archive::unarchive(c.bytes, QStringLiteral("Group 7"));
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.errorMessage().contains(QStringLiteral("Group 7"))) << c.name;
        EXPECT_TRUE(r.errorMessage().contains(QLatin1String(c.says)))
            << c.name << ": " << r.errorMessage().toStdString();
    }
    // Every truncation of a valid archive is refused, never misread.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Archive::unarchive(good.left(n)).ok()) << n;
}

} // namespace
} // namespace tessivar::test
