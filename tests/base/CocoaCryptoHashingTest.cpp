#include "base/CocoaCryptoHashing.h"

#include <gtest/gtest.h>

using namespace tessivar;

// The published digests of two known inputs, in lower-case hexadecimal; text goes in as
// UTF-8, so "ä" hashes as its two bytes.
TEST(CocoaCryptoHashing, GivesThePublishedDigestsInLowerCaseHex)
{
    using namespace CocoaCryptoHashing;
    EXPECT_EQ(md5HexHash(QByteArray()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(md5HexHash(QStringLiteral("abc")),
              QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(sha1HexHash(QStringLiteral("abc")),
              QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(md5Hash(QByteArray("abc")).size(), 16);
    EXPECT_EQ(sha1Hash(QByteArray("abc")).size(), 20);
    EXPECT_EQ(md5HexHash(QStringLiteral("ä")), md5HexHash(QByteArray("\xC3\xA4")));
}
