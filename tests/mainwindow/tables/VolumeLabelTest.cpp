#include "mainwindow/tables/VolumeLabel.h"

#include "support/TempHome.h"

#include <QDir>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Cards are recognised by the start of their volume name, whatever its case.
TEST(VolumeLabelTest, RecorderCardsByTheirLabel)
{
    struct Case {
        const char *label;
        bool card;
    };
    const Case cases[] = {
        {"ECHOVANE", true},  {"echovane1", true}, {"EchoVane_2", true}, {"Data", false},
        {"", false},         {"ECHOVAN", false},  {"MY ECHOVANE", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(VolumeLabel::isRecorderCard(QString::fromLatin1(c.label)), c.card);
    }
}

// A dropped path that no longer exists is looked up by the nearest folder that does.
TEST(VolumeLabelTest, MissingFilesTakeTheLabelOfTheirFolder)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("session"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QStorageInfo(folder).isValid());
    const QString label = VolumeLabel::ofPath(folder);
    EXPECT_EQ(VolumeLabel::ofPath(QDir(folder).filePath(QStringLiteral("gone.wav"))), label);
    EXPECT_EQ(VolumeLabel::ofPath(QDir(folder).filePath(QStringLiteral("a/b/gone.wav"))), label);
    EXPECT_EQ(VolumeLabel::ofPath(QString()), QString());
}

} // namespace
} // namespace tessivar::test
