// The activity report's chart sheet over the fixture survey: the first chart, the row list,
// the properties pop-over, zoom and pan by the pointer, saving as an image and the chart
// print.
#include "ReportWindowFixture.h"

#include "export/EVImageSaveOptions.h"
#include "model/ColorArchive.h"
#include "reports/ActivityReportModel.h"
#include "reports/QtPrinters.h"
#include "reports/ui/ActivityChartPanel.h"
#include "reports/ui/ActivityChartProperties.h"
#include "reports/ui/EVActivityReporter.h"
#include "ui/ChartView.h"
#include "export/ui/EVImageSaveOptionsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace tessivar::test {
namespace {

// Answers save panels like the scripted one, after setting the image options' format.
class ImageSavingUserInterface : public ScriptedUserInterface {
public:
    // Index put into the image options' file-type pop-up on each save panel; the
    // EVImageSaveOptions value is used directly as the index, so the tests rely on the enum and
    // the pop-up order agreeing.
    int format = EVImageSaveOptions::Png;
    // Index for the TIFF compression pop-up; the TIFF step sets 2 and then expects tiffinfo to
    // report PackBits.
    int tiffCompression = 0;
    // Sets the two pop-ups only when the panel carries an EVImageSaveOptionsView as its accessory.
    // Every request, with or without those options, is then answered by the scripted base with its
    // queued path.
    QString savePanel(const PanelRequest &request) override
    {
        // qobject_cast yields null for any other accessory or for none, so those panels pass
        // through untouched.
        if (auto *options = qobject_cast<EVImageSaveOptionsView *>(request.accessory)) {
            options->imageFileType()->setCurrentIndex(format);
            options->tiffCompression()->setCurrentIndex(tiffCompression);
        }
        return ScriptedUserInterface::savePanel(request);
    }
};

// Opens the activity report over three sessions, attaches a chart panel to it and waits for the
// first table before showing the chart, so each test starts with the default "Sum s" plot on
// screen.
class ActivityChartPanelTest : public ReportWindowFixture {
protected:
    void SetUp() override
    {
        ReportWindowFixture::SetUp();
        // Set before the reporter and panel are constructed, because both receive m_services at
        // construction and must get the image-saving interface.
        m_services.ui = &m_imageUi;
        select({QStringLiteral("KOT-01"), QStringLiteral("KOT-02"), QStringLiteral("AUE-01")});
        m_reporter = std::make_unique<EVActivityReporter>(m_document.get(), m_services);
        m_panel = new ActivityChartPanel(m_reporter.get(), m_services);
        // The spy exists before show() so that the first tableShown, which the show triggers, is
        // not missed.
        QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
        m_reporter->resize(900, 600);
        m_reporter->show();
        ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
        // Only called once a table is there, since the chart is drawn from the model's table.
        m_panel->showPlot();
        // The labels are laid out again a moment after the sheet took its size.
        QTest::qWait(250);
    }
    void TearDown() override
    {
        // The reporter is released before the fixture's own teardown runs, while the document it
        // was built on still exists.
        m_reporter.reset();
        ReportWindowFixture::TearDown();
    }

    const ActivityReportTable &table() const { return m_reporter->model()->table(); }
    ChartView *view() const { return m_panel->view(); }
    QPoint viewPoint(double x, double y) const
    {
        // Maps chart coordinates (x along the columns, y in the measure's units) to widget pixels
        // for the current picture, rounded to whole pixels.
        return ChartPainter::toView({x, y}, view()->size(), view()->picture()).toPoint();
    }
    // The colour at the middle of series `s`'s bar in column `c`.
    QColor barColour(int s, int c) const
    {
        const ChartPicture p = view()->picture();
        const ChartPicture::Series &series = p.series.at(s);
        const ChartPicture::Bar &bar = series.bars.at(c);
        // The bar's middle is its column location shifted by the series offset, at half way
        // between base and tip.
        const QPoint at = viewPoint(bar.location + series.offset, (bar.base + bar.tip) / 2);
        // grab() returns device pixels, so the logical point is scaled by the pixel ratio: at
        // ratio 2 the point (100, 50) reads pixel (200, 100).
        return view()->grab().toImage().pixelColor(at * view()->devicePixelRatioF());
    }
    // Returns the index of the first column holding the row's largest value; with no columns it
    // returns 0.
    int tallestColumn(const QString &row) const
    {
        int best = 0;
        // Starting below zero means a row of all zeros still picks column 0; the strict comparison
        // keeps the first of equal values.
        double most = -1;
        for (int c = 0; c < table().columns.size(); ++c) {
            const double v = table().value(row, table().columns[c].identifier).toDouble();
            if (v > most) {
                most = v;
                best = c;
            }
        }
        return best;
    }

    ImageSavingUserInterface m_imageUi;
    std::unique_ptr<EVActivityReporter> m_reporter;
    ActivityChartPanel *m_panel = nullptr;
};

TEST_F(ActivityChartPanelTest, FirstChartShowsSumAndTheRowListKeepsTaxaApart)
{
    ASSERT_TRUE(m_panel->isVisible());
    // The chart panel opens as a window-modal sheet on the report window.
    EXPECT_EQ(m_panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(m_panel->chart().plots(), QStringList{QStringLiteral("Sum s")});
    const QString sum = ActivityReportTable::sumLabel();
    // The tallest "Sum s" bar must have height, or the colour read from its middle below would be
    // background.
    ASSERT_GT(table().value(sum, table().columns[tallestColumn(sum)].identifier).toDouble(), 0);
    EXPECT_FALSE(m_panel->chart().labels().turned);  // three columns have room
    const QColor black = barColour(0, tallestColumn(sum));
    // A lightness under 40 of 255 counts as black.
    EXPECT_LT(black.lightness(), 40) << black.name().toStdString();
    screenshot(*m_panel, QStringLiteral("activity-chart-bars.png"));

    // Ticking the first taxon unticks the count rows; the pop-over's close shows it alone
    // in its colour.
    QListWidget *rows = m_panel->displayRowTable();
    // At least one taxon row plus the four count rows.
    ASSERT_GE(rows->count(), 5);
    rows->item(0)->setCheckState(Qt::Checked);
    // Only row 0 remains displayed; ticking a taxon cleared the count rows.
    EXPECT_EQ(ActivityChartGeometry::displayedIndices(m_panel->rows()), QList<int>{0});
    EXPECT_EQ(rows->item(rows->count() - 1)->checkState(), Qt::Unchecked);
    m_panel->showGraphProperties();
    EXPECT_TRUE(m_panel->graphPropertyPopover()->isVisible());
    m_panel->graphPropertyPopover()->hide();
    // The taxon's name, as stored in the row, is also the plot's name.
    const QString taxon = m_panel->rows().at(0).taxonCol;
    EXPECT_EQ(m_panel->chart().plots(), QStringList{taxon});
    // The seeded taxa keep their colours as "#rrggbb" text: the bars show that colour.
    const QColor expected = ColorArchive::colorOr(table().colorTable.value(taxon), Qt::black);
    // Guards against a taxon without a stored colour, where colorOr's black fallback would make
    // the comparison below prove nothing.
    EXPECT_NE(expected, QColor(Qt::black));
    const QColor drawn = barColour(0, tallestColumn(taxon));
    // A tolerance of 8 per channel allows for small rendering differences at the sampled pixel.
    EXPECT_NEAR(drawn.red(), expected.red(), 8);
    EXPECT_NEAR(drawn.green(), expected.green(), 8);
    EXPECT_NEAR(drawn.blue(), expected.blue(), 8);

    // Ticking "Sum s" again unticks every taxon.
    rows->item(rows->count() - 1)->setCheckState(Qt::Checked);
    // Only the last row, "Sum s", is displayed.
    EXPECT_EQ(ActivityChartGeometry::displayedIndices(m_panel->rows()),
              QList<int>{int(rows->count()) - 1});

    m_panel->showGraphProperties();
    screenshot(*m_panel->graphPropertyPopover(), QStringLiteral("activity-chart-popover.png"));
    m_panel->graphPropertyPopover()->hide();
    m_panel->closeGraphPanel();
    EXPECT_FALSE(m_panel->isVisible());
    // Closing the sheet also discards the built chart.
    EXPECT_FALSE(m_panel->chart().isBuilt());
}

TEST_F(ActivityChartPanelTest, TaxaShowInTheirColoursOverTheMeasuresAxis)
{
    QListWidget *rows = m_panel->displayRowTable();
    // The rows below start with the taxa; the count rows come last.
    ASSERT_GE(rows->count(), 7);  // at least three taxa and the four count rows
    // Ticks the first three taxa; the chart takes them when the pop-over is closed.
    for (int r = 0; r < 3; ++r)
        rows->item(r)->setCheckState(Qt::Checked);
    m_panel->showGraphProperties();
    m_panel->graphPropertyPopover()->hide();
    ASSERT_EQ(m_panel->chart().plots().size(), 3);

    const ChartPicture picture = view()->picture();
    EXPECT_EQ(picture.yTitle, QStringLiteral("Seconds"));
    // Collected as RGB values so the end can check that the three taxa have three different
    // colours.
    QSet<QRgb> colours;
    for (int s = 0; s < 3; ++s) {
        const QString taxon = m_panel->chart().plots().at(s);
        SCOPED_TRACE(taxon.toStdString());
        // colorOr falls back to black, which the next check rejects, so each taxon must have a
        // colour of its own.
        const QColor stored = ColorArchive::colorOr(table().colorTable.value(taxon), Qt::black);
        EXPECT_NE(stored, QColor(Qt::black));
        EXPECT_EQ(picture.series.at(s).color, stored);
        colours.insert(stored.rgb());
        const int column = tallestColumn(taxon);
        // A taxon whose largest value is zero has no bar to sample, so only its stored colour is
        // checked.
        if (table().value(taxon, table().columns[column].identifier).toDouble() <= 0)
            continue;
        const QColor drawn = barColour(s, column);
        EXPECT_NEAR(drawn.red(), stored.red(), 8);
        EXPECT_NEAR(drawn.green(), stored.green(), 8);
        EXPECT_NEAR(drawn.blue(), stored.blue(), 8);
    }
    EXPECT_EQ(colours.size(), 3);
    screenshot(*m_panel, QStringLiteral("activity-chart-colours.png"));

    // Another measure: the table is computed again and the axis takes its name.
    QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
    QComboBox *measure = m_reporter->displayedParameterSelector();
    // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's choice
    // would send it.
    measure->setCurrentIndex(1);
    Q_EMIT measure->activated(1);
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    // Index 1 of the measure pop-up names the axis "Sequences"; the first measure used "Seconds".
    EXPECT_EQ(view()->picture().yTitle, QStringLiteral("Sequences"));
    screenshot(*m_panel, QStringLiteral("activity-chart-sequences.png"));

    // "Sum s" alone names the axis itself.
    rows->item(rows->count() - 1)->setCheckState(Qt::Checked);
    m_panel->showGraphProperties();
    m_panel->graphPropertyPopover()->hide();
    EXPECT_EQ(view()->picture().yTitle, ActivityReportTable::sumLabel());
}

TEST_F(ActivityChartPanelTest, PointerZoomAndPanChangeOnlyTheHorizontalRange)
{
    ChartView *v = view();
    const auto y = m_panel->chart().yRange();
    const auto full = m_panel->chart().xRange();
    // Four fifths of the vertical range lies inside the plot, so the pointer stays over the chart.
    const double top = y.length * 0.8;
    // A control-drag from column 1 to column 2 selects the new horizontal range.
    QTest::mousePress(v, Qt::LeftButton, Qt::ControlModifier, viewPoint(1, top));
    QTest::mouseMove(v, viewPoint(2, top / 2));
    EXPECT_TRUE(v->isZooming());
    QTest::mouseRelease(v, Qt::LeftButton, Qt::ControlModifier, viewPoint(2, top / 2));
    EXPECT_FALSE(v->isZooming());
    // The zoom from x = 1 to x = 2 gives location 1 and length 1; the 0.05 margin covers the
    // rounding to whole pixels in viewPoint.
    EXPECT_NEAR(m_panel->chart().xRange().location, 1, 0.05);
    EXPECT_NEAR(m_panel->chart().xRange().length, 1, 0.05);
    // The drag also moved down, from top to top/2, yet the vertical range is untouched.
    EXPECT_EQ(m_panel->chart().yRange(), y);

    // A press and release at the same place changes nothing.
    const auto zoomed = m_panel->chart().xRange();
    // A zero-width selection is ignored rather than zooming in to nothing.
    QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, viewPoint(1.5, top));
    EXPECT_EQ(m_panel->chart().xRange(), zoomed);

    // Shift-drag pans horizontally only.
    QTest::mousePress(v, Qt::LeftButton, Qt::ShiftModifier, viewPoint(1.5, top));
    QTest::mouseMove(v, viewPoint(1.25, top / 3));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::ShiftModifier, viewPoint(1.25, top / 3));
    // Dragging the content left by 0.25 moves the visible range right by that much: location 1
    // becomes 1.25.
    EXPECT_NEAR(m_panel->chart().xRange().location, 1.25, 0.05);
    EXPECT_NEAR(m_panel->chart().xRange().length, zoomed.length, 1e-9);
    EXPECT_EQ(m_panel->chart().yRange(), y);

    // A control double-click restores the full range.
    QTest::mouseDClick(v, Qt::LeftButton, Qt::ControlModifier, viewPoint(1.5, top));
    EXPECT_EQ(m_panel->chart().xRange().location, 0);
    // The full range runs from 0 to the column count plus 0.5, for example 3.5 for the three
    // columns here.
    EXPECT_EQ(m_panel->chart().xRange().length, double(table().columns.size()) + 0.5);
    EXPECT_EQ(m_panel->chart().yRange(), y);
    // The range read before the zoom was not empty, so the zoom really started from a full chart.
    EXPECT_NE(full.length, 0);
}

TEST_F(ActivityChartPanelTest, SavesTheChartNamedAfterTheWindowInTheChosenFormat)
{
    // With the user size on, the width is taken from the preferences and a height of 0 leaves the
    // height to follow the view's proportions.
    m_preferences->setValue(QStringLiteral("ExportImagesWithUserSize"), true);
    m_preferences->setValue(QStringLiteral("DefaultWidthForImages"), 1200);
    m_preferences->setValue(QStringLiteral("DefaultHeightForImages"), 0);
    const QString png = m_temp.filePath(QStringLiteral("chart.png"));
    m_imageUi.queueSavePath(png);
    m_panel->saveImage();
    ASSERT_EQ(m_imageUi.saveRequests().size(), 1);
    EXPECT_EQ(m_imageUi.saveRequests()[0].title, QStringLiteral("Save Graph to image file"));
    EXPECT_EQ(m_imageUi.saveRequests()[0].fileName,
              QFileInfo(m_reporter->windowTitle()).completeBaseName());
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1200);
    // The height keeps the view's aspect ratio: a view 800 wide and 400 high gives 400 × 1.5 = 600
    // rows, truncated to an integer as here.
    EXPECT_EQ(image.height(),
              int(view()->height() * (1200.0f / float(view()->width()))));
    const QString sum = ActivityReportTable::sumLabel();
    const ChartPicture picture = view()->picture();
    const ChartPicture::Bar &bar = picture.series.at(0).bars.at(tallestColumn(sum));
    // The tallest "Sum s" bar's middle, taken as half its tip, in view coordinates; multiplied by
    // the width scale it lands on the same bar in the saved image.
    const QPointF centre = ChartPainter::toView(
        {bar.location + picture.series[0].offset, bar.tip / 2}, view()->size(), picture);
    const double scale = 1200.0 / view()->width();
    // The bar is drawn black in the file as on screen.
    EXPECT_LT(image.pixelColor((centre * scale).toPoint()).lightness(), 40);

    // TIFF with PackBits; the extension is added.
    m_imageUi.format = EVImageSaveOptions::Tiff;
    m_imageUi.tiffCompression = 2;
    // The path is queued without an extension; the saved file is expected at chart.tif.
    m_imageUi.queueSavePath(m_temp.filePath(QStringLiteral("chart")));
    m_panel->saveImage();
    // tiffinfo reports the compression scheme actually written into the file.
    const QByteArray info = run(QStringLiteral("tiffinfo"),
                                {m_temp.filePath(QStringLiteral("chart.tif"))});
    EXPECT_TRUE(info.contains("PackBits")) << info.toStdString();

    // PDF: one page of vector drawing, whatever the user size.
    m_imageUi.format = EVImageSaveOptions::Pdf;
    const QString pdf = m_temp.filePath(QStringLiteral("chart.pdf"));
    m_imageUi.queueSavePath(pdf);
    m_panel->saveImage();
    const QByteArray pdfInfo = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(QString::fromUtf8(pdfInfo).contains(
        QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << pdfInfo.toStdString();
    // pdfimages -list prints two header lines and one line for each embedded raster image.
    const QList<QByteArray> images =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).trimmed().split('\n');
    // Exactly two lines means the PDF holds no raster image, so the chart was written as vector
    // drawing.
    EXPECT_EQ(images.size(), 2) << "only the two header lines";

    // A folder that does not exist: the alert names the path, nothing is written.
    const QString missing = m_temp.filePath(QStringLiteral("gone/chart.pdf"));
    // The "gone" folder is never created, so the write cannot succeed.
    m_imageUi.queueSavePath(missing);
    m_panel->saveImage();
    ASSERT_EQ(m_imageUi.alerts().size(), 1);
    // The single alert quotes the full path that could not be written.
    EXPECT_TRUE(m_imageUi.alerts()[0].text.contains(missing));
}

TEST_F(ActivityChartPanelTest, NightsOnATimeLineWithBandsOverDaysWithoutSessions)
{
    // Closing first means the next showPlot builds the chart again from the nights table.
    m_panel->closeGraphPanel();
    QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
    m_reporter->dataSelector()->setCurrentIndex(2);  // nights
    Q_EMIT m_reporter->dataSelector()->activated(2);
    // Also waits until no computation is left, since choosing nights may produce more than one
    // table before it settles.
    ASSERT_TRUE(waitUntil([&] { return shown.count() >= 1 && !m_reporter->isComputing(); }));
    // The time-line option is only offered for nights.
    ASSERT_TRUE(m_reporter->timeLineCheckbox()->isEnabled());
    m_reporter->timeLineCheckbox()->setChecked(true);
    m_panel->showPlot();
    // Waits for the labels to be laid out again, as in SetUp.
    QTest::qWait(250);
    ASSERT_TRUE(m_panel->chart().isTimeLine());
    const auto &line = m_panel->chart().timeLine();
    ASSERT_FALSE(line.sessionDates.isEmpty());
    // On a time line the horizontal range follows the span of the nights rather than the column
    // count.
    EXPECT_EQ(m_panel->chart().xRange(),
              ActivityChartGeometry::timeLineRange(line.span));
    // Every column's bar stands at its night's seconds from the first night.
    const ChartPicture p = view()->picture();
    ASSERT_EQ(p.series.size(), 1);
    for (int c = 0; c < p.series[0].bars.size(); ++c)
        EXPECT_EQ(p.series[0].bars[c].location, *ActivityChartGeometry::timeLineLocation(line, c));
    // One band is drawn for each band of the time line, these being the days without sessions.
    EXPECT_EQ(p.bands.size(), line.bands.size());
    screenshot(*m_panel, QStringLiteral("activity-chart-timeline.png"));
}

TEST_F(ActivityChartPanelTest, PrintWhileTheChartShowsPrintsItAndClosesTheSheet)
{
    bool printed = false;
    // The handler runs just before the print dialog is shown; the zero-delay timer fires once that
    // dialog's event loop runs and closes it, so the test does not block.
    QObject::connect(m_panel, &ActivityChartPanel::chartPrintReady, m_panel, [&] {
        printed = true;
        QTimer::singleShot(0, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
    });
    // Printing while the chart sheet is open prints the chart instead of the table.
    m_reporter->printDocument();
    EXPECT_TRUE(printed);
    EXPECT_FALSE(m_panel->isVisible());
    // After printing, the sheet is closed and its chart discarded, as on an ordinary close.
    EXPECT_FALSE(m_panel->chart().isBuilt());
}

} // namespace
} // namespace tessivar::test
