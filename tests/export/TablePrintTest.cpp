/*
 * Tests the table printing path. MSTablePrint turns rows of strings into a QTextTable, shaded and
 * bolded by row and column. TablePrinting picks a job from the focused list or a preset, builds
 * rows for it, computes the printable area and writes PDFs. TablePrintPager splits the rows into
 * pages that fit. The document tests use ExportFixture's edge session, and the poppler tools check
 * the PDFs.
 */
#include "ExportFixture.h"

#include "export/MSTablePrint.h"
#include "export/TablePrintPager.h"
#include "export/TablePrinting.h"

#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextTable>

namespace tessivar::test {
namespace {

// The grey has two thirds in each channel, and the tests compare it exactly with the cell
// backgrounds.
const QColor Grey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);

QList<QStringList> sampleRows()
{
    return {{QStringLiteral("h1"), QStringLiteral("h2")},
            {QStringLiteral("a"), QStringLiteral("b")},
            {QStringLiteral("c"), QStringLiteral("d")},
            {QStringLiteral("e"), QStringLiteral("f")}};
}

struct CellLook {
    QColor background;
    bool bold;
    QString text;
};

// Boldness is read after moving one character, because a cursor's charFormat is the format of the
// character just before it. The text is everything from the cell's first to its last cursor
// position.
CellLook look(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    const QTextCursor start = cell.firstCursorPosition();
    QTextCursor select = start;
    select.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QTextCursor inside = start;
    inside.movePosition(QTextCursor::NextCharacter);
    return {cell.format().background().color(), inside.charFormat().font().bold(),
            select.selectedText()};
}

// Each list holds one value per table row, indexed 0 to 3.
struct FormatCase {
    const char *name;
    bool headerRow;
    bool headerColumn;
    // Expected background (grey or white) and boldness per row of column 0 and column 1.
    QList<bool> greyColumn0, greyColumn1, boldColumn0, boldColumn1;
};

// With a header row, row 0 is grey and bold and the data rows after it alternate, so row 2 is
// shaded. Without a header row, rows 1 and 3 are shaded. A header column makes column 0 grey and
// bold in every row, while column 1 keeps the row pattern.
TEST(MSTablePrint, CellsTakeTheirBackgroundAndStyleByRowAndColumn)
{
    const QList<FormatCase> cases{
        {"defaults: header row, second data row shaded", true, false,
         {true, false, true, false}, {true, false, true, false},
         {true, false, false, false}, {true, false, false, false}},
        {"no header row: second and fourth rows shaded", false, false,
         {false, true, false, true}, {false, true, false, true},
         {false, false, false, false}, {false, false, false, false}},
        {"header column: column 0 grey and bold", true, true,
         {true, true, true, true}, {true, false, true, false},
         {true, true, true, true}, {true, false, false, false}},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        MSTablePrint print;
        print.setHeaderRow(c.headerRow);
        print.setHeaderColumn(c.headerColumn);
        QTextDocument document;
        QTextTable *table = print.attributedStringFromItems(sampleRows(), document);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->columns(), 2);
        ASSERT_EQ(table->rows(), 4);
        for (int r = 0; r < 4; ++r) {
            const CellLook zero = look(table, r, 0);
            const CellLook one = look(table, r, 1);
            EXPECT_EQ(zero.background, c.greyColumn0[r] ? Grey : QColor(Qt::white)) << r;
            EXPECT_EQ(one.background, c.greyColumn1[r] ? Grey : QColor(Qt::white)) << r;
            EXPECT_EQ(zero.bold, c.boldColumn0[r]) << r;
            EXPECT_EQ(one.bold, c.boldColumn1[r]) << r;
            EXPECT_EQ(zero.text, sampleRows()[r][0]);
            EXPECT_EQ(one.text, sampleRows()[r][1]);
            EXPECT_EQ(table->cellAt(r, 0).format().toTableCellFormat().leftPadding(),
                      MSTablePrint::CellPadding);
        }
    }
}

// An empty row list gives nullptr and leaves the document holding only a line break. With rows of
// unequal length, the table takes the longest row's column count, so a one-cell header still gets
// two columns.
TEST(MSTablePrint, NoRowsGiveNoTableAndLongRowsWidenIt)
{
    MSTablePrint print;
    QTextDocument document;
    EXPECT_EQ(print.attributedStringFromItems({}, document), nullptr);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("\n"));
    // A recording with four species side by side is longer than the header: nothing lost.
    QTextTable *table = print.attributedStringFromItems(
        {{QStringLiteral("h")}, {QStringLiteral("a"), QStringLiteral("b")}}, document);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns(), 2);
}

// A4 is about 595x842 points. Margins of 36 and 18 leave 541 in width, and 20 and 30 leave 792 in
// height; the tolerance of 1 allows for A4 not being a whole number of points. In landscape the
// width becomes 842 − 54 = 788.
TEST(TablePrinting, PrintableSizeIsPaperLessMarginsTimesScale)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 20, 18, 30), QPageLayout::Point);
    const QSizeF full = TablePrinting::printableSize(layout, 1.0);
    EXPECT_NEAR(full.width(), 595 - 54, 1.0);
    EXPECT_NEAR(full.height(), 842 - 50, 1.0);
    const QSizeF half = TablePrinting::printableSize(layout, 0.5);
    EXPECT_DOUBLE_EQ(half.width(), full.width() / 2);
    // Landscape paper is wider: the layout follows.
    QPageLayout landscape = layout;
    landscape.setOrientation(QPageLayout::Landscape);
    QTextDocument document;
    MSTablePrint print;
    print.attributedStringFromItems(sampleRows(), document);
    TablePrinting::layOut(document, TablePrinting::printableSize(landscape));
    EXPECT_NEAR(document.pageSize().width(), 842 - 54, 1.0);
}

// layOut returns the total height. The 12-times-repeated comment must wrap within the 300-point
// width, so its row is taller than the header row and the table outgrows twice the one-row height.
// At a page height of 30, each row gets its own page.
TEST(TablePrintPager, ColumnsFitThePageAndLongTextWraps)
{
    MSTablePrint look;
    const QString longText = QStringLiteral("a rather long comment ").repeated(12);
    TablePrintPager pager(look, {{QStringLiteral("h1"), QStringLiteral("h2")},
                                 {QStringLiteral("a"), longText}});
    pager.layOut(QSizeF(300, 800));
    ASSERT_EQ(pager.columnCount(), 2);
    EXPECT_LE(pager.columnWidths()[0] + pager.columnWidths()[1], 300.5);
    EXPECT_EQ(pager.pageCount(), 1);
    // The wrapped row is taller than the header row.
    TablePrintPager oneRow(look, {{QStringLiteral("h1"), QStringLiteral("h2")}});
    EXPECT_GT(pager.layOut(QSizeF(300, 800)), 2 * oneRow.layOut(QSizeF(300, 800)));
    // Short pages: one row each, none split.
    EXPECT_EQ(pager.layOut(QSizeF(300, 30)), pager.pageHeight(0) + pager.pageHeight(1));
    EXPECT_EQ(pager.pageCount(), 2);
}

// Without focus no fields are chosen. Recordings focus takes the default recording fields and the
// recording ids, and Sessions focus takes the session ids. In the preset, only the map's value
// becomes a field and the plain string adds none; that recording field switches the job to
// recordings even with Sessions still focused.
TEST(TablePrinting, JobFollowsThePresetAndTheFocusedList)
{
    const ObjectId s(QStringLiteral("Session"), 1, QStringLiteral("x"));
    const ObjectId r(QStringLiteral("Recording"), 2, QStringLiteral("x"));
    TablePrinting::Source source;
    source.selectedSessions = {s};
    source.recordings = {r};
    EXPECT_TRUE(TablePrinting::jobFor(source).fields.isEmpty());  // no focus: blank
    source.focus = TablePrinting::FocusedList::Recordings;
    TablePrinting::Job job = TablePrinting::jobFor(source);
    EXPECT_EQ(job.fields, EVData2CSVExport::defaultFields(true));
    EXPECT_EQ(job.records, QList<ObjectId>{r});
    source.focus = TablePrinting::FocusedList::Sessions;
    EXPECT_EQ(TablePrinting::jobFor(source).records, QList<ObjectId>{s});
    // A preset with a recording field prints recordings whatever list has the focus.
    source.cpPreset = QVariantMap{
        {QStringLiteral("fields"),
         QVariantList{QVariantMap{{QStringLiteral("key"), QStringLiteral("File name")},
                                  {QStringLiteral("value"), QStringLiteral("Recording.filename")}},
                      QStringLiteral("typed text")}}};
    job = TablePrinting::jobFor(source);
    EXPECT_EQ(job.fields, QStringList{QStringLiteral("Recording.filename")});
    EXPECT_TRUE(job.withRecordings);
    EXPECT_EQ(job.records, QList<ObjectId>{r});
}

// A timeout or non-zero exit returns a marker text instead of output, so pdfPages gives -1 and
// text checks fail with that marker shown.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("(%1 failed)").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The result is -1 when pdfinfo's output has no Pages line.
int pdfPages(const QString &path)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto match = pages.match(run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

using PrintDocument = ExportFixture;

// The names are zero-padded to three digits, p000 to p299, and each recording has one species.
TEST_F(PrintDocument, ThreeHundredRecordingsFillSeveralPages)
{
    for (int i = 0; i < 300; ++i)
        addRecording(QStringLiteral("p%1.raw").arg(i, 3, 10, QLatin1Char('0')),
                     {{QStringLiteral("Ppip"), 0.5f}});
    TablePrinting::Source source;
    source.focus = TablePrinting::FocusedList::Recordings;
    source.recordings = ids(m_recordings);
    // Each recording gives one row per species and one row when it has none. The edge recordings
    // give 3 + 1 + 4 + 1, and the added recordings give 300 more.
    const QList<QStringList> rows =
        TablePrinting::rowsFor(context(), TablePrinting::jobFor(source), options());
    ASSERT_EQ(rows.size(), 1 + 3 + 1 + 4 + 1 + 300);  // header, then species lines

    MSTablePrint print;
    // The table look is set up before the pager copies or uses it.
    TablePrinting::setUpDocumentTable(print);
    TablePrintPager pager(print, rows);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    const QString pdf = m_home.file(QStringLiteral("print.pdf"));
    ASSERT_TRUE(TablePrinting::printToPdf(pager, layout, pdf).ok());
    // Every page holds whole rows and no more than fits.
    const QSizeF page = TablePrinting::printableSize(layout);
    int printed = 0;
    for (int p = 0; p < pager.pageCount(); ++p) {
        EXPECT_LE(pager.pageHeight(p), page.height());
        // Summing the half-open ranges of all pages must give the row count, so no row is left
        // out.
        printed += pager.rowsOfPage(p).second - pager.rowsOfPage(p).first;
    }
    EXPECT_EQ(printed, rows.size());
    const int pages = pdfPages(pdf);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pages, pager.pageCount());
    // The PDF may hold "fi" as one ligature glyph.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                             .replace(QStringLiteral("ﬁ"), QStringLiteral("fi"));
    EXPECT_TRUE(text.contains(QStringLiteral("Recording.filename"))) << qPrintable(text.left(300));
    EXPECT_TRUE(text.contains(QStringLiteral("p299.raw")));
}

TEST_F(PrintDocument, NoFocusedListPrintsOneBlankPage)
{
    TablePrinting::Source source;
    source.selectedSessions = {m_session->objectId()};
    const QList<QStringList> rows =
        TablePrinting::rowsFor(context(), TablePrinting::jobFor(source), options());
    EXPECT_TRUE(rows.isEmpty());
    // A pager with no rows still prints a single page, and it holds no text.
    TablePrintPager pager(MSTablePrint(), rows);
    const QString pdf = m_home.file(QStringLiteral("blank.pdf"));
    ASSERT_TRUE(TablePrinting::printToPdf(pager,
                                          QPageLayout(QPageSize(QPageSize::A4),
                                                      QPageLayout::Portrait,
                                                      QMarginsF(20, 20, 20, 20)),
                                          pdf)
                    .ok());
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed().isEmpty());
}

} // namespace
} // namespace tessivar::test
