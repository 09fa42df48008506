/*
 * Checks the file writer's two outputs: CSV text against golden files, and workbooks read back
 * through Python's openpyxl. The CSV cases all write to the same temporary path one after another,
 * so each case also checks that a later save replaces the earlier file. Failure cases check three
 * things: the status is not ok, the message names the target file, and any file already at the
 * path is left as it was. One test pins how stored preference numbers map to encoding-popup
 * entries and back.
 */
#include "base/SafeFile.h"
#include "export/TabularFileWriter.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Reads a golden file from the source tree. A missing file yields a marker text rather than empty
// bytes, so a missing golden can never pass for an expected empty output.
QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/export/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing golden)");
}

// The marker text for an unreadable output cannot equal an empty expectation. A file that was
// never written therefore fails the no-rows cases instead of passing them.
QByteArray contents(const QString &path)
{
    auto bytes = readFile(path);
    return bytes ? *bytes : QByteArray("(unreadable)");
}

// One CSV case: a trace label, the rows to write, the writer options, and the golden file name
// under tests/golden/export.
struct WriterCase {
    const char *name;
    QList<QStringList> rows;
    CSVWriteOptions options;
    QString golden;  // empty: an empty file
};

TEST(TabularFileWriter, CsvFilesMatchTheirGoldenFiles)
{
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    // The options are given positionally as column separator, line separator, encoding and quoting
    // flag. The case names read them this way, for example {2, 1, Utf8, true} as tab, CR LF,
    // quoted. Zero rows must give an empty file whether quoting is on or off. A single row with no
    // cells has its own golden files.
    const QList<WriterCase> cases{
        {"no rows, quoting off", {}, {0, 0, TextEncoding::Utf8, false}, {}},
        {"no rows, quoting on", {}, {0, 0, TextEncoding::Utf8, true}, {}},
        {"a row without cells", {{}}, {0, 0, TextEncoding::Utf8, false},
         QStringLiteral("empty-row.csv")},
        {"a row without cells, quoted", {{}}, {0, 0, TextEncoding::Utf8, true},
         QStringLiteral("empty-row-quoted.csv")},
        {"three rows, tab, CR LF, quoted", {ab, ab, ab}, {2, 1, TextEncoding::Utf8, true},
         QStringLiteral("quoted-tab-crlf.csv")},
        {"a quote inside a quoted field is doubled",
         {{QStringLiteral("a \"b\" c"), QStringLiteral("d")}}, {1, 0, TextEncoding::Utf8, true},
         QStringLiteral("quote-inside-quoted.csv")},
        {"only cells that need it are quoted",
         {{QStringLiteral("Session.filecode"), QStringLiteral("comment")},
          {QStringLiteral("KOT-01"), QStringLiteral("say \"hi\", ok")},
          {QString(), QString()}},
         {0, 0, TextEncoding::Utf8, false}, QStringLiteral("cells-as-they-are.csv")},
        {"UTF-16 with a byte-order mark",
         {{QStringLiteral("Mühle"), QStringLiteral("1,5")}}, {1, 0, TextEncoding::Utf16, false},
         QStringLiteral("utf16.csv")},
        {"Mac OS Roman", {{QStringLiteral("Mühle"), QStringLiteral("é")}},
         {1, 0, TextEncoding::MacRoman, false}, QStringLiteral("macroman.csv")},
    };
    TempHome home;
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses out.csv inside the same TempHome.
        const QString path = home.file(QStringLiteral("out.csv"));
        const Status written = TabularFileWriter::saveCSVFile(path, c.rows, c.options);
        ASSERT_TRUE(written.ok()) << qPrintable(written.errorMessage());
        // An empty golden name means the written bytes must be exactly empty.
        EXPECT_EQ(contents(path), c.golden.isEmpty() ? QByteArray() : golden(c.golden));
    }
}

TEST(TabularFileWriter, AnUnwritableCharacterLeavesTheOldFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("export.csv"));
    // Seeds the target so the failed save below can be shown to leave the earlier contents in
    // place.
    ASSERT_TRUE(writeFileAtomically(path, "old contents\n").ok());
    const Status written = TabularFileWriter::saveCSVFile(
        path, {{QStringLiteral("Łódź"), QStringLiteral("x")}},
        {1, 0, TextEncoding::MacRoman, false});
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains(path)) << qPrintable(written.errorMessage());
    // The message quotes the first character the encoding cannot represent, "Ł" here, in
    // typographic quotes.
    EXPECT_TRUE(written.errorMessage().contains(QStringLiteral("“Ł”")))
        << qPrintable(written.errorMessage());
    EXPECT_EQ(contents(path), QByteArray("old contents\n"));
    // An unwritable folder: an error naming the file.
    const Status nowhere = TabularFileWriter::saveCSVFile(
        home.file(QStringLiteral("missing/export.csv")), {{QStringLiteral("a")}}, {});
    EXPECT_FALSE(nowhere.ok());
    EXPECT_TRUE(nowhere.errorMessage().contains(QStringLiteral("export.csv")));
}

TEST(TabularFileWriter, EncodingEntriesFollowTheStoredNumbers)
{
    // Stored preference numbers map to entry indices: 4 to 0, 10 to 1, 30 to 2. A number with no
    // entry, such as 1, gives -1.
    EXPECT_EQ(TabularFileWriter::encodingEntry(4), 0);
    EXPECT_EQ(TabularFileWriter::encodingEntry(10), 1);
    EXPECT_EQ(TabularFileWriter::encodingEntry(30), 2);
    EXPECT_EQ(TabularFileWriter::encodingEntry(1), -1);
    // This is the reverse direction: entry 1 gives UTF-16, not stored number 1.
    EXPECT_EQ(TabularFileWriter::encodingForEntry(1), TextEncoding::Utf16);
}

// The workbook as a spreadsheet reader sees it: one sheet of text cells equal to the rows.
TEST(TabularFileWriter, WorkbookReadsBackAsTextCells)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("export.xlsx"));
    // An existing file at the path must be replaced by the workbook.
    ASSERT_TRUE(writeFileAtomically(path, "an older file").ok());
    const QList<QStringList> rows{
        {QStringLiteral("Session.filecode"), QStringLiteral("Species"), QStringLiteral("Prob")},
        {QStringLiteral("KOT-01"), QStringLiteral("Ppip"), QStringLiteral("92")},
        {QStringLiteral("Mühle; \"x\""), QStringLiteral(" "), QStringLiteral("1,5")},
    };
    const Status written = TabularFileWriter::saveExcelFile(path, rows);
    ASSERT_TRUE(written.ok()) << qPrintable(written.errorMessage());
    // Nothing is left beside it.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".export.xlsx*")},
                                          QDir::Files | QDir::Hidden).size(),
              0);
    // Needs /usr/bin/python3 with openpyxl installed. The script prints JSON holding the sheet
    // names and, for every cell of the first sheet, a pair of value and openpyxl data type.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import json,sys,openpyxl\n"
                      "wb = openpyxl.load_workbook(sys.argv[1])\n"
                      "ws = wb[wb.sheetnames[0]]\n"
                      "rows = [[(c.value, c.data_type) for c in r] for r in ws.iter_rows()]\n"
                      "print(json.dumps({'sheets': wb.sheetnames, 'rows': rows}))\n"),
                  path});
    ASSERT_TRUE(python.waitForFinished(30000));
    // If Python or openpyxl is absent the exit code is not zero, and its stderr is shown as the
    // failure message.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(read.value(QStringLiteral("sheets")).toArray(),
              QJsonArray{QStringLiteral("Tessivar-Export")});
    const QJsonArray sheetRows = read.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(sheetRows.size(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = sheetRows[r].toArray();
        ASSERT_EQ(cells.size(), rows[r].size());
        for (int c = 0; c < rows[r].size(); ++c) {
            EXPECT_EQ(cells[c].toArray()[0].toString(), rows[r][c]) << r << "," << c;
            // openpyxl's type "s" marks a string cell. "92" and "1,5" must therefore come back as
            // text, not numbers, and " " must survive as a one-space cell.
            EXPECT_EQ(cells[c].toArray()[1].toString(), QStringLiteral("s")) << r << "," << c;
        }
    }
}

TEST(TabularFileWriter, WorkbookPastTheSheetLimitsIsRefused)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("wide.xlsx"));
    QStringList wide;
    // Builds a single row one column wider than the writer's limit.
    for (int c = 0; c < TabularFileWriter::MaxWorkbookColumns + 1; ++c)
        wide << QStringLiteral("x");
    const Status written = TabularFileWriter::saveExcelFile(path, {wide});
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains(QStringLiteral("16384")));
    // A refused workbook creates no file at all.
    EXPECT_FALSE(QFileInfo::exists(path));
    // An unwritable target: the library's reason, the file named.
    const Status nowhere =
        TabularFileWriter::saveExcelFile(home.file(QStringLiteral("missing/x.xlsx")), {{}});
    EXPECT_FALSE(nowhere.ok());
    EXPECT_TRUE(nowhere.errorMessage().contains(QStringLiteral("x.xlsx")));
}

} // namespace
} // namespace tessivar::test
