// Pictures of the export sheet and of a printed page of recordings. Checked for drawn
// content; written as PNGs when TESSIVAR_SCREENSHOT_DIR names a folder.
#include "../ExportFixture.h"

#include "export/MSTablePrint.h"
#include "export/TablePrintPager.h"
#include "export/TablePrinting.h"
#include "export/ui/EVExportTabular.h"
#include "export/ui/TokenField.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPageSize>
#include <QProcess>

namespace tessivar::test {
namespace {

class ExportScreenshot : public ExportFixture {
protected:
    // Samples every third pixel across and down, and stops scanning new rows once 16 distinct
    // colours are found. At least 3 distinct colours are taken as evidence that something was
    // drawn over the background. The image is written only when TESSIVAR_SCREENSHOT_DIR is set, so
    // ordinary runs touch no files.
    void keep(const QImage &image, const QString &name)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 16; y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << name.toStdString();
        const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        if (!out.isEmpty())
            EXPECT_TRUE(image.save(QDir(out).filePath(name)));
    }
};

TEST_F(ExportScreenshot, Sheet)
{
    auto settings = m_home.settings();
    Preferences preferences(settings.get(), m_home.documentsFolder(), QLocale(QLocale::English));
    ScriptedUserInterface ui;
    EVExportTabular sheet(m_document.get(), {&ui, &preferences, [this] { return options(); }});
    const ExportFieldLists &lists = sheet.fieldLists();
    // Six field tokens plus one plain string, so the picture shows chips next to typed text.
    sheet.outputFields()->setObjects(
        {lists.representedObject(QStringLiteral("File code")),
         lists.representedObject(QStringLiteral("Sample date")),
         lists.representedObject(QStringLiteral("Location")),
         lists.representedObject(QStringLiteral("File name")),
         lists.representedObject(QStringLiteral("Recording time")),
         lists.representedObject(QStringLiteral("Species")),
         QStringLiteral("typed text")});
    // With fields present and no preset chosen, this stores a preset, so the presets popup shows a
    // user entry.
    sheet.newExportPreset();
    // A fixed size keeps successive screenshots comparable.
    sheet.resize(820, 560);
    sheet.show();
    // Lets layout and painting finish before the widget is grabbed.
    QApplication::processEvents();
    keep(sheet.grab().toImage(), QStringLiteral("export-sheet.png"));
}

TEST_F(ExportScreenshot, PrintedPage)
{
    TablePrinting::Source source;
    source.focus = TablePrinting::FocusedList::Recordings;
    // Rows cover every fixture session's recordings followed by the fixture's own recordings list.
    for (const FixtureSession &session : m_contents.sessions)
        source.recordings << session.recordings;
    source.recordings << ids(m_recordings);
    const QList<QStringList> rows =
        TablePrinting::rowsFor(context(), TablePrinting::jobFor(source), options());
    MSTablePrint look;
    TablePrinting::setUpDocumentTable(look);
    TablePrintPager pager(look, rows);
    const QString pdf = m_home.file(QStringLiteral("page.pdf"));
    // A4 portrait with 36-point margins on all sides. QPageLayout takes margins in points by
    // default.
    ASSERT_TRUE(TablePrinting::printToPdf(pager,
                                          QPageLayout(QPageSize(QPageSize::A4),
                                                      QPageLayout::Portrait,
                                                      QMarginsF(36, 36, 36, 36)),
                                          pdf)
                    .ok());
    const QString png = m_home.file(QStringLiteral("page"));
    QProcess render;
    // pdftoppm renders only page 1 (-f 1 -l 1) at 90 dpi. With -singlefile it writes png plus
    // ".png" with no page-number suffix, which is the name loaded below.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                  QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), pdf, png});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0);
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    keep(page, QStringLiteral("printed-page.png"));
}

} // namespace
} // namespace tessivar::test
