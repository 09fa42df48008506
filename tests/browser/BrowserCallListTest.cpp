#include "browser/BrowserCallList.h"
#include "sound/CallListFile.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

QVariantList oneCall(double size)
{
    return {QVariantMap{{QStringLiteral("Call"), 1},
                        {QStringLiteral("Start"), 12.0},
                        {QStringLiteral("Size"), size},
                        {QStringLiteral("SFreq"), 60.0},
                        {QStringLiteral("EFreq"), 45.0}}};
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(BrowserCallList, ReadsTheEvCallsListBesideTheSoundFile)
{
    test::TempHome home;
    const QString sound = home.file(QStringLiteral("rec_001.raw"));
    ASSERT_TRUE(CallListFile::write(oneCall(3.0), home.file(QStringLiteral("rec_001.evCalls"))));
    ASSERT_TRUE(CallListFile::write(oneCall(9.0), home.file(QStringLiteral("rec_001.data"))));
    const auto calls = BrowserCallList::load(sound);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].sizeMs, 3.0);
}

TEST(BrowserCallList, FallsBackToTheDataListWhenTheEvCallsListYieldsNothing)
{
    struct Case {
        const char *name;
        QByteArray evCalls; // empty: no file
        bool writeData;
        size_t expected;
    };
    const QByteArray emptyList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<plist version=\"1.0\"><array/></plist>\n";
    const Case cases[] = {
        {"missing", {}, true, 1},
        {"empty array", emptyList, true, 1},
        {"damaged", "<?xml version=\"1.0\"?><plist><array><dict><key>Si", true, 1},
        {"neither", {}, false, 0},
        {"damaged, no data", "not a property list", false, 0},
    };
    for (const Case &c : cases) {
        test::TempHome home;
        if (!c.evCalls.isEmpty())
            writeBytes(home.file(QStringLiteral("a.WAV")).replace(".WAV", ".evCalls"),
                       c.evCalls);
        if (c.writeData)
            ASSERT_TRUE(CallListFile::write(oneCall(7.0), home.file(QStringLiteral("a.data"))));
        const auto calls = BrowserCallList::load(home.file(QStringLiteral("a.WAV")));
        ASSERT_EQ(calls.size(), c.expected) << c.name;
        if (c.expected)
            EXPECT_DOUBLE_EQ(calls[0].sizeMs, 7.0) << c.name;
    }
}
