/*
 * Checks RiffScan::scan, which reads a WAV layout from a byte view and returns an outcome with
 * channels, sample rate, data offset and sample count. A table of hand-built headers pins each
 * outcome and the exact offsets and counts. Their RIFF tag is replaced by XXXX, so the scan has to
 * find the fmt and data tags itself. A random loop then damages headers and requires every Samples
 * answer to lie inside the buffer, where each 16-bit sample takes two bytes from dataOffset on.
 */
#include "sound/RiffScan.h"

#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace tessivar {
namespace {

using Outcome = RiffScan::Outcome;
using test::wavHeader;

// Views the bytes in place without copying them.
RiffScan scan(const QByteArray &bytes)
{
    return RiffScan::scan(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

TEST(RiffScanTest, FindsTheTagsAnywhereAndTrustsOnlyTheFileLength)
{
    // 2000 bytes are 1000 samples of two bytes each.
    const QByteArray samples(2000, '\x01');
    struct Case {
        const char *name;
        QByteArray bytes;
        Outcome outcome;
        std::int64_t sampleCount = 0;
        std::int64_t dataOffset = 0;
    };
    const QByteArray header = wavHeader(1, 192000, 2000, "XXXX");
    // Junk in front shifts the offset from 44 to 48. An odd trailing byte, or a size field of
    // 2^31, still gives 2000 / 2 = 1000 samples, since the count comes from the bytes present. Cut
    // after the data tag (40 bytes) or inside its size (42), the data start at the cut with 0
    // samples.
    const std::vector<Case> cases = {
        {"canonical", header + samples, Outcome::Samples, 1000, 44},
        {"junk in front", QByteArray("junk") + header + samples, Outcome::Samples, 1000, 48},
        {"odd last byte", header + samples + "x", Outcome::Samples, 1000, 44},
        {"size larger than the file", wavHeader(1, 192000, 1u << 31, "XXXX") + samples,
         Outcome::Samples, 1000, 44},
        {"data tag at the very end", header.left(40), Outcome::Samples, 0, 40},
        {"data tag without its size", header.left(42), Outcome::Samples, 0, 42},
        {"empty", QByteArray(), Outcome::Empty},
        {"no fmt tag", QByteArray(100, 'a'), Outcome::Unreadable},
        {"fmt tag at the end", QByteArray("abcdfmt "), Outcome::Unreadable},
        {"cut inside the sample rate", header.left(12 + 4 + 10), Outcome::Unreadable},
        {"no data tag", header.left(36) + samples, Outcome::Unreadable},
        {"no channels", wavHeader(0, 8000, 2, "XXXX") + "ab", Outcome::Unreadable},
        {"negative channels", wavHeader(-2, 8000, 2, "XXXX") + "ab", Outcome::Unreadable},
        {"no rate", wavHeader(1, 0, 2, "XXXX") + "ab", Outcome::Unreadable},
        {"stereo", wavHeader(2, 8000, 4, "XXXX") + "abcd", Outcome::MultiChannel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RiffScan r = scan(c.bytes);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome == Outcome::Samples) {
            EXPECT_EQ(r.sampleCount, c.sampleCount);
            EXPECT_EQ(r.dataOffset, c.dataOffset);
            EXPECT_EQ(r.channels, 1);
            EXPECT_EQ(r.sampleRate, 192000);
            // The claimed samples must end inside the bytes: 44 + 2 × 1000 = 2044 for the
            // canonical case.
            EXPECT_LE(r.dataOffset + 2 * r.sampleCount, c.bytes.size());
        }
    }
}

// Random damage to valid and invalid headers: every answer must describe bytes inside the
// buffer. The buffer is an exact-size heap copy, so a sanitizer build also catches any
// read past its end.
TEST(RiffScanTest, RandomisedInputNeverLeadsOutsideTheBytes)
{
    // A fixed seed makes every round repeat exactly on each run.
    std::mt19937 random(20240621);
    // The seeds are a well-formed mono header, a stereo header, bare tags with no fields between
    // them, and nothing at all.
    const QByteArray seeds[] = {
        wavHeader(1, 500000, 64, "RIFF") + QByteArray(64, '\x10'),
        wavHeader(2, 44100, 8, "XXXX") + QByteArray(8, '\x20'),
        QByteArray("fmt data fmt data"),
        QByteArray(),
    };
    const char *tags[] = {"fmt ", "data", "RIFF", "WAVE"};
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = seeds[random() % std::size(seeds)];
        // From 0 to 5 edits per round, so some seeds are also scanned untouched.
        const int edits = int(random() % 6);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 5) {
            case 0: // flip a byte
                if (!bytes.isEmpty())
                    bytes[qsizetype(random() % bytes.size())] = char(random());
                break;
            case 1: // cut
                // The modulus includes the full length, so a cut may also leave the bytes whole or
                // empty them.
                bytes.truncate(qsizetype(random() % (bytes.size() + 1)));
                break;
            case 2: // insert a tag
                bytes.insert(qsizetype(random() % (bytes.size() + 1)), tags[random() % 4]);
                break;
            case 3: // append random bytes
                for (int i = int(random() % 9); i > 0; --i)
                    bytes.append(char(random()));
                break;
            default: // a tag at the very end
                bytes.append(tags[random() % 4]);
                break;
            }
        }
        const std::vector<char> exact(bytes.begin(), bytes.end());
        const RiffScan r = RiffScan::scan(std::string_view(exact.data(), exact.size()));
        if (r.outcome == Outcome::Samples) {
            ASSERT_EQ(r.channels, 1);
            ASSERT_GT(r.sampleRate, 0);
            ASSERT_GE(r.dataOffset, 0);
            ASSERT_GE(r.sampleCount, 0);
            ASSERT_LE(r.dataOffset + 2 * r.sampleCount, std::int64_t(exact.size()))
                << "round " << round;
        }
    }
}

} // namespace
} // namespace tessivar
