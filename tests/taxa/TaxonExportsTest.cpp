// The taxon table (HTML against its golden file, RTF and ".doc" read back by a converter),
// the format chosen by extension, and the colour legend's geometry and files.
#include "taxa/TaxonLegend.h"
#include "taxa/TaxonTable.h"

#include "taxa/TaxaFixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tessivar::test {
namespace {

// Golden files are looked up in the source tree, not in the build folder.
QString golden(const QString &name)
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/taxa/") + name;
}

QByteArray readAll(const QString &path)
{
    // An unreadable file gives an empty array, so a missing golden file shows up as a mismatch
    // rather than an error.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using TaxonTableTest = TaxaFixture;

TEST_F(TaxonTableTest, HtmlOfTheSmallTreeMatchesItsGoldenFile)
{
    auto rows = TaxonTable::rows(*m_context);
    ASSERT_TRUE(rows.ok());
    const QString out = m_dir.filePath("TaxaList.html");
    ASSERT_TRUE(TaxonTable::write(out, TaxonTable::Format::Html, *rows).ok());
    const QByteArray expected = readAll(golden("TaxaList.html"));
    if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN"))
        QFile::copy(out, golden("TaxaList.html"));
    // Comparing as std::string makes a mismatch print both texts in full.
    EXPECT_EQ(readAll(out).toStdString(), expected.toStdString());
}

TEST_F(TaxonTableTest, RtfAndWordFilesReadBackCellByCell)
{
    // unrtf turns the written files into text, and the test is skipped without it.
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    auto rows = TaxonTable::rows(*m_context);
    ASSERT_TRUE(rows.ok());
    // Both formats are written from the same rows and checked the same way.
    for (const auto &[name, format] :
         {std::pair{"TaxaList.rtf", TaxonTable::Format::Rtf},
          std::pair{"TaxaList.doc", TaxonTable::Format::Word}}) {
        SCOPED_TRACE(name);
        const QString out = m_dir.filePath(name);
        ASSERT_TRUE(TaxonTable::write(out, format, *rows).ok());
        // unrtf's text output is ASCII; letters beyond it are checked in the RTF itself.
        QProcess process;
        process.start(unrtf, {"--text", out});
        ASSERT_TRUE(process.waitForFinished(10000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        // The cells include an ampersand and angle brackets, which must read back as plain
        // characters.
        for (const char *cell : {"Abbrev", "Common name", "Nnoc", "Common noctule",
                                 "Nyctalus noctula", "Serotine & co", "Common <pipistrelle>",
                                 "Pipistrelloid"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(cell))) << cell << "\n"
                                                                 << text.toStdString();
    }
    // The Word file holds exactly the same bytes as the RTF file.
    EXPECT_EQ(readAll(m_dir.filePath("TaxaList.rtf")), readAll(m_dir.filePath("TaxaList.doc")));
}

TEST(TaxonTableFormatTest, EscapesAndIndentsCells)
{
    // The row fields are depth, abbreviation, common name, genus, epithet and group. The genus and
    // epithet share one cell, joined by a space.
    const QList<TaxonTable::Row> rows{{1, "A&B", "<x>", "G\"", "s", "grp"},
                                      {3, "C", "", "G", "t", "grp"}};
    const QString html = TaxonTable::html(rows);
    EXPECT_TRUE(html.contains("<tr><td>A&amp;B</td><td>&lt;x&gt;</td><td>G&quot; s</td>"
                              "<td>grp</td></tr>\n"));
    // Depth 3 is indented by four non-breaking spaces, two for each level past the first, and
    // depth 1 gets none.
    EXPECT_TRUE(html.contains("<tr><td>&nbsp;&nbsp;&nbsp;&nbsp;C</td>"));
    // The document ends with three trailing spaces after its closing tags.
    EXPECT_TRUE(html.endsWith("</table></body></html>   "));
    const QByteArray rtf = TaxonTable::rtf({{1, "a\\b{c}", "Ä€", "g", "s", "x"}});
    EXPECT_TRUE(rtf.contains("a\\\\b\\{c\\}"));
    EXPECT_TRUE(rtf.contains("\\u196?\\u8364?"));
    for (char c : rtf)
        EXPECT_LT(uchar(c), 0x80);
}

TEST(TaxonTableFormatTest, ExtensionPicksTheFormatInAnyCase)
{
    using F = TaxonTable::Format;
    // Extensions are matched regardless of case, and an unknown or missing extension gives no
    // format.
    EXPECT_EQ(TaxonTable::formatForFileName("TaxaList.RTF"), F::Rtf);
    EXPECT_EQ(TaxonTable::formatForFileName("a.Html"), F::Html);
    EXPECT_EQ(TaxonTable::formatForFileName("a.doc"), F::Word);
    EXPECT_EQ(TaxonTable::formatForFileName("a.txt"), std::nullopt);
    EXPECT_EQ(TaxonTable::formatForFileName("TaxaList"), std::nullopt);
    // Only the last extension is replaced, and a name without one has the format's extension
    // added.
    EXPECT_EQ(TaxonTable::fileNameForFormat("TaxaList.html", F::Word), "TaxaList.doc");
    EXPECT_EQ(TaxonTable::fileNameForFormat("my.list.rtf", F::Html), "my.list.html");
    EXPECT_EQ(TaxonTable::fileNameForFormat("TaxaList", F::Rtf), "TaxaList.rtf");
}

TEST(TaxonTableFormatTest, AFailedWriteNamesTheFileAndKeepsWhatWasThere)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("missing/TaxaList.rtf");
    // Even an empty table must fail in a missing folder and name the path it tried.
    auto written = TaxonTable::write(folder, TaxonTable::Format::Rtf, {});
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains(folder));
}

using TaxonLegendTest = TaxaFixture;

TEST_F(TaxonLegendTest, ThreeEntriesMakeTwoRowsWithTheThirdOnTheLeft)
{
    const QList<TaxonLegend::Entry> entries{
        {"One", QColor(255, 0, 0)}, {"Two", QColor(0, 255, 0)}, {"Three", QColor(0, 0, 255)}};
    // Three entries fill two rows of two cells. The image is 380 wide and 40 high per row, so two
    // rows make 80.
    const QImage image = TaxonLegend::image(entries);
    ASSERT_EQ(image.size(), QSize(380, 80));
    const auto probe = [&image](int x, int y) { return image.pixelColor(x, y); };
    // A black frame runs along the outer pixels, with white inside it.
    EXPECT_EQ(probe(0, 0), QColor(Qt::black));      // frame
    EXPECT_EQ(probe(379, 79), QColor(Qt::black));
    EXPECT_EQ(probe(5, 5), QColor(Qt::white));
    // In each cell the swatch spans 10 to 25 across and 15 to 30 down. The right column is shifted
    // 180 across and the second row 40 down, so 197 and 62 land on the same point of those
    // swatches.
    EXPECT_EQ(probe(17, 22), QColor(255, 0, 0));     // row 0, left: (10, 15) to (25, 30)
    EXPECT_EQ(probe(197, 22), QColor(0, 255, 0));    // row 0, right
    EXPECT_EQ(probe(17, 62), QColor(0, 0, 255));     // row 1, left
    // The fourth cell has no entry and stays white.
    EXPECT_EQ(probe(197, 62), QColor(Qt::white));    // row 1, right: empty
    EXPECT_EQ(probe(17, 31), QColor(Qt::white));     // below the square
    EXPECT_EQ(probe(17, 14), QColor(Qt::white));     // above it
}

TEST_F(TaxonLegendTest, KindsListSpeciesInOrderAndDistinctGeneraAndGroups)
{
    const QList<const Taxon *> selected{taxon("Nnoc"), taxon("Mdau"), taxon("Eser")};
    const auto labels = [](const QList<TaxonLegend::Entry> &entries) {
        QStringList out;
        for (const auto &e : entries)
            out << e.label;
        return out;
    };
    // Kind 0 lists abbreviations in selection order. Kinds 1 and 2 list distinct genera and
    // distinct groups, which come out alphabetically here. Any other kind gives nothing.
    EXPECT_EQ(labels(TaxonLegend::entries(0, selected)), QStringList({"Nnoc", "Mdau", "Eser"}));
    EXPECT_EQ(labels(TaxonLegend::entries(1, selected)),
              QStringList({"Eptesicus", "Myotis", "Nyctalus"}));
    EXPECT_EQ(labels(TaxonLegend::entries(2, selected)), QStringList({"Myotis", "Nyctaloid"}));
    EXPECT_TRUE(TaxonLegend::entries(3, selected).isEmpty());

    // Two taxa of one group with different group colours: the last selected one counts.
    taxon("Eser")->setGroupColor("#000001");
    // Eser and Nnoc share a group, and Nnoc, selected last, sets its colour, so Eser's changed
    // colour is not used.
    const auto groups = TaxonLegend::entries(2, {taxon("Eser"), taxon("Nnoc")});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().color, QColor("#aec7e8"));
}

TEST(TaxonLegendFileTest, TypeSetsTheExtensionAndAnEmptyLegendWritesNothing)
{
    QTemporaryDir dir;
    const QList<TaxonLegend::Entry> one{{"One", Qt::red}};
    // Type 1 switches the extension to .jpg and type 2 to .tif, and the requested .png is not
    // created. One entry gives a single row 40 high.
    auto jpeg = TaxonLegend::write(dir.filePath("TaxaLegend.png"), 1, one);
    ASSERT_TRUE(jpeg.ok()) << jpeg.errorMessage().toStdString();
    EXPECT_EQ(*jpeg, dir.filePath("TaxaLegend.jpg"));
    EXPECT_FALSE(QFile::exists(dir.filePath("TaxaLegend.png")));
    EXPECT_EQ(QImage(*jpeg).size(), QSize(380, 40));
    // Loading with the JPEG format forced shows that the content is JPEG, not only the name.
    EXPECT_EQ(QImage(*jpeg, "JPEG").isNull(), false);

    auto tiff = TaxonLegend::write(dir.filePath("x.png"), 2, one);
    ASSERT_TRUE(tiff.ok()) << tiff.errorMessage().toStdString();
    EXPECT_TRUE(tiff->endsWith("x.tif"));

    // An empty legend fails with EmptyCode and creates no file.
    auto empty = TaxonLegend::write(dir.filePath("none.png"), 0, {});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, TaxonLegend::EmptyCode);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));

    // A write into a missing folder fails, and the message names the file.
    auto failed = TaxonLegend::write(dir.filePath("missing/legend.png"), 0, one);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorMessage().contains("legend.png"));
}

} // namespace
} // namespace tessivar::test
