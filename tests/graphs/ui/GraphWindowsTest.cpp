// The sun-times and yearly activity windows on the fixture survey, offscreen: tables and
// band, the image of the selected recordings, Ctrl-drag selection and the image export.

#include "ChartMouse.h"
#include "base/TextCodec.h"
#include "export/EVImageSaveOptions.h"
#include "export/ui/EVImageSaveOptionsView.h"
#include "graphs/NightlySeriesModel.h"
#include "graphs/NocturnalChartGeometry.h"
#include "graphs/YearGraphGeometry.h"
#include "graphs/ui/EVNocturnalActivityController.h"
#include "graphs/ui/EVNocturnalGraph.h"
#include "graphs/ui/EVSunGraph.h"
#include "graphs/ui/EVSunTimesGraph.h"
#include "graphs/ui/GraphHooks.h"
#include "graphs/ui/ROZYearlyGraph.h"
#include "graphs/ui/YearGraphView.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/FixtureDocument.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "ui/ImageBlur.h"

#include "../ScopedTimeZone.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>
#include <QComboBox>
#include <QLocale>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QAction>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Answers save panels like the scripted one, after choosing the image format.
class ImageSavingUserInterface : public ScriptedUserInterface {
public:
    // Index into the save panel's file-type box; tests set it to PNG, TIFF or PDF before calling
    // saveImage.
    int format = EVImageSaveOptions::Png;
    QString savePanel(const PanelRequest &request) override
    {
        // Only panels that carry the image options accessory get the format; every panel then
        // takes the next queued path from the scripted interface.
        if (auto *options = qobject_cast<EVImageSaveOptionsView *>(request.accessory))
            options->imageFileType()->setCurrentIndex(format);
        return ScriptedUserInterface::savePanel(request);
    }
};

// Runs a command-line tool and returns its standard output; a tool that runs over 30 s or exits
// with an error fails the test and shows its standard error.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

class GraphWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture survey is written into the temporary home and opened; its contents give
        // session ids and recordings by filecode.
        auto opened = FixtureDocument::writeAndOpen(m_home.file(QStringLiteral("Survey.tvr3sql")),
                                                    m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_contents = opened->contents;
        m_document = std::move(opened->document);
        // gtest builds a fresh fixture for each test, so preferences stored in one test's home
        // never reach another.
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        // The windows reach the scripted interface and the preferences through these services.
        m_services.ui = &m_ui;
        m_services.preferences = m_preferences.get();
    }
    void TearDown() override
    {
        // The yearly window goes before the document it was made from.
        m_yearly.reset();
        m_document.reset();
    }

    const FixtureSession &session(const char *filecode) const
    {
        // Dereferenced without a check: the filecode must exist in the fixture.
        return *m_contents.sessionWithFilecode(QString::fromLatin1(filecode));
    }
    // Selects sessions and lists their recordings, as the session list does.
    void select(const QList<const char *> &filecodes)
    {
        QList<ObjectId> sessions;
        QList<ObjectId> recordings;
        for (const char *code : filecodes) {
            sessions.append(session(code).id);
            recordings += session(code).recordings;
        }
        m_document->selection()->setSelectedSessions(sessions);
        m_document->selection()->setRecordingSet(recordings);
        // Each selection starts with no recordings selected, so a Ctrl-drag result can be compared
        // from empty.
        m_document->selection()->setSelectedRecordings({});
    }
    ROZYearlyGraph &openYearly()
    {
        NeighbourServices neighbours;
        // Installs the graph windows into the neighbour services, so makeWindow can build the
        // yearly window.
        GraphHooks::install(neighbours, m_services);
        m_yearly.reset(qobject_cast<ROZYearlyGraph *>(
            neighbours.makeWindow(NeighbourServices::YearlyGraph, *m_document)));
        EXPECT_TRUE(m_yearly);
        // The spy is attached before show, so an imageShown emitted while showing is not missed;
        // the wait also needs reading to have finished.
        QSignalSpy shown(m_yearly.get(), &ROZYearlyGraph::imageShown);
        m_yearly->resize(1200, 640);
        m_yearly->show();
        EXPECT_TRUE(waitUntil([&] { return !shown.isEmpty() && !m_yearly->isReading(); }));
        return *m_yearly;
    }
    // Shorthands for the shared chart mouse helpers, which can carry keyboard modifiers.
    static void mouse(QWidget *view, QEvent::Type type, QPointF at,
                      Qt::KeyboardModifiers modifiers)
    {
        chartMouse(view, type, at, modifiers);
    }
    static void drag(QWidget *view, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
    {
        chartDrag(view, from, to, modifiers);
    }

    // Session times are local clock times: the same zone on every machine.
    ScopedTimeZone m_zone{"Europe/Berlin"};
    // Declared after m_zone, so the home and every later member are built while that zone is set
    // and destroyed before the zone member.
    TempHome m_home;
    // Target folder of the export tests, apart from the home.
    QTemporaryDir m_temp;
    FixtureContents m_contents;
    std::unique_ptr<EVDocument> m_document;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    ImageSavingUserInterface m_ui;
    GraphServices m_services;
    // Owned here so that TearDown can destroy it before the document.
    std::unique_ptr<ROZYearlyGraph> m_yearly;
};

TEST_F(GraphWindowsTest, SunTimesTablesFollowTodayTheBandAndTheirLimits)
{
    EVSunGraph graph(m_document.get());
    // A fixed today, 10 March 2023, so the days shown do not depend on the date of the run.
    graph.setToday([] { return QDate(2023, 3, 10); });
    graph.setCoords(50.6892, 7.0631);
    graph.resize(1100, 520);
    graph.updateGraph(nullptr);
    graph.showWindow();
    // The year of today plus 1 January of the next year: 366 days.
    ASSERT_EQ(graph.sunData().size(), 366);
    EXPECT_EQ(graph.sunData().last().date, QDate(2024, 1, 1));
    // 10 March is index 68; the tables start four days earlier, at 64, with today in their fifth
    // column.
    ASSERT_TRUE(waitUntil([&] { return graph.firstShownIndex() == 64; }));
    const QLocale locale;
    EXPECT_EQ(graph.rowTexts(0).first(), locale.toString(QDate(2023, 3, 6), QLocale::ShortFormat));
    EXPECT_EQ(graph.rowTexts(0).at(4), locale.toString(QDate(2023, 3, 10), QLocale::ShortFormat));
    const SunDay &tenth = graph.sunData().at(68);
    EXPECT_EQ(graph.rowTexts(1).at(4),
              locale.toString(tenth.sunrise.toLocalTime().time(), QLocale::ShortFormat));
    EXPECT_EQ(graph.rowTexts(2).at(4),
              locale.toString(tenth.sunset.toLocalTime().time(), QLocale::ShortFormat));
    EXPECT_EQ(graph.sunGraph()->band().tableIndex(), 64);
    saveScreenshot(&graph, QStringLiteral("sun-times.png"));

    // Out-of-range starts are clamped: -3 becomes 0, and 400 becomes 355, the last start whose ten
    // columns end at 31 December, index 364.
    graph.updateTables(-3);
    EXPECT_EQ(graph.rowTexts(0).first(), locale.toString(QDate(2023, 1, 1), QLocale::ShortFormat));
    graph.updateTables(400);
    EXPECT_EQ(graph.firstShownIndex(), 355);
    EXPECT_EQ(graph.rowTexts(0).last(), locale.toString(QDate(2023, 12, 31), QLocale::ShortFormat));

    // A click three days in puts the band and the tables on the first ten days.
    EVSunTimesGraph *view = graph.sunGraph();
    // Width of one day across the view; a click three days in would start the tables four days
    // earlier, which is clamped to 0.
    const double w = view->width() / 366.0;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(3 * w), view->height() / 2));
    EXPECT_EQ(graph.firstShownIndex(), 0);
    EXPECT_DOUBLE_EQ(view->band().left(), 0);
}

TEST_F(GraphWindowsTest, SunTimesOfAPlaceWithoutCoordinates)
{
    // Without a latitude the window falls back to 49.0 and keeps the longitude it was given.
    EVSunGraph *graph = showSunTimes(*m_document, std::nullopt, 7.5, QStringLiteral("Hof, Bonn"));
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->windowTitle(), QStringLiteral("Sun times for Hof, Bonn"));
    EXPECT_DOUBLE_EQ(graph->latitude(), 49.0);
    EXPECT_DOUBLE_EQ(graph->longitude(), 7.5);
    EXPECT_TRUE(graph->isVisible());
    // The caller owns the returned window.
    delete graph;
}

TEST_F(GraphWindowsTest, YearlyImageShowsTheSelectedNightsAndCtrlDragSelects)
{
    select({"KOT-01", "KOT-02", "AUE-01"});
    ROZYearlyGraph &yearly = openYearly();
    // The night's date in local time decides the year and the column pair.
    const QDate night = m_document->managedObjectContext()
                            ->objectWithId(session("KOT-01").id)
                            ->value(QStringLiteral("sampledate"))
                            .toDateTime()
                            .toLocalTime()
                            .date();
    EXPECT_EQ(yearly.year(), night.year());
    // Every recording of the three sessions: 6, 4 and 12.
    EXPECT_EQ(yearly.recordingTimes().size(), 6 + 4 + 12);
    // KOT-01's first recording is at 21:00: its night's column, the row of 21:00.
    const QImage &image = yearly.graphImage();
    const int pair = night.dayOfYear();
    // 21:00 is 300 minutes after 16:00, bin 60, row 120; row 118 is the empty bin of 20:55.
    EXPECT_EQ(image.pixelColor(2 * pair, 120).alpha(), 255);
    EXPECT_EQ(image.pixelColor(2 * pair, 118).alpha(), 0);
    saveScreenshot(&yearly, QStringLiteral("yearly-activity.png"));

    // Ctrl-drag over KOT-01's night from 20:30 to 22:20 selects its first four recordings.
    YearGraphView *view = yearly.yearView();
    const YearGraphGeometry g(view->size(), yearly.days());
    // Half a day into the pair keeps the drag within this night's columns.
    const double x = 31 + (pair + 0.5) * g.dayWidth();
    // Rows count hours from 16:00: 4.5 h is 20:30, and 6 h 20 min is 22:20.
    const QPointF top(x, 4.5 * g.hourHeight());
    const QPointF bottom(x + 0.3 * g.dayWidth(), (6 + 20.0 / 60) * g.hourHeight());
    const QSet<ObjectId> expected(session("KOT-01").recordings.begin(),
                                  session("KOT-01").recordings.begin() + 4);
    const auto selected = [this] {
        const QList<ObjectId> ids = m_document->selection()->selectedRecordings();
        return QSet<ObjectId>(ids.begin(), ids.end());
    };
    drag(view, top, bottom, Qt::ControlModifier);
    EXPECT_EQ(selected(), expected);
    // The selection frame stays on screen after a drag that selected something.
    EXPECT_TRUE(view->picture().selectionKept);

    // Without Ctrl nothing changes; the other way round selects the same.
    m_document->selection()->setSelectedRecordings({});
    drag(view, top, bottom, Qt::NoModifier);
    // A drag without Ctrl selects nothing; an upward drag gives the same rectangle as a downward
    // one.
    EXPECT_TRUE(selected().isEmpty());
    drag(view, bottom, top, Qt::ControlModifier);
    EXPECT_EQ(selected(), expected);
    // A rectangle over the afternoon holds nothing: the selection stays, the frame goes.
    drag(view, QPointF(x, 0.2 * g.hourHeight()), QPointF(x + 20, 0.8 * g.hourHeight()),
         Qt::ControlModifier);
    EXPECT_EQ(selected(), expected);
    // 0.2 to 0.8 h after 16:00 is 16:12 to 16:48, where no recording lies.
    EXPECT_TRUE(view->picture().selection.isEmpty());
}

TEST_F(GraphWindowsTest, LooksBinWidthsAndNoRecordings)
{
    select({"KOT-01", "KOT-02", "AUE-01", "AUE-02", "MUE-01", "GRD-01", "GRD-02"});
    ROZYearlyGraph &yearly = openYearly();
    // Kept to check that the sonagram look changes the filtered image as well.
    const QImage plain = yearly.filteredImage();
    yearly.setSonagramLike(true);
    // In the sonagram look the empty top-left cell is black at alpha 200.
    EXPECT_EQ(yearly.graphImage().pixelColor(0, 0), QColor(0, 0, 0, 200));
    EXPECT_NE(yearly.filteredImage(), plain);
    saveScreenshot(&yearly, QStringLiteral("yearly-activity-sonagram-like.png"));
    yearly.setSonagramLike(false);
    yearly.setBarGraph(true);
    yearly.setPlotRunTimes(true);
    // Switching on run times with the bar graph gives runs for the selected sessions.
    EXPECT_FALSE(yearly.runtimeData().isEmpty());
    saveScreenshot(&yearly, QStringLiteral("yearly-activity-bars.png"));
    yearly.setBarGraph(false);

    // An hour's bins cover 24 rows from their start.
    yearly.adjustBinWidth(60);
    EXPECT_EQ(yearly.binWidth(), 60);
    int rows = 0;
    // A filled hour bin is 24 rows, so the count in any column is a multiple of 24, zero included.
    const QImage &image = yearly.graphImage();
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixelColor(2 * QDate::currentDate().addDays(-30).dayOfYear(), y).alpha()
                        == 255
                    ? 1
                    : 0;
    EXPECT_EQ(rows % 24, 0);

    // No recordings listed: the alert, and an empty image.
    m_document->selection()->setRecordingSet({});
    // An empty recording set gives exactly one alert and clears the recording times.
    yearly.updateGraph(nullptr);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts()[0].title, QStringLiteral("No recordings selected"));
    EXPECT_TRUE(yearly.recordingTimes().isEmpty());
}

TEST_F(GraphWindowsTest, ExportAtTwiceTheWidthAsPngTiffAndVectorPdf)
{
    select({"KOT-01", "AUE-01"});
    ROZYearlyGraph &yearly = openYearly();
    const QSize view = yearly.yearView()->size();
    // A width twice the view's and a height of 0: the height follows the view's proportion, so it
    // doubles as well.
    m_preferences->setValue(QStringLiteral("ExportImagesWithUserSize"), true);
    m_preferences->setValue(QStringLiteral("DefaultWidthForImages"), 2 * view.width());
    m_preferences->setValue(QStringLiteral("DefaultHeightForImages"), 0);

    const QString png = m_temp.filePath(QStringLiteral("year.png"));
    m_ui.queueSavePath(png);
    yearly.saveImage();
    const QImage written(png);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 2 * view.width());
    EXPECT_EQ(written.height(), 2 * view.height());

    m_ui.format = EVImageSaveOptions::Tiff;
    // The path has no extension; the TIFF is expected at year.tif, so the extension of the chosen
    // format is added.
    m_ui.queueSavePath(m_temp.filePath(QStringLiteral("year")));
    yearly.saveImage();
    const QByteArray info = run(QStringLiteral("tiffinfo"),
                                {m_temp.filePath(QStringLiteral("year.tif"))});
    // tiffinfo prints the image size, so the doubled width must appear in its output.
    EXPECT_TRUE(info.contains(QByteArray::number(2 * view.width()))) << info.toStdString();

    m_ui.format = EVImageSaveOptions::Pdf;
    const QString pdf = m_temp.filePath(QStringLiteral("year.pdf"));
    m_ui.queueSavePath(pdf);
    yearly.saveImage();
    const QString pdfInfo = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(pdfInfo.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << pdfInfo.toStdString();
    // Vector overlays with the image embedded once.
    const QList<QByteArray> images =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).trimmed().split('\n');
    // pdfimages -list prints two header lines and then one line per image, so three or more lines
    // mean the graph is embedded as a raster.
    EXPECT_GE(images.size(), 3) << "two header lines and the graph's image";

    // A folder that does not exist: the alert names the path.
    const QString missing = m_temp.filePath(QStringLiteral("gone/year.pdf"));
    m_ui.queueSavePath(missing);
    yearly.saveImage();
    // Exactly one alert, and it names the path that could not be written.
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts()[0].text.contains(missing));
}

TEST_F(GraphWindowsTest, NightlyActivityOfTheSelectedSessions)
{
    select({"KOT-01", "KOT-02", "AUE-01"});
    NeighbourServices neighbours;
    GraphHooks::install(neighbours, m_services);
    std::unique_ptr<EVNocturnalActivityController> nightly(
        qobject_cast<EVNocturnalActivityController *>(
            neighbours.makeWindow(NeighbourServices::NocturnalActivity, *m_document)));
    ASSERT_TRUE(nightly);
    // The spy is attached before show, so the first seriesShown cannot be missed.
    QSignalSpy shown(nightly.get(), &EVNocturnalActivityController::seriesShown);
    nightly->resize(1200, 600);
    nightly->show();
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    NightlySeriesModel *model = nightly->seriesModel();
    ASSERT_GT(model->rowCount(), 2);
    // The first row of the series table is the total over all species.
    EXPECT_EQ(model->table().series[0].name, QStringLiteral("All"));
    // Several sessions from 20:30 to 06:00: the defaults bound the range from inside.
    EXPECT_EQ(nightly->range().startHour(), 18);
    EXPECT_EQ(nightly->range().numberOfHours(), 12);

    // Two series shown side by side: each bar in its colour.
    nightly->toggleVisibleStatus(1, NightlySeriesModel::VisibleColumn);
    nightly->toggleVisibleStatus(2, NightlySeriesModel::VisibleColumn);
    // Value type 0, which is also the value the preference is checked to hold further down.
    nightly->setSelectedValues(0);
    EXPECT_EQ(model->visibleSpecies(), 2);
    EVNocturnalGraph *graph = nightly->graph();
    // Lets the graph take its new picture before the geometry is rebuilt here from that same
    // picture.
    QApplication::processEvents();
    const NocturnalChartPicture &picture = graph->picture();
    const NocturnalChartGeometry g(graph->size(), picture.settings, picture.series,
                                   picture.selected);
    const QImage shot = graph->grab().toImage();
    int probed = 0;
    for (const NocturnalChartGeometry::Bar &bar : g.seriesBars()) {
        // Small bars are skipped, where the centre pixel could fall on an edge.
        if (bar.rect.height() < 6 || bar.rect.width() < 3)
            continue;
        // Geometry y grows upward from the plot's bottom while widget y grows downward, so y is
        // flipped against height minus Bottom and x is shifted by Left.
        const QPointF centre(NocturnalChartGeometry::Left + bar.rect.center().x(),
                             graph->height() - NocturnalChartGeometry::Bottom
                                 - bar.rect.center().y());
        EXPECT_EQ(shot.pixelColor(centre.toPoint()), bar.color);
        ++probed;
    }
    // At least one bar must have been probed, or the loop proves nothing.
    EXPECT_GT(probed, 0);
    saveScreenshot(nightly.get(), QStringLiteral("nightly-side-by-side.png"));
    nightly->setStapledBars(true);
    saveScreenshot(nightly.get(), QStringLiteral("nightly-stacked.png"));
    // The user's maximum and label; the choices of the window are kept for the next one.
    nightly->setUserYMax(true, QStringLiteral("25"));
    nightly->setChartLabel(QStringLiteral("Three nights"));
    QApplication::processEvents();
    // grab forces a paint before maxYValue is read.
    nightly->graph()->grab();
    EXPECT_DOUBLE_EQ(nightly->graph()->maxYValue(), 25);
    EXPECT_EQ(nightly->graph()->picture().chartLabel, QStringLiteral("Three nights"));
    EXPECT_EQ(m_preferences->value(QStringLiteral("SelectedValueType")).toInt(), 0);
    nightly->setUserYMax(false, QStringLiteral("25"));

    // Share of the night: a rebuild, twelve bars.
    shown.clear();
    nightly->setPercentageBased(true);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(NocturnalChartGeometry(graph->size(), graph->picture().settings, {}, {})
                  .binCount(),
              12);
    saveScreenshot(nightly.get(), QStringLiteral("nightly-percentage.png"));
    nightly->setPercentageBased(false);

    // Cancel keeps the table; closing in the middle of a rebuild stops it.
    const int rows = model->rowCount();
    nightly->setSelectedData(1);
    // Choosing other data starts a rebuild on the reader.
    ASSERT_TRUE(nightly->isRebuilding());
    // The progress sheet's button cancels the rebuild.
    nightly->progressSheet()->findChild<QPushButton *>()->click();
    EXPECT_FALSE(nightly->isRebuilding());
    // The reader may still be running after the cancel; waiting for it keeps the row count check
    // from racing it.
    nightly->reader()->waitForDone();
    EXPECT_EQ(model->rowCount(), rows);
    nightly->setSelectedData(2);
    // Closing during the second rebuild stops it too.
    nightly->close();
    EXPECT_FALSE(nightly->isRebuilding());
    nightly->reader()->waitForDone();
}

TEST_F(GraphWindowsTest, NightlyWarningWithoutSpecies)
{
    select({"MUE-02"});
    EVNocturnalActivityController nightly(m_document.get(), m_services);
    nightly.resize(1000, 560);
    nightly.show();
    QApplication::processEvents();
    nightly.reader()->waitForDone();
    // Events before and after the wait deliver the reader's result to the window.
    QApplication::processEvents();
    EXPECT_EQ(nightly.seriesModel()->rowCount(), 0);
    // The sessions stay selected although the table is empty.
    EXPECT_TRUE(nightly.graph()->picture().sessionsSelected);
    saveScreenshot(&nightly, QStringLiteral("nightly-warning.png"));
}

TEST_F(GraphWindowsTest, NightlyRangeQuestionAnswersAreKept)
{
    // KOT-01 and KOT-02 run from 20:30 to 06:00: the range 20 to 7 instead of 18 to 6.
    select({"KOT-01"});
    const auto open = [this] {
        auto nightly = std::make_unique<EVNocturnalActivityController>(m_document.get(),
                                                                       m_services);
        nightly->show();
        QApplication::processEvents();
        nightly->reader()->waitForDone();
        QApplication::processEvents();
        return nightly;
    };
    const QString suppressKey = QStringLiteral("NightGraphSupressFix");
    const QString fixKey = QStringLiteral("FixTimeRange");
    // The answer is queued before the window asks; answer 1 refuses the fix.
    m_ui.queueAlertAnswer(1);  // "No"
    auto nightly = open();
    ASSERT_EQ(m_ui.alertTitles().count(QStringLiteral("Hour range too short")), 1);
    EXPECT_EQ(nightly->range().startHour(), 18);
    EXPECT_EQ(nightly->range().endHour(), 6);
    // A refusal still stores FixTimeRange, as false, and leaves suppression off.
    EXPECT_TRUE(m_preferences->contains(fixKey));
    EXPECT_FALSE(m_preferences->boolValue(fixKey));
    EXPECT_FALSE(m_preferences->boolValue(suppressKey));

    // "Fix it" with the box ticked: the new range, and from now on without asking.
    m_ui.clear();
    m_ui.queueAlertAnswer(0);
    // Ticks the box against asking again in the next alert.
    m_ui.setTicksSuppression(true);
    select({"KOT-02"});
    // The selection change reaches the open window through events.
    QApplication::processEvents();
    EXPECT_EQ(m_ui.alertTitles().count(QStringLiteral("Hour range too short")), 1);
    EXPECT_EQ(nightly->range().startHour(), 20);
    EXPECT_EQ(nightly->range().endHour(), 7);
    EXPECT_TRUE(m_preferences->boolValue(suppressKey));
    EXPECT_TRUE(m_preferences->boolValue(fixKey));
    m_ui.clear();
    select({"KOT-01", "KOT-02", "AUE-01"});
    QApplication::processEvents();
    EXPECT_TRUE(m_ui.alertTitles().isEmpty());
    // Three sessions bring back the start of 18 without an alert.
    EXPECT_EQ(nightly->range().startHour(), 18);
    nightly->close();
    nightly->reader()->waitForDone();
    nightly.reset();

    // Suppressed after a refusal: a later window puts its range back without asking.
    m_preferences->setValue(fixKey, false);
    select({"KOT-01"});
    m_ui.clear();
    nightly = open();
    EXPECT_TRUE(m_ui.alertTitles().isEmpty());
    EXPECT_EQ(nightly->range().startHour(), 18);
    EXPECT_EQ(nightly->range().endHour(), 6);
    nightly->close();
    nightly->reader()->waitForDone();
}

TEST_F(GraphWindowsTest, NightlyWithoutSessionsClearsTableLabelAndShadings)
{
    select({"KOT-01"});
    EVNocturnalActivityController nightly(m_document.get(), m_services);
    QSignalSpy shown(&nightly, &EVNocturnalActivityController::seriesShown);
    nightly.resize(1000, 560);
    nightly.show();
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && !nightly.isRebuilding(); }));
    ASSERT_GT(nightly.seriesModel()->rowCount(), 0);
    const QString oneNight = nightly.chartLabel();
    EXPECT_TRUE(oneNight.startsWith(QStringLiteral("KOT-01"))) << qPrintable(oneNight);
    // A selected night sets the sample start of the shading.
    EXPECT_GT(nightly.graph()->picture().settings.sampleStart, 0);

    m_document->selection()->setSelectedSessions({});
    m_document->selection()->setRecordingSet({});
    QApplication::processEvents();
    // Clearing the selection starts no rebuild; the window clears at once.
    EXPECT_FALSE(nightly.isRebuilding());
    EXPECT_EQ(nightly.seriesModel()->rowCount(), 0);
    const NocturnalChartPicture &picture = nightly.graph()->picture();
    EXPECT_FALSE(picture.sessionsSelected);
    EXPECT_TRUE(picture.series.isEmpty());
    EXPECT_NE(picture.chartLabel, oneNight);
    EXPECT_EQ(nightly.chartLabel(), picture.chartLabel);
    EXPECT_FALSE(picture.showNight);
    EXPECT_FALSE(picture.showSampleTime);
    EXPECT_EQ(picture.settings.sunset, 0);
    EXPECT_EQ(picture.settings.sampleStart, 0);
    nightly.close();
    nightly.reader()->waitForDone();
}

// The nightly window of three nights with two series shown.
class NightlyOutputsTest : public GraphWindowsTest {
protected:
    void SetUp() override
    {
        GraphWindowsTest::SetUp();
        select({"KOT-01", "KOT-02", "AUE-01"});
        m_nightly = std::make_unique<EVNocturnalActivityController>(m_document.get(),
                                                                     m_services);
        QSignalSpy shown(m_nightly.get(), &EVNocturnalActivityController::seriesShown);
        m_nightly->resize(1200, 600);
        m_nightly->show();
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && !m_nightly->isRebuilding(); }));
        // Alerts raised while opening are dropped, so each test counts only its own.
        m_ui.clear();
    }
    void TearDown() override
    {
        m_nightly->close();
        // The reader must have finished before the window is destroyed.
        m_nightly->reader()->waitForDone();
        m_nightly.reset();
        GraphWindowsTest::TearDown();
    }
    void showTwoSeries()
    {
        m_nightly->toggleVisibleStatus(1, NightlySeriesModel::VisibleColumn);
        m_nightly->toggleVisibleStatus(2, NightlySeriesModel::VisibleColumn);
        QApplication::processEvents();
    }
    std::unique_ptr<EVNocturnalActivityController> m_nightly;
};

TEST_F(NightlyOutputsTest, LegendButtonMenuAndDrag)
{
    EVNocturnalGraph *graph = m_nightly->graph();
    EXPECT_FALSE(graph->legendButton()->isVisible()) << "no series drawn: no button";
    showTwoSeries();
    // Row 3 is excluded, so only rows 1 and 2 are drawn.
    m_nightly->toggleVisibleStatus(3, NightlySeriesModel::ExcludedColumn);
    ASSERT_TRUE(graph->legendButton()->isVisible());
    EXPECT_EQ(graph->legendButton()->geometry(),
              QRect(graph->width() - 20, 4, 16, 16));
    EXPECT_TRUE(graph->legendRect().isEmpty());
    graph->legendButton()->click();
    ASSERT_TRUE(graph->isLegendShown());
    EXPECT_EQ(graph->legendAction()->text(), QStringLiteral("Hide Legend"));
    const QRectF legend = graph->legendRect();
    // 175 wide and 68 high, two rows of 24 plus 20, placed 300 px from the left and from the
    // bottom.
    EXPECT_EQ(legend.size(), QSizeF(175, 2 * 24 + 20));
    EXPECT_EQ(legend.bottomLeft(), QPointF(300, graph->height() - 300));

    // Its rows from the bottom: the table's first shown series lowest; the swatches' colours.
    const QImage shot = graph->grab().toImage();
    const NocturnalChartPicture &picture = graph->picture();
    const QColor lowest = picture.series[1].displayColor;
    const QColor upper = picture.series[2].displayColor;
    // The swatches sit 30 px in, at 20 and 44 px above the bottom: table row 1 is the lowest.
    EXPECT_EQ(shot.pixelColor((legend.bottomLeft() + QPointF(30, -20)).toPoint()), lowest);
    EXPECT_EQ(shot.pixelColor((legend.bottomLeft() + QPointF(30, -44)).toPoint()), upper);
    EXPECT_EQ(shot.pixelColor((legend.topRight() + QPointF(-5, 5)).toPoint()), QColor(Qt::white));

    // A drag on the legend moves it by the pointer's movement; one beside it does nothing.
    const QPointF inside = legend.center();
    drag(graph, inside, inside + QPointF(-120, 40), Qt::NoModifier);
    // Moved by the pointer's whole movement, (-120, 40).
    EXPECT_EQ(graph->legendRect(), legend.translated(-120, 40));
    const QRectF moved = graph->legendRect();
    const QPointF outside = moved.topRight() + QPointF(40, 0);
    drag(graph, outside, outside + QPointF(50, 50), Qt::NoModifier);
    // A drag that starts outside the legend leaves it where it was.
    EXPECT_EQ(graph->legendRect(), moved);

    graph->legendAction()->trigger();
    EXPECT_FALSE(graph->isLegendShown());
    EXPECT_EQ(graph->legendAction()->text(), QStringLiteral("Show Legend"));
    EXPECT_TRUE(graph->legendRect().isEmpty());
    saveScreenshot(m_nightly.get(), QStringLiteral("nightly-legend-hidden.png"));
    // Shown again for the last screenshot.
    graph->toggleLegend();
    saveScreenshot(m_nightly.get(), QStringLiteral("nightly-legend.png"));
}

TEST_F(NightlyOutputsTest, ImagesWithAndWithoutTheLegendFile)
{
    showTwoSeries();
    const QString png = m_temp.filePath(QStringLiteral("night.png"));
    const QString legendPng = m_temp.filePath(QStringLiteral("night-legend.png"));
    m_ui.queueSavePath(png);
    // With the legend hidden, saving also writes a legend image named after the file with
    // "-legend" and reports it in one alert.
    m_nightly->saveImage();
    ASSERT_FALSE(QImage(png).isNull());
    const QImage legend(legendPng);
    ASSERT_FALSE(legend.isNull());
    EXPECT_EQ(legend.size(), QSize(175, 2 * 24 + 20));
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Legend image created")});
    // Copied only when a screenshot folder is set.
    if (const QString shots = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR"); !shots.isEmpty())
        QFile::copy(legendPng, QDir(shots).filePath(QStringLiteral("nightly-legend-file.png")));

    // The legend in the chart: no legend file.
    QFile::remove(legendPng);
    m_ui.clear();
    // With the legend drawn into the chart there is no separate file and no alert.
    m_nightly->graph()->toggleLegend();
    m_ui.queueSavePath(png);
    m_nightly->saveImage();
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_FALSE(QFile::exists(legendPng));
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    m_nightly->graph()->toggleLegend();

    // A vector PDF: one page, no raster image, no legend file.
    m_ui.format = EVImageSaveOptions::Pdf;
    // Vector export: pdfimages lists only its two header lines, so no raster image is embedded,
    // and no legend file is written.
    m_preferences->setValue(QStringLiteral("ExportGraphsAsVector"), true);
    const QString pdf = m_temp.filePath(QStringLiteral("vector.pdf"));
    m_ui.queueSavePath(pdf);
    m_nightly->saveImage();
    EXPECT_TRUE(QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}))
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    EXPECT_EQ(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                  .trimmed()
                  .split('\n')
                  .size(),
              2)
        << "the two header lines only";
    EXPECT_FALSE(QFile::exists(m_temp.filePath(QStringLiteral("vector-legend.pdf"))));

    // A PDF with vector drawing off: the picture as a raster, and a legend PDF beside it.
    m_preferences->setValue(QStringLiteral("ExportGraphsAsVector"), false);
    const QString raster = m_temp.filePath(QStringLiteral("raster.pdf"));
    m_ui.queueSavePath(raster);
    m_nightly->saveImage();
    EXPECT_GE(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), raster})
                  .trimmed()
                  .split('\n')
                  .size(),
              3);
    EXPECT_TRUE(QFile::exists(m_temp.filePath(QStringLiteral("raster-legend.pdf"))));

    // A folder that does not exist: the message names the file, nothing is left.
    m_ui.clear();
    m_ui.format = EVImageSaveOptions::Png;
    const QString missing = m_temp.filePath(QStringLiteral("gone/night.png"));
    m_ui.queueSavePath(missing);
    m_nightly->saveImage();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts()[0].text.contains(missing));
    // The missing folder is not created by the failed save.
    EXPECT_FALSE(QFileInfo::exists(m_temp.filePath(QStringLiteral("gone"))));
}

TEST_F(NightlyOutputsTest, TableToTheClipboardAndAFileAndPrint)
{
    showTwoSeries();
    // Separator choice 1 gives the semicolons the header check expects.
    m_preferences->setValue(QStringLiteral("CSVColumnSeparator"), 1);
    QComboBox *pop = m_nightly->findChild<QComboBox *>(QStringLiteral("exportTable"));
    ASSERT_TRUE(pop);
    QApplication::clipboard()->clear();
    // Done twice to check that the box falls back to 0, so the same choice works again.
    for (int time = 0; time < 2; ++time) {
        pop->setCurrentIndex(2);
        // Emits activated as a user's pick would; setCurrentIndex alone does not emit it.
        Q_EMIT pop->activated(2);
        EXPECT_EQ(pop->currentIndex(), 0);
        EXPECT_EQ(QApplication::clipboard()->text(), m_nightly->tableText());
    }
    const QStringList lines = m_nightly->tableText().split(QLatin1Char('\n'));
    const NocturnalChartPicture &picture = m_nightly->graph()->picture();
    QString header = QStringLiteral("Time;");
    for (const SpeciesElement &series : picture.series)
        header += series.name + QLatin1Char(';');
    EXPECT_EQ(lines.first(), header) << "All first, then the series table's order";

    const QString csv = m_temp.filePath(QStringLiteral("night.csv"));
    m_ui.queueSavePath(csv);
    // The file starts with FF FE, the little-endian UTF-16 byte order mark, and decodes back to
    // the table text.
    EXPECT_TRUE(m_nightly->saveToCSVFile(1));
    ASSERT_EQ(m_ui.saveRequests().size(), 1);
    EXPECT_EQ(m_ui.saveRequests()[0].title, QStringLiteral("Export tabular data"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(quint8(bytes[0]), 0xFF);
    EXPECT_EQ(quint8(bytes[1]), 0xFE);
    EXPECT_EQ(TextCodec::decode(bytes, TextEncoding::Utf16).value(), m_nightly->tableText());

    // Printed to a PDF file: one page.
    const QString printed = m_temp.filePath(QStringLiteral("printed.pdf"));
    // The callback runs while the preview dialog is open. It points the printer at a PDF file and
    // renders through paintRequested, then schedules reject so the dialog closes once its event
    // loop runs.
    EXPECT_TRUE(m_nightly->printDocument([&] {
        auto *preview = m_nightly->findChild<QPrintPreviewDialog *>();
        ASSERT_TRUE(preview);
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(printed);
        Q_EMIT preview->paintRequested(preview->printer());
        QTimer::singleShot(0, preview, &QDialog::reject);
    }));
    EXPECT_TRUE(QString::fromUtf8(run(QStringLiteral("pdfinfo"), {printed}))
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

TEST(ImageBlur, KeepsTheSumAndSpreadsAPoint)
{
    // A black image with two bright points; only the red channel is summed.
    QImage image(41, 41, QImage::Format_RGBA8888);
    image.fill(QColor(0, 0, 0, 255));
    image.setPixelColor(20, 20, QColor(255, 255, 255, 255));
    image.setPixelColor(10, 25, QColor(200, 200, 200, 255));
    const auto sum = [](const QImage &img) {
        qint64 s = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                s += img.pixelColor(x, y).red();
        return s;
    };
    const QImage blurred = ImageBlur::gaussian(image, 1.5);
    // Each pixel's value is rounded once: at most half a step lost or gained per pixel.
    int touched = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            touched += blurred.pixelColor(x, y) != image.pixelColor(x, y) ? 1 : 0;
    // The tolerance grows with the number of changed pixels, since each may be off by half a step.
    EXPECT_NEAR(double(sum(blurred)), double(sum(image)), 0.5 * touched);
    EXPECT_LT(blurred.pixelColor(20, 20).red(), 255);
    // The bright point spreads to its neighbours, evenly in x and y.
    EXPECT_GT(blurred.pixelColor(21, 20).red(), 0);
    EXPECT_EQ(blurred.pixelColor(21, 20).red(), blurred.pixelColor(20, 21).red());
    // A sigma of 0 returns the image unchanged.
    EXPECT_EQ(ImageBlur::gaussian(image, 0), image);
}

} // namespace
} // namespace tessivar::test
