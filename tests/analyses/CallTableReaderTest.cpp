/*
 * Tests CallTableReader: its column list against the writer's header, leadingNumber's parse of
 * field prefixes, and a round trip through EVCSVExporter in two locales. It also checks line
 * splitting and truncated last lines, with text and raw bytes scanning alike, Unicode line
 * separators, Mac OS Roman decoding, and failures on missing files and folders. `call` builds call
 * maps for the writer, and `writeTable` writes exact bytes into a temporary folder.
 */
#include "analyses/plots/CallTableReader.h"
#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "sound/EVCSVExporter.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessivar;

namespace {

// A call of `n` track points falling by 1 kHz each from `first`; its measures and bins come
// from the writer itself.
QVariantMap call(int number, float size, float first, int n)
{
    // EFreq is first - n, one below the last track point at first - (n - 1).
    QVariantMap c{{QStringLiteral("Call"), number},
                  {QStringLiteral("Size"), size},
                  {QStringLiteral("SFreq"), first},
                  {QStringLiteral("EFreq"), first - float(n)},
                  {QStringLiteral("Start"), 10.0f * float(number)},
                  {QStringLiteral("filename"), QStringLiteral("a.raw")},
                  {QStringLiteral("species"), QStringLiteral("Pipistrellus")}};
    for (int i = 0; i < n; ++i) {
        c.insert(QStringLiteral("Freq%1").arg(i + 1), first - float(i));
        c.insert(QStringLiteral("Time%1").arg(i + 1), 0.1f * float(i + 1));
    }
    return c;
}

QString writeTable(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writeFileAtomically(path, bytes).ok());
    return path;
}

} // namespace

// The reader's 109 column names, joined by tabs, must equal the exporter's header line. An unknown
// name gives -1, and X61 is not a column although X62 is.
TEST(CallTableReader, ColumnNamesAreTheWritersHeader)
{
    const QStringList &names = CallTableReader::columnNames();
    ASSERT_EQ(names.size(), 109);
    EXPECT_EQ(names.join(QLatin1Char('\t')), EVCSVExporter::headerLine());
    EXPECT_EQ(CallTableReader::columnIndex(QStringLiteral("Dur")), 3);
    EXPECT_EQ(CallTableReader::columnIndex(QStringLiteral("Efreq")), 5);
    EXPECT_EQ(CallTableReader::columnIndex(QStringLiteral("X62")), 65);
    EXPECT_EQ(CallTableReader::columnIndex(QStringLiteral("X61")), -1);
}

// Reads the longest number at the start of a field. Leading spaces and a sign are allowed, and
// either a comma or a point can be the decimal mark. An exponent counts only when digits follow
// ("4e" gives 4), reading stops at a second decimal mark ("1.2.3" gives 1.2), and text, "nan",
// "inf" and a lone sign or point give 0.
TEST(CallTableReader, LeadingNumber)
{
    const struct {
        const char *field;
        float value;
    } cases[] = {
        {"3.25", 3.25f},   {"3,25", 3.25f},  {"  -2,5", -2.5f},   {"+7", 7.0f},
        {"12.5kHz", 12.5f}, {"1.2.3", 1.2f},  {",5", 0.5f},       {"-.5", -0.5f},
        {"4e2", 400.0f},   {"4e", 4.0f},     {"4e+", 4.0f},      {"", 0.0f},
        {"Datei", 0.0f},   {"nan", 0.0f},    {"inf", 0.0f},      {"-", 0.0f},
        {"X10", 0.0f},     {".", 0.0f},      {"0", 0.0f},        {"5\r", 5.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(CallTableReader::leadingNumber(QString::fromLatin1(c.field)), c.value)
            << c.field;
}

// Tables of the writer in a decimal-comma and a decimal-point locale read back the same
// values, column by column, for every one of the 109 columns.
TEST(CallTableReader, WritersTablesReadBackInEveryColumn)
{
    // The calls have 15 and 20 track points, so the second call's end frequency is 45 - 20 = 25.
    const QVariantList calls{call(1, 1.5f, 50, 15), call(2, 2.0f, 45, 20)};
    QList<int> all;
    for (int c = 0; c < 109; ++c)
        all.append(c);
    QTemporaryDir dir;
    // One table of values per locale; `i` picks the slot and also names the file.
    QList<QList<float>> read[2];
    int i = 0;
    const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale &locale : locales) {
        const QString path = dir.filePath(QStringLiteral("t%1.csv").arg(i));
        ASSERT_TRUE(
            EVCSVExporter::dataExporter().exportCallMeasurements(calls, path, locale).ok());
        // The final argument skips the header line, so row 0 is the first call.
        auto rows = CallTableReader::readColumns(path, all, true);
        ASSERT_TRUE(rows.ok()) << rows.errorMessage().toStdString();
        read[i++] = *rows;
    }
    ASSERT_EQ(read[0].size(), 2);
    EXPECT_EQ(read[0], read[1]);
    // Spot values against what was written: number, duration, start and end frequency.
    EXPECT_FLOAT_EQ(read[0][1][2], 2.0f);
    EXPECT_FLOAT_EQ(read[0][0][3], 1.5f);
    EXPECT_FLOAT_EQ(read[0][1][4], 45.0f);
    EXPECT_FLOAT_EQ(read[0][1][5], 25.0f);
    EXPECT_FLOAT_EQ(read[0][0][0], 0.0f);  // "a.raw"
    EXPECT_FLOAT_EQ(read[0][0][1], 0.0f);  // the species text
    float bins = 0;
    // The histogram bins start at column 14 and run to the last column. A non-zero sum shows that
    // the writer's bins survive the read.
    for (int c = 14; c < 109; ++c)
        bins += read[0][0][c];
    EXPECT_GT(bins, 0.0f);
}

// What counts as a line and which lines are complete enough for the columns asked for.
TEST(CallTableReader, LinesAndTruncation)
{
    const struct {
        const char *name;
        QByteArray text;
        QList<int> columns;
        bool skipHeader;
        QList<QList<float>> rows;
    } cases[] = {
        {"no final line feed", "h\tDur\tE\na\t1,5\t40\nb\t2\t41", {1, 2}, true,
         {{1.5f, 40}, {2, 41}}},
        {"CRLF", "h\tDur\tE\r\na\t1,5\t40\r\nb\t2\t41\r\n", {1, 2}, true, {{1.5f, 40}, {2, 41}}},
        {"old Mac line breaks", "h\tD\tE\ra\t1\t40\rb\t2\t41", {2}, true, {{40}, {41}}},
        {"header kept without skip", "h\tD\tE\na\t1\t40", {1, 2}, false, {{0, 0}, {1, 40}}},
        {"last line cut before the column", "h\tD\tE\na\t1\t40\nb\t2", {1, 2}, true,
         {{1, 40}}},
        {"last line cut inside the column", "h\tD\tE\na\t1\t40\nb\t2\t4", {1, 2}, true,
         {{1, 40}, {2, 4}}},
        {"column asked twice, in any order", "a\t1\t40", {2, 1, 2}, false, {{40, 1, 40}}},
        {"empty text", "", {0}, false, {}},
        {"empty lines", "\n\n\n", {1}, false, {}},
        {"binary bytes", QByteArray("\x00\x01\xff\xfe\x80\x81", 6), {1, 2}, false, {}},
        {"no columns", "a\t1", {}, false, {}},
    };
    for (const auto &c : cases) {
        QList<QList<float>> rows;
        // Mac OS Roman gives each byte a character, so even the binary case decodes, and the
        // decoded text must scan like the raw bytes.
        const QString text = *TextCodec::decode(c.text, TextEncoding::MacRoman);
        CallTableReader::scan(text, c.columns, c.skipHeader, [&](const float *values) {
            rows.append(QList<float>(values, values + c.columns.size()));
        });
        EXPECT_EQ(rows, c.rows) << c.name;
        // The stored bytes scan to the same values as the decoded text.
        QList<QList<float>> fromBytes;
        // Scanning the stored bytes directly must agree with the decoded-text scan on line ends,
        // fields and numbers.
        CallTableReader::scan(QByteArrayView(c.text), c.columns, c.skipHeader,
                              [&](const float *values) {
                                  fromBytes.append(
                                      QList<float>(values, values + c.columns.size()));
                              });
        EXPECT_EQ(fromBytes, c.rows) << c.name;
    }
}

// Decoded text may hold the Unicode line and paragraph separators; they break lines too.
TEST(CallTableReader, UnicodeLineSeparators)
{
    // U+2028, U+2029 and U+0085 each end a line in decoded text, giving four rows here. Only the
    // text scanner is checked.
    QList<QList<float>> rows;
    const QString text = QStringLiteral("a\t1\u2028b\t2\u2029c\t3\u0085d\t4");
    CallTableReader::scan(text, {1}, false, [&](const float *values) {
        rows.append(QList<float>{values[0]});
    });
    EXPECT_EQ(rows, (QList<QList<float>>{{1}, {2}, {3}, {4}}));
}

TEST(CallTableReader, MacRomanTextAndUnreadableFiles)
{
    QTemporaryDir dir;
    // "Myotis ä" in Mac OS Roman: 0x8a is "ä".
    const QString path = writeTable(dir, QStringLiteral("m.csv"), "h\tArt\nx\tMyotis \x8a\t3");
    const auto text = CallTableReader::readText(path);
    ASSERT_TRUE(text.ok());
    EXPECT_TRUE(text->contains(QStringLiteral("Myotis ä")));

    // A failed read names the missing path in its error message, and readText also fails on a
    // folder.
    const QString missing = dir.filePath(QStringLiteral("missing.csv"));
    const auto failed = CallTableReader::readColumns(missing, {3});
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorMessage().contains(missing));
    EXPECT_FALSE(CallTableReader::readText(dir.path()).ok());  // a folder
}
