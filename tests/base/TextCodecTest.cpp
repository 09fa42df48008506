#include "base/SafeFile.h"
#include "base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessivar;

TEST(TextCodec, RoundTripsEveryEncoding)
{
    const QString text = QStringLiteral("Zwergfledermaus, Größe 45 µm, Ähre; Öl");
    for (auto enc : {TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::MacRoman}) {
        const QByteArray bytes = TextCodec::encode(text, enc);
        auto back = TextCodec::decode(bytes, enc, QStringLiteral("x.csv"));
        ASSERT_TRUE(back.ok()) << qPrintable(TextCodec::name(enc));
        EXPECT_EQ(*back, text) << qPrintable(TextCodec::name(enc));
    }
}

TEST(TextCodec, MacRomanUsesItsOwnBytes)
{
    // Mac OS Roman puts these letters at other places than Latin-1 does.
    const QByteArray bytes = TextCodec::encode(QStringLiteral("äöüßµ"), TextEncoding::MacRoman);
    EXPECT_EQ(bytes, QByteArray("\x8A\x9A\x9F\xA7\xB5"));
    EXPECT_EQ(TextCodec::encode(QStringLiteral("€ ✓"), TextEncoding::MacRoman),
              QByteArray("\xDB ?"));
}

// The one-byte encodings of environment tables: each letter at its own byte, and what an
// encoding cannot hold refused by the strict encoder.
TEST(TextCodec, OneByteEncodings)
{
    struct Case {
        TextEncoding encoding;
        QString text;
        QByteArray bytes;
    };
    const QList<Case> cases{
        {TextEncoding::Ascii, QStringLiteral("Wind;2.5"), QByteArray("Wind;2.5")},
        {TextEncoding::Latin1, QStringLiteral("Größe °"), QByteArray("Gr\xF6\xDF" "e \xB0")},
        {TextEncoding::Latin2, QStringLiteral("Łódź"), QByteArray("\xA3\xF3" "d\xBC")},
        {TextEncoding::Windows1252, QStringLiteral("€ é"), QByteArray("\x80 \xE9")},
        {TextEncoding::Windows1250, QStringLiteral("Łódź €"), QByteArray("\xA3\xF3" "d\x9F \x80")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextCodec::encode(c.text, c.encoding), c.bytes)
            << qPrintable(TextCodec::name(c.encoding));
        EXPECT_EQ(*TextCodec::decode(c.bytes, c.encoding), c.text)
            << qPrintable(TextCodec::name(c.encoding));
        EXPECT_EQ(TextCodec::fromNumber(int(c.encoding)), c.encoding);
    }
    EXPECT_FALSE(TextCodec::encodeStrict(QStringLiteral("é"), TextEncoding::Ascii).ok());
    EXPECT_FALSE(TextCodec::encodeStrict(QStringLiteral("€"), TextEncoding::Latin1).ok());
    EXPECT_EQ(TextCodec::fromNumber(2), std::nullopt);
}

TEST(TextCodec, Utf16HonoursByteOrderMarks)
{
    EXPECT_EQ(*TextCodec::decode(QByteArray("\xFE\xFF\x00\x41", 4), TextEncoding::Utf16),
              QStringLiteral("A"));
    EXPECT_EQ(*TextCodec::decode(QByteArray("\x41\x00", 2), TextEncoding::Utf16),
              QStringLiteral("A"));
    auto odd = TextCodec::decode(QByteArray("\x41\x00\x42", 3), TextEncoding::Utf16,
                                 QStringLiteral("/card/LOG.TXT"));
    ASSERT_FALSE(odd.ok());
    EXPECT_TRUE(odd.errorMessage().contains(QStringLiteral("/card/LOG.TXT")));
}

TEST(TextCodec, BrokenUtf8IsNamed)
{
    auto bad = TextCodec::decode(QByteArray("ab\xC3"), TextEncoding::Utf8,
                                 QStringLiteral("list.csv"));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.errorMessage().contains(QStringLiteral("list.csv")));
}

TEST(SafeFile, WriteFailureKeepsOldFileAndNamesPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "old").ok());
    EXPECT_EQ(*readFile(path), QByteArray("old"));

    const QString missing = dir.filePath(QStringLiteral("no/such/dir/b.txt"));
    auto failed = writeFileAtomically(missing, "new");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorMessage().contains(missing));
    EXPECT_FALSE(readFile(missing).ok());
    EXPECT_EQ(*readFile(path), QByteArray("old"));
}

namespace tessivar {
namespace {

// Writers must not change what they were given: the strict encode refuses instead.
TEST(TextCodec, StrictEncodeNamesTheFirstCharacterItCannotWrite)
{
    auto roman = TextCodec::encodeStrict(QStringLiteral("Mühle é"), TextEncoding::MacRoman);
    ASSERT_TRUE(roman.ok());
    EXPECT_EQ(*roman, TextCodec::encode(QStringLiteral("Mühle é"), TextEncoding::MacRoman));
    auto refused = TextCodec::encodeStrict(QStringLiteral("a;b\nc;Łódź 😀"),
                                           TextEncoding::MacRoman, QStringLiteral("/x/out.csv"));
    ASSERT_FALSE(refused.ok());
    const QString message = refused.errorMessage();
    EXPECT_TRUE(message.contains(QStringLiteral("/x/out.csv"))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("“Ł” (U+0141) in line 2"))) << qPrintable(message);
    // Unicode encodings hold everything but a broken surrogate pair.
    EXPECT_TRUE(TextCodec::encodeStrict(QStringLiteral("Łódź 😀"), TextEncoding::Utf16).ok());
    QString broken = QStringLiteral("ab");
    broken.append(QChar(0xD800));
    EXPECT_FALSE(TextCodec::encodeStrict(broken, TextEncoding::Utf8).ok());
}

} // namespace
} // namespace tessivar

// Text of unknown origin: a mark decides; valid UTF-8 stays UTF-8 (a Mac OS Roman reading
// of "Größe" would turn it into mojibake); anything else is read as Mac OS Roman.
TEST(TextCodec, DetectsTheEncodingOfUnknownText)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    };
    const QString umlauts = QStringLiteral("Größe 12°");
    const QList<Case> cases = {
        {"ascii", QByteArray("wakeup 01.06.2020"), TextEncoding::Utf8,
         QStringLiteral("wakeup 01.06.2020")},
        {"empty", QByteArray(), TextEncoding::Utf8, QString()},
        {"utf8 without mark", umlauts.toUtf8(), TextEncoding::Utf8, umlauts},
        {"utf8 with mark", QByteArray("\xEF\xBB\xBF") + umlauts.toUtf8(), TextEncoding::Utf8,
         umlauts},
        {"utf16 little-endian", TextCodec::encode(umlauts, TextEncoding::Utf16),
         TextEncoding::Utf16, umlauts},
        {"utf16 big-endian", QByteArray("\xFE\xFF\x00\xE4", 4), TextEncoding::Utf16,
         QStringLiteral("ä")},
        {"mac roman", TextCodec::encode(umlauts, TextEncoding::MacRoman),
         TextEncoding::MacRoman, umlauts},
        {"utf8 cut in a character", QByteArray("ab\xC3"), TextEncoding::MacRoman,
         QStringLiteral("ab√")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextCodec::detectEncoding(c.bytes), c.encoding) << c.name;
        auto text = TextCodec::decodeDetected(c.bytes);
        ASSERT_TRUE(text.ok()) << c.name;
        EXPECT_EQ(*text, c.text) << c.name;
    }
}
