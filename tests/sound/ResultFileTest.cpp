// The identification program's result files: splitting at tabs into groups of four, the
// number fields, the social-call suffix, the batch sizes and the bad-input table.
#include "base/TextCodec.h"
#include "sound/ResultFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessivar;

namespace {

// One table row. name is the test's name suffix and what PrintTo shows, text is the file contents,
// groups are the expected groups, and leftover is the number of fields after the last complete
// group.
struct ParseCase {
    const char *name;
    QString text;
    QList<ResultGroup> groups;
    int leftover;
};

QString tabs(const QStringList &fields)
{
    return fields.join(QLatin1Char('\t'));
}

// gtest uses PrintTo for a parameter in its messages. Printing only the name keeps the QString and
// QList members out of them.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResultFileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ResultFileParse, ReadsCompleteGroupsOnly)
{
    const ParseCase &c = GetParam();
    const ResultFileContents contents = ResultFile::parse(c.text);
    EXPECT_EQ(contents.groups, c.groups);
    EXPECT_EQ(contents.leftoverFields, c.leftover);
}

// From the row x, Ppip, 0.9, Ppip, 0.95 the first field is skipped. The next four give a name, its
// number, a pre-name and its number, and the flag stays false because no suffix was cut.
const ResultGroup ppip{QStringLiteral("Ppip"), 0.9f, QStringLiteral("Ppip"), false, 0.95f};
// From Nyctaloid, 0.5, NyctSoz, 0.75 the trailing Soz is cut from the pre-name, leaving Nyct, and
// sets the flag to true.
const ResultGroup nyctSocial{QStringLiteral("Nyctaloid"), 0.5f, QStringLiteral("Nyct"), true,
                             0.75f};

// After the skipped first field, fields are taken four at a time. Four fields are 1 + 3, so no
// group and 3 leftovers, and seven are 1 + 4 + 2, so one group and 2 leftovers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultFileParse,
    testing::Values(
        ParseCase{"FiveFieldsOneGroup",
                  tabs({"x", "Ppip", "0.9", "Ppip", "0.95"}), {ppip}, 0},
        ParseCase{"FourFieldsNoGroup", tabs({"x", "Ppip", "0.9", "Ppip"}), {}, 3},
        ParseCase{"NineFieldsTwoGroups",
                  tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "Nyctaloid", "0.5", "NyctSoz",
                        "0.75"}),
                  {ppip, nyctSocial}, 0},
        ParseCase{"SevenFieldsOneGroup",
                  tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "Nyctaloid", "0.5"}), {ppip}, 2},
        // Lines are not split: a line break stays inside its field, after the number.
        ParseCase{"LineBreakInsideNumberField",
                  tabs({"x", "Ppip", "0.9", "Ppip", "0.95\nnext", "Nyctaloid", " 0.5",
                        "NyctSoz", "0.75\n"}),
                  {ppip, nyctSocial}, 0},
        // "Soz" alone leaves an empty abbreviation; only a trailing "Soz" counts.
        ParseCase{"SozInsideIsKept",
                  tabs({"x", "n", "1", "SozPpip", "1"}),
                  {{QStringLiteral("n"), 1.0f, QStringLiteral("SozPpip"), false, 1.0f}}, 0},
        ParseCase{"TrailingBlankFieldIsNotLeftover",
                  tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "\n"}), {ppip}, 0},
        ParseCase{"Empty", QString(), {}, 0}),
    [](const testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

// The table fixes how leadingValue reads a field. Leading whitespace is skipped, reading stops at
// the first character that cannot continue a number, and a field with no number gives 0. Overflow
// gives a signed infinity, and a comma ends the number.
TEST(ResultFile, LeadingNumberLikeADecimalFloat)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *field;
        double value;
    } cases[] = {{"0.95", 0.95},  {"  0.5", 0.5}, {"\n0.25", 0.25}, {"1.5\r\n", 1.5},
                 {"87%", 87.0},   {"-2", -2.0},   {".5", 0.5},      {"1e2", 100.0},
                 {"1e", 1.0},     {"abc", 0.0},   {"", 0.0},        {"-", 0.0},
                 {"0,75", 0.0},   {"1e39", 1e39}, {"1e400", inf},   {"-1e400", -inf},
                 {"1e-400", 0.0}, {"+5", 5.0},    {"5.", 5.0},      {"-.5e+1x", -5.0},
                 {"0.1", 0.1},    {"00012.500", 12.5},
                 // Below the normal doubles the value is kept, sign and all.
                 {"1e-310", 1e-310}, {"-1e-310", -1e-310}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ResultFile::leadingValue(QString::fromUtf8(c.field)), c.value)
            << c.field;
    // Usable probabilities: finite, from 0 to 100.
    for (double ok : {0.0, 0.5, 100.0})
        EXPECT_TRUE(ResultFile::isProbability(ok)) << ok;
    // leadingValue keeps -1e-310 negative, so it lies below 0 and is refused.
    EXPECT_FALSE(ResultFile::isProbability(ResultFile::leadingValue(QStringLiteral("-1e-310"))));
    for (double bad : {-0.01, 100.01, 1e39, inf, std::nan("")})
        EXPECT_FALSE(ResultFile::isProbability(bad)) << bad;
}

// Only the part after the last dot of the file name is replaced. A dot in a folder name is left
// alone, and a name without a dot gets .res appended.
TEST(ResultFile, PathReplacesTheExtension)
{
    EXPECT_EQ(ResultFile::pathForSoundFile(QStringLiteral("/s/a.raw")), "/s/a.res");
    EXPECT_EQ(ResultFile::pathForSoundFile(QStringLiteral("/s.d/a.b.wav")), "/s.d/a.b.res");
    EXPECT_EQ(ResultFile::pathForSoundFile(QStringLiteral("/s.d/a")), "/s.d/a.res");
}

// The setting picks a pair of sizes for concurrent and sequential runs. 0, 1 and 2 have their own
// pairs, while 3, 5 and -1 all get 2 concurrently and 50 sequentially.
TEST(ResultFile, BatchSizes)
{
    const struct {
        int setting;
        int concurrently;
        int sequentially;
    } cases[] = {{0, 5, 50}, {1, 10, 25}, {2, 20, 10}, {3, 2, 50}, {5, 2, 50}, {-1, 2, 50}};
    for (const auto &c : cases) {
        EXPECT_EQ(ResultFile::batchSize(true, c.setting), c.concurrently) << c.setting;
        EXPECT_EQ(ResultFile::batchSize(false, c.setting), c.sequentially) << c.setting;
    }
}

TEST(ResultFile, DecodesMacRomanNames)
{
    // "Fledermaus ä" in Mac OS Roman: ä is 0x8A.
    const QByteArray bytes = "x\tFledermaus \x8a\t0.9\tPpip\t0.95";
    // The path passed to decode is what its error messages name, as BadInput checks.
    auto contents = ResultFile::decode(bytes, QStringLiteral("a.res"));
    ASSERT_TRUE(contents) << contents.errorMessage().toStdString();
    ASSERT_EQ(contents->groups.size(), 1);
    EXPECT_EQ(contents->groups.first().preName, QString::fromUtf8("Fledermaus ä"));
    // false here reports that these bytes were decoded as Mac OS Roman.
    EXPECT_FALSE(contents->readAsUtf8);
}

TEST(ResultFile, BadInput)
{
    const QString path = QStringLiteral("/s/a.res");
    // Empty and binary files are errors naming the file.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("x\tPpip\0\x01\x02\tPpip", 14)}) {
        auto contents = ResultFile::decode(bytes, path);
        ASSERT_FALSE(contents);
        EXPECT_TRUE(contents.errorMessage().contains(path));
    }
    // Truncated in the middle of a group: the complete group, the rest counted.
    auto truncated = ResultFile::decode("x\tPpip\t0.9\tPpip\t0.95\tNyct\t0.", path);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->groups.size(), 1);
    EXPECT_EQ(truncated->leftoverFields, 2);
    // UTF-8 instead of Mac OS Roman: read as UTF-8 so that names are not garbled.
    auto utf8 = ResultFile::decode(QString::fromUtf8("x\tZwergfledermaus ä\t0.9\tPpip\t0.95")
                                       .toUtf8(),
                                   path);
    ASSERT_TRUE(utf8);
    EXPECT_TRUE(utf8->readAsUtf8);
    ASSERT_EQ(utf8->groups.size(), 1);
    EXPECT_EQ(utf8->groups.first().preName, QString::fromUtf8("Zwergfledermaus ä"));
}

TEST(ResultFile, UnreadableFileNamesIt)
{
    // A file in a folder that does not exist makes read fail with the full path in its message.
    auto contents = ResultFile::read(QStringLiteral("/nonexistent/folder/a.res"));
    ASSERT_FALSE(contents);
    EXPECT_TRUE(contents.errorMessage().contains(QStringLiteral("/nonexistent/folder/a.res")));
}

} // namespace
