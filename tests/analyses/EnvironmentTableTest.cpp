/*
 * Checks how the environment table is split into rows and fields, how the date column, date
 * pattern, value column and decimal separator are guessed from the header and early rows, which
 * starting lines and table sizes an analysis accepts, and how a file is picked and read with a
 * detected or chosen encoding. split builds the table once; afterwards it is read by row and field
 * index. Each guess takes that table together with the column titles made from it, so every guess
 * test splits the text and names the columns first.
 */
#include "analyses/environment/EnvironmentTable.h"

#include <gtest/gtest.h>

using namespace tessivar;
using LE = EnvironmentTable::LineEnding;

namespace {

// Copies out every row so that one comparison covers the whole split, the trailing empty row
// included.
QList<QStringList> rows(const EnvironmentTable &table)
{
    QList<QStringList> out;
    for (qsizetype r = 0; r < table.rowCount(); ++r)
        out.append(table.row(r));
    return out;
}

} // namespace

// Splitting cuts at the exact separators and keeps everything: blanks, quotes, empty
// fields and the empty row after a final line end, so field indices and the header row
// never move.
TEST(EnvironmentTableTest, SplitKeepsEveryLineAndField)
{
    struct Case {
        const char *name;
        QString text;
        LE ending;
        QChar separator;
        QList<QStringList> expected;
    };
    // With the CRLF ending a lone line feed stays inside a field, and with the line-feed ending
    // the carriage return stays at the end of a field; empty text still gives one row holding one
    // empty field.
    const QList<Case> cases{
        {"line feeds", "a;b\n1;2", LE::LineFeed, ';', {{"a", "b"}, {"1", "2"}}},
        {"final line end", "a;b\n1;2\n", LE::LineFeed, ';', {{"a", "b"}, {"1", "2"}, {""}}},
        {"carriage returns", "a;b\r1;2\r", LE::CarriageReturn, ';',
         {{"a", "b"}, {"1", "2"}, {""}}},
        {"crlf split at crlf only", "a\r\nb\nc", LE::CarriageReturnLineFeed, ';',
         {{"a"}, {"b\nc"}}},
        {"crlf split at lf keeps the cr", "a\r\nb", LE::LineFeed, ';', {{"a\r"}, {"b"}}},
        {"no trimming or unquoting", " \"x\" ; y \n", LE::LineFeed, ';',
         {{" \"x\" ", " y "}, {""}}},
        {"empty fields kept", ";;\n;", LE::LineFeed, ';', {{"", "", ""}, {"", ""}}},
        {"tab separator", "a\tb,c", LE::LineFeed, '\t', {{"a", "b,c"}}},
        {"empty text", "", LE::LineFeed, ';', {{""}}},
    };
    for (const Case &c : cases) {
        const auto table = EnvironmentTable::split(c.text, c.ending, c.separator);
        EXPECT_EQ(rows(*table), c.expected) << c.name;
    }
}

TEST(EnvironmentTableTest, MissingFieldsReadEmpty)
{
    // The second line has only two of the header's three fields.
    const auto table = EnvironmentTable::split(QStringLiteral("d;t;v\n1.2.2024;10:00\n"),
                                               LE::LineFeed, ';');
    // A field past a row's end and a row past the table both read as an empty string.
    EXPECT_EQ(table->field(1, 2), QString());
    EXPECT_FALSE(table->hasField(1, 2));
    EXPECT_EQ(table->field(9, 0), QString());
    // With true, dateText joins the field and the next one with a space: date plus time gives
    // "1.2.2024 10:00", and from the time field the missing third field leaves a trailing space.
    EXPECT_EQ(table->dateText(1, 0, true), QStringLiteral("1.2.2024 10:00"));
    EXPECT_EQ(table->dateText(1, 1, true), QStringLiteral("10:00 "));
}

// --- Loading and the guesses -------------------------------------------------------

#include "analyses/environment/EnvironmentFile.h"
#include "analyses/environment/EnvironmentGuesses.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTemporaryDir>

namespace G = tessivar::EnvironmentGuesses;

TEST(EnvironmentGuessesTest, LineEndingOfText)
{
    // A CRLF makes the text CRLF even when lone CR and LF appear too; text without any line end
    // defaults to line feed.
    EXPECT_EQ(G::lineEndingOf(u"a\rb\rc"), LE::CarriageReturn);
    EXPECT_EQ(G::lineEndingOf(u"a\r\nb\rc\n"), LE::CarriageReturnLineFeed);
    EXPECT_EQ(G::lineEndingOf(u"a\nb"), LE::LineFeed);
    EXPECT_EQ(G::lineEndingOf(u"one line"), LE::LineFeed);
    // The guessed ending splits a carriage-return file into its lines.
    const auto table = EnvironmentTable::split(QStringLiteral("h\r1\r2"),
                                               G::lineEndingOf(u"h\r1\r2"), ';');
    EXPECT_EQ(table->rowCount(), 3);
}

TEST(EnvironmentGuessesTest, ColumnTitlesAndWidth)
{
    auto header = [](int fields) {
        QStringList names;
        for (int i = 0; i < fields; ++i)
            names.append(QStringLiteral("f%1").arg(i));
        return EnvironmentTable::split(names.join(';') + QStringLiteral("\n1"), LE::LineFeed,
                                       ';');
    };
    // At most 40 titles are kept; a 41st field sets tooWide instead of adding a title.
    const auto forty = G::columnTitles(*header(40), 0);
    EXPECT_EQ(forty.titles.size(), 40);
    EXPECT_FALSE(forty.tooWide);
    const auto wide = G::columnTitles(*header(41), 0);
    EXPECT_EQ(wide.titles.size(), 40);
    EXPECT_TRUE(wide.tooWide);
    // Fields of fewer than two characters are named by their 1-based position.
    const auto shortNames = EnvironmentTable::split(QStringLiteral("Date;v;;Wind"),
                                                    LE::LineFeed, ';');
    // A one-character name and an empty name become "column 2" and "column 3".
    EXPECT_EQ(G::columnTitles(*shortNames, 0).titles,
              (QStringList{"Date", "column 2", "column 3", "Wind"}));
}

TEST(EnvironmentGuessesTest, GuessesFromHeaderAndFourthLine)
{
    struct Case {
        const char *name;
        QString text;
        int dateItem;
        std::optional<int> pattern;
        int valueItem;
        std::optional<int> decimal;
    };
    const QString head = QStringLiteral("Datum;Temp;Windspeed\n");
    // Items are 1-based with 0 for none: dateItem 1 is Datum and valueItem 3 is Windspeed. Decimal
    // 1 follows a full stop among the first five values and is 0 otherwise, as the two x cases
    // show. The wind case shows a wind title winning the value column over an earlier speed title.
    const QList<Case> cases{
        {"dots with minutes", head + "01.06.2024 22:00;1;3,4\n01.06.2024 22:10;1;2\n"
                                     "01.06.2024 22:20;1;2,5\n",
         1, 2, 3, 0},
        {"slashes with seconds", head + "06/01/2024 22:00:00;1;3.4\n06/01/2024 22:10:00;1;2\n"
                                        "06/01/2024 22:20:00;1;2\n",
         1, 1, 3, 1},
        {"full stop in the fifth value", head + "x;1;1\nx;1;1\nx:y;1;1\nx;1;1\nx;1;3.4\n",
         1, std::nullopt, 3, 1},
        {"full stop after the fifth value", head + "x;1;1\nx;1;1\nx:y;1;1\nx;1;1\nx;1;3\n"
                                                   "x;1;3.4\n",
         1, std::nullopt, 3, 0},
        // No ":", "/" or "." in the shape: the pattern stays and the value is not guessed.
        {"shapeless date", head + "a;1;1\nb;1;1\n20240601;1;1\n", 1, std::nullopt, 0,
         std::nullopt},
        // Three rows: the date column is found, the rest is not guessed.
        {"three rows", head + "01.06.2024 22:00;1;3\n01.06.2024 22:10;1;3", 1, std::nullopt,
         0, std::nullopt},
        // A short fourth line does not fail: no pattern, no value guess.
        {"short fourth line", QStringLiteral("a;b;Zeit\n1\n2\n3\n"), 3, std::nullopt, 0,
         std::nullopt},
        {"no date column: value still guessed", QStringLiteral("A;Speed\n1;2.5\n"), 0,
         std::nullopt, 2, 1},
        {"wind before speed", QStringLiteral("speed;WIND\n1;2\n"), 0, std::nullopt, 2, 0},
    };
    // The date field's shape on the fourth line decides the pattern; when that line or its date
    // field is missing, only the date column is guessed.
    for (const Case &c : cases) {
        const auto table = EnvironmentTable::split(c.text, LE::LineFeed, ';');
        const auto titles = G::columnTitles(*table, 0).titles;
        const G::Guess g = G::guess(*table, 0, titles, false);
        EXPECT_EQ(g.dateItem, c.dateItem) << c.name;
        EXPECT_EQ(g.patternItem, c.pattern) << c.name;
        EXPECT_EQ(g.valueItem, c.valueItem) << c.name;
        EXPECT_EQ(g.decimalItem, c.decimal) << c.name;
    }
    // With stored values the decimal separator is left alone.
    const auto table = EnvironmentTable::split(QStringLiteral("Wind\n3.4\n"), LE::LineFeed, ';');
    // The last argument true, given for stored values, leaves the decimal guess empty even when a
    // full stop appears.
    EXPECT_EQ(G::guess(*table, 0, {"Wind"}, true).decimalItem, std::nullopt);
}

TEST(EnvironmentGuessesTest, StartingLineAndAnalysisGuard)
{
    // The starting line is 1-based text: "1" gives row 0 and "3" gives row 2 of three lines.
    EXPECT_EQ(*G::headerRow(QStringLiteral("1"), 3), 0);
    EXPECT_EQ(*G::headerRow(QStringLiteral("3"), 3), 2);
    // Zero, past the end, negative and non-numeric texts all fail with a message that names the
    // line count and the text given.
    for (const QString &bad : {QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("-1"),
                               QStringLiteral("x")}) {
        const auto row = G::headerRow(bad, 3);
        ASSERT_FALSE(row.ok()) << bad.toStdString();
        EXPECT_TRUE(row.errorMessage().contains(QStringLiteral("3 lines")));
        EXPECT_TRUE(row.errorMessage().contains(bad));
    }
    auto lines = [](int n) {
        QStringList rows(n, QStringLiteral("x"));
        return EnvironmentTable::split(rows.join('\n'), LE::LineFeed, ';');
    };
    // An analysis needs at least 50 lines, and a null table is refused as well.
    EXPECT_FALSE(G::canAnalyse(lines(49).get()));
    EXPECT_TRUE(G::canAnalyse(lines(50).get()));
    EXPECT_FALSE(G::canAnalyse(nullptr));
}

TEST(EnvironmentFileTest, PickingEncodingsAndReading)
{
    // The extension check ignores case, and with the second argument true a non-CSV name is
    // accepted.
    EXPECT_TRUE(EnvironmentFile::canPick(QStringLiteral("/a/wind.CSV"), false));
    EXPECT_TRUE(EnvironmentFile::canPick(QStringLiteral("/a/wind.csv"), false));
    EXPECT_FALSE(EnvironmentFile::canPick(QStringLiteral("/a/wind.txt"), false));
    EXPECT_TRUE(EnvironmentFile::canPick(QStringLiteral("/a/folder.txt"), true));

    // An unknown name maps to 0, and every offered name maps back to its own number.
    EXPECT_EQ(EnvironmentFile::numberFromEncodingName(QStringLiteral("Klingon")), 0);
    for (const auto &[name, number] : EnvironmentFile::availableEncodings())
        EXPECT_EQ(EnvironmentFile::numberFromEncodingName(name), number);
    // Both the offered encodings and their order are fixed to these numbers.
    const QList<int> numbers{1, 4, 5, 9, 10, 12, 15, 30};
    QList<int> offered;
    for (const auto &pair : EnvironmentFile::availableEncodings())
        offered.append(pair.second);
    EXPECT_EQ(offered, numbers);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    // Overwrites the same file each time, so each read below sees only the latest bytes.
    auto writeBytes = [&path](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Latin-1 bytes are not UTF-8: detection falls back to Mac OS Roman, and the user's
    // choice of Latin 1 reads them right.
    writeBytes("Zeit;Wind \xB0\n");
    auto detected = EnvironmentFile::read(path);
    ASSERT_TRUE(detected.ok());
    EXPECT_EQ(detected->encoding, TextEncoding::MacRoman);
    // A chosen encoding overrides detection; Latin 1 and Windows-1250 give the same text for these
    // bytes.
    EXPECT_EQ(*EnvironmentFile::read(path, TextEncoding::Latin1),
              QString::fromUtf8("Zeit;Wind °\n"));
    EXPECT_EQ(*EnvironmentFile::read(path, TextEncoding::Windows1250),
              QString::fromUtf8("Zeit;Wind °\n"));
    // A UTF-8 byte order mark makes detection pick UTF-8, and the mark is left out of the text.
    writeBytes("\xEF\xBB\xBFZeit;Wind \xC2\xB0");
    detected = EnvironmentFile::read(path);
    EXPECT_EQ(detected->encoding, TextEncoding::Utf8);
    EXPECT_EQ(detected->text, QString::fromUtf8("Zeit;Wind °"));
    // An empty file and a missing file both fail, the latter with a message that names the file.
    writeBytes("");
    EXPECT_FALSE(EnvironmentFile::read(path).ok());
    const auto missing = EnvironmentFile::read(dir.filePath(QStringLiteral("none.csv")));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.errorMessage().contains(QStringLiteral("none.csv")));
}
