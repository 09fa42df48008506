// The log viewer's text and scroll position: Mac OS Roman bytes, the scroll rule, and files
// that cannot be shown (missing, binary, too large) told in a sentence, never shown raw.
#include "OperationsFixture.h"

#include "operations/LogfileText.h"

namespace tessivar::test {
namespace {

TEST(LogfileTextTest, ScrollPositionRule)
{
    const QString text = QStringLiteral("0123456789abcdefghijKOT-01_203000.raw\n");
    struct Case {
        int at;
        qsizetype expected;
    };
    // The search string placed at position `at` of a line of dots.
    const Case cases[] = {{5, 5}, {11, 1}, {10, 10}, {0, 0}, {400, 390}};
    for (const Case &c : cases) {
        const QString line = QString(c.at, QLatin1Char('.')) + QStringLiteral("KOT-01.raw\n");
        EXPECT_EQ(LogfileText::scrollPosition(line, QStringLiteral("KOT-01.raw")), c.expected)
            << c.at;
    }
    EXPECT_EQ(LogfileText::scrollPosition(text, QStringLiteral("MISSING.raw")), 0);
    EXPECT_EQ(LogfileText::scrollPosition(text, QString()), 0);
    // Exact and case-sensitive.
    EXPECT_EQ(LogfileText::scrollPosition(text, QStringLiteral("kot-01")), 0);
}

class LogfileReadTest : public OperationsFixture {};

TEST_F(LogfileReadTest, MacRomanBytesAndFilesThatCannotBeShown)
{
    const QString log = m_home.file(QStringLiteral("s/LOGFILE.TXT"));
    // 0xB5 is µ and 0x8A is ä in Mac OS Roman.
    writeFile(log, QByteArray("Post trigger 400 \xB5s\tGr\x8A" "ben\n"));
    const auto read = LogfileText::read(log);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.text, QStringLiteral("Post trigger 400 µs\tGräben\n"));

    const auto missing = LogfileText::read(m_home.file(QStringLiteral("gone/LOGFILE.TXT")));
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.text, QStringLiteral("Logfile not found"));
    EXPECT_EQ(LogfileText::read(m_home.path()).text, QStringLiteral("Logfile not found"));

    const QString binary = m_home.file(QStringLiteral("b/LOGFILE.TXT"));
    writeFile(binary, QByteArray("RIFF\0\0\0\0WAVEfmt ", 16));
    const auto notText = LogfileText::read(binary);
    EXPECT_FALSE(notText.found);
    EXPECT_TRUE(notText.text.contains(binary));
    EXPECT_TRUE(notText.text.contains(QStringLiteral("binary")));

    const QString large = m_home.file(QStringLiteral("l/LOGFILE.TXT"));
    writeFile(large, QByteArray(20 * 1024 * 1024, 'x'));
    const auto tooLarge = LogfileText::read(large);
    EXPECT_FALSE(tooLarge.found);
    EXPECT_TRUE(tooLarge.text.contains(large));
    EXPECT_TRUE(tooLarge.text.contains(QStringLiteral("20.0 MB")));
}

} // namespace
} // namespace tessivar::test
