#include "platform/DefaultApplication.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tessivar {
namespace {

TEST(DefaultApplication, NamesTheFirstDesktopEntryOrNothing)
{
    struct Case {
        const char *printed;
        const char *expected;
    };
    const Case cases[] = {
        {"org.example.Player.desktop\n", "org.example.Player"},
        {"player.desktop;editor.desktop\n", "player"},
        {"  \n", ""},
        {"", ""},  // xdg-mime missing, failed or timed out
    };
    for (const Case &c : cases) {
        QStringList asked;
        const QString name = DefaultApplication::forFileSuffix(
            QStringLiteral("raw"), [&](const QString &program, const QStringList &args) {
                asked = QStringList{program} + args;
                return QString::fromUtf8(c.printed);
            });
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.printed;
        ASSERT_EQ(asked.size(), 4);
        EXPECT_EQ(asked.mid(0, 3), (QStringList{"xdg-mime", "query", "default"}));
        EXPECT_FALSE(asked.at(3).isEmpty());  // the MIME type of ".raw" files
    }
}

} // namespace
} // namespace tessivar
