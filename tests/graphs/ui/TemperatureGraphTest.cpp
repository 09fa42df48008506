// The temperature graph on the fixture survey, offscreen: one session and several, the
// histogram, the no-data alert, zoom and pan by simulated gestures, CSV and image export.

#include "ChartMouse.h"
#include "export/EVImageSaveOptions.h"
#include "export/ui/EVImageSaveOptionsView.h"
#include "graphs/ui/EVTemperatureGraph.h"
#include "graphs/ui/GraphHooks.h"
#include "graphs/ui/GraphReadRun.h"
#include "base/SafeFile.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/FixtureSurveyTest.h"
#include "support/Screenshot.h"
#include "ui/ChartView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// A scripted user interface that adjusts the accessory widgets of each save panel before the base
// class answers. It applies `format` to an image-options accessory and applies `csvLayout` to a
// CSV-options combo. It also records whether that combo's histogram item was offered.
class ImageSavingUserInterface : public ScriptedUserInterface {
public:
    // Used as an index into the image format combo, so tests store an `EVImageSaveOptions` value
    // here before calling `saveImage`.
    int format = EVImageSaveOptions::Png;
    // Overwritten only by panels that carry the "exportDataOptions" combo, so it keeps the last
    // CSV panel's state.
    bool histogramItemEnabled = true;
    QString savePanel(const PanelRequest &request) override
    {
        // `qobject_cast` yields null for any other accessory, so CSV panels skip this step.
        if (auto *options = qobject_cast<EVImageSaveOptionsView *>(request.accessory))
            options->imageFileType()->setCurrentIndex(format);
        if (auto *accessory = qobject_cast<QWidget *>(request.accessory)) {
            if (auto *box = accessory->findChild<QComboBox *>(QStringLiteral("exportDataOptions"))) {
                auto *model = qobject_cast<QStandardItemModel *>(box->model());
                // Item 2 is the histogram layout; the CSV test chooses `csvLayout` 2 and expects
                // 101 histogram rows. The enabled state is read before the choice below is made.
                histogramItemEnabled = model->item(2)->isEnabled();
                box->setCurrentIndex(csvLayout);
            }
        }
        // The base class supplies the returned path; each test queues that path with
        // `queueSavePath` before saving.
        return ScriptedUserInterface::savePanel(request);
    }
    // Layout 0 is the plain reading rows, checked as "timestamp;temp C" in the CSV test.
    int csvLayout = 0;
};

// Runs an external tool and returns its standard output even when it fails. The 30-second timeout
// and a non-zero exit code are recorded as non-fatal expectations, with stderr attached, so the
// caller still gets whatever output there was.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

class TemperatureGraphTest : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        // Fixes the local zone so that wall-clock axis labels such as "22:00" come out the same on
        // every machine. It is set before the survey opens.
        qputenv("TZ", "Europe/Berlin");
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, m_ui));
        // Readings over the night for three of the four sessions; AUE-02 has none.
        giveReadings("KOT-01", {14.2, 12.5, 11.0, 9.8, 8.1, 7.5});
        giveReadings("KOT-02", {16.0, 13.1, -1.5});
        giveReadings("AUE-01", {20.5, 18.0, 15.5, 14.0});
    }
    void TearDown() override
    {
        // The graph window was made from `*m_document`, so it is destroyed first.
        m_graph.reset();
        m_document.reset();
    }

    // Looks up the session's id in the fixture contents, then fetches that object from the
    // document's context. The result is null if the object there is not a `Session`.
    Session *sessionRecord(const char *code)
    {
        const ObjectId id = m_contents.sessionWithFilecode(QString::fromLatin1(code))->id;
        return dynamic_cast<Session *>(m_document->managedObjectContext()->objectWithId(id));
    }
    // Writes half-hourly readings starting at 21:00 and creates the `SessionDetails` if needed.
    // For example, KOT-01's six values run from 21:00 to 23:30, a span of 5 × 1800 s.
    void giveReadings(const char *code, const QList<double> &temps)
    {
        Session *session = sessionRecord(code);
        ASSERT_TRUE(session);
        SessionDetails *details = session->myDetails();
        if (!details) {
            details = dynamic_cast<SessionDetails *>(
                m_document->managedObjectContext()->insertObject(QStringLiteral("SessionDetails")));
            session->setMyDetails(details);
        }
        QVariantList readings;
        QDateTime t = session->sampledate().addSecs(9 * 3600);  // 21:00
        for (double c : temps) {
            readings.append(QVariantMap{{"date", t}, {"tempCelsius", float(c)}});
            t = t.addSecs(1800);
        }
        ASSERT_TRUE(details->setTemperatureReadings(readings).ok());
        // The minimum and maximum are stored apart from the readings; KOT-02's minimum is -1.5,
        // which later sets the y floor.
        details->setTempMin(float(*std::min_element(temps.begin(), temps.end())));
        details->setTempMax(float(*std::max_element(temps.begin(), temps.end())));
    }
    // The open window reads on its worker; `wait` waits for its answer.
    void select(const QList<const char *> &codes, bool wait = true)
    {
        // With `wait` false, the caller can observe the read while it is still in flight.
        selectFixtureSessions(codes);
        if (wait)
            settle();
    }
    void settle()
    {
        // Before `open` there is no window, so selecting only changes the document.
        if (m_graph)
            m_graph->readRun()->reader()->waitForDone();
    }
    EVTemperatureGraph &open()
    {
        // The services object is local. `makeWindow` returns the window, and `m_graph` adopts it,
        // so the fixture decides when it is destroyed.
        NeighbourServices neighbours;
        GraphHooks::install(neighbours, m_services);
        m_graph.reset(qobject_cast<EVTemperatureGraph *>(
            neighbours.makeWindow(NeighbourServices::TemperatureGraph, *m_document)));
        EXPECT_TRUE(m_graph);
        // Waits for the first read before showing, so the first picture already reflects the
        // current selection.
        settle();
        m_graph->resize(1000, 600);
        m_graph->show();
        m_graph->showPlot();
        return *m_graph;
    }
    static void mouse(QWidget *view, QEvent::Type type, QPointF at,
                      Qt::KeyboardModifiers modifiers)
    {
        chartMouse(view, type, at, modifiers);
    }
    static void drag(QWidget *view, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
    {
        chartDrag(view, from, to, modifiers);
    }

    // Holds the export targets; it is removed with the fixture.
    QTemporaryDir m_temp;
    ImageSavingUserInterface m_ui;
    GraphServices m_services;
    std::unique_ptr<EVTemperatureGraph> m_graph;
};

TEST_F(TemperatureGraphTest, OneSessionSeveralAndHistogram)
{
    select({"KOT-01"});
    EVTemperatureGraph &graph = open();
    EXPECT_TRUE(graph.windowTitle().endsWith(" - Temperature graph"));
    ChartPicture picture = graph.chartView()->picture();
    // A single session shows only the temperature line, with no activity axis on the right.
    EXPECT_FALSE(picture.rightAxis);
    ASSERT_EQ(picture.lines.size(), 1);
    EXPECT_EQ(picture.lines[0].points.size(), 6);
    // The x axis counts seconds from the first reading: six readings 1800 s apart span 9000 s.
    EXPECT_EQ(picture.x.location, 0);
    EXPECT_EQ(picture.x.length, 5 * 1800);
    // The first reading is at 21:00, so 3600 s later is labelled 22:00.
    EXPECT_EQ(picture.xText(3600), "22:00");
    EXPECT_TRUE(picture.xTitle.startsWith("KOT-01 - ")) << picture.xTitle.toStdString();
    EXPECT_FALSE(graph.noDataLabel()->isVisible());
    saveScreenshot(&graph, QStringLiteral("temperature-one-session.png"));

    // Several, one, several again: one right axis, one bar series, one maximum line.
    select({"KOT-01", "KOT-02", "AUE-01"});
    // Going back to one session must drop the right axis and the bars built for three sessions.
    select({"AUE-01"});
    EXPECT_FALSE(graph.chartView()->picture().rightAxis);
    EXPECT_TRUE(graph.chartView()->picture().series.isEmpty());
    select({"AUE-01", "KOT-01", "KOT-02"});
    picture = graph.chartView()->picture();
    ASSERT_TRUE(picture.rightAxis);
    EXPECT_EQ(picture.rightAxis->title, "bat recordings");
    EXPECT_EQ(picture.series.size(), 1);
    EXPECT_EQ(picture.series[0].bars.size(), 3);
    EXPECT_EQ(picture.lines.size(), 2);
    EXPECT_EQ(picture.lines[0].name, "maxPlot");
    EXPECT_EQ(picture.bands.size(), 1);  // KOT-02 to AUE-01: three days
    EXPECT_EQ(picture.x.location, -21600);
    EXPECT_EQ(picture.y.location, -2);   // -1.5 floors to -2
    EXPECT_TRUE(picture.xTitle.startsWith("Sampling from ")) << picture.xTitle.toStdString();
    saveScreenshot(&graph, QStringLiteral("temperature-several-sessions.png"));

    // Both the popup and the display are switched, so the picture below reflects index 1.
    graph.activityPopUp()->setCurrentIndex(1);
    graph.switchActivityDisplay(1);
    EXPECT_EQ(graph.chartView()->picture().rightAxis->title, "overall recording time");

    // The histogram, kept through an activity change and an empty selection.
    graph.switchPlotStyle();
    EXPECT_TRUE(graph.histogramShown());
    EXPECT_EQ(graph.plotStyleButton()->text(), "Line plot");
    picture = graph.chartView()->picture();
    ASSERT_EQ(picture.series.size(), 1);
    // There are 100 bins over -10…40 on the x axis, each 0.5 °C wide. This matches the CSV rows
    // from "-10.0" to "39.5".
    EXPECT_EQ(picture.series[0].bars.size(), 100);
    EXPECT_EQ(picture.x.location, -10);
    EXPECT_EQ(picture.x.length, 50);
    double total = 0;
    for (const auto &bar : picture.series[0].bars)
        total += bar.tip;
    // The tips add up to every reading across the three sessions: 6 + 3 + 4 = 13.
    EXPECT_EQ(total, 13);
    graph.switchActivityDisplay(0);
    // An empty selection keeps the histogram and, unlike AUE-02 in the no-data test, raises no
    // alert.
    select({});
    EXPECT_TRUE(graph.histogramShown());
    EXPECT_EQ(graph.chartView()->picture().series[0].bars.size(), 100);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    select({"KOT-01", "KOT-02", "AUE-01"});
    saveScreenshot(&graph, QStringLiteral("temperature-histogram.png"));
    graph.switchPlotStyle();
    // The button names the style it would switch to.
    EXPECT_EQ(graph.plotStyleButton()->text(), "Histogram");
}

TEST_F(TemperatureGraphTest, OnlyTheNewestSelectionsReadingsAreShown)
{
    select({"AUE-01"});
    EVTemperatureGraph &graph = open();
    // Two changes before any answer is taken: the first read's answer, queued or not yet
    // made, must never reach the chart.
    select({"KOT-01"}, false);
    // The reader is still busy with KOT-01 when KOT-02 is requested.
    EXPECT_TRUE(graph.readRun()->isRunning());
    select({"KOT-02"}, false);
    // Until an answer is taken, the chart still shows AUE-01.
    EXPECT_TRUE(graph.chartView()->picture().xTitle.startsWith("AUE-01 - "));
    settle();
    // Delivers any queued answers. Only the KOT-02 read, with its three points, may land.
    QApplication::processEvents();
    const ChartPicture picture = graph.chartView()->picture();
    ASSERT_EQ(picture.lines.size(), 1);
    EXPECT_EQ(picture.lines[0].points.size(), 3);
    EXPECT_TRUE(picture.xTitle.startsWith("KOT-02 - ")) << picture.xTitle.toStdString();
    EXPECT_EQ(graph.data().readings().size(), 3);
    EXPECT_FALSE(graph.readRun()->isRunning());
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(TemperatureGraphTest, ClosingDuringAReadDropsItsAnswer)
{
    select({"AUE-01"});
    EVTemperatureGraph &graph = open();
    select({"KOT-01", "KOT-02", "AUE-01"}, false);
    EXPECT_TRUE(graph.readRun()->isRunning());
    graph.setAttribute(Qt::WA_DeleteOnClose, false);  // the fixture owns it
    graph.close();
    // Closing stops the run at once, even though the worker may still finish.
    EXPECT_FALSE(graph.readRun()->isRunning());
    graph.readRun()->reader()->waitForDone();
    QApplication::processEvents();
    EXPECT_FALSE(graph.chartView()->picture().rightAxis);
    // The data are still AUE-01's four readings, and the three-session answer was dropped.
    EXPECT_EQ(graph.data().readings().size(), 4);
    EXPECT_TRUE(m_ui.alerts().isEmpty());

    // Gone with a read under way: its end waits for the worker, nothing answers later.
    select({"KOT-01"});
    open();
    select({"KOT-02"}, false);
    // The window is destroyed while KOT-02 is being read; processing events afterwards must
    // deliver nothing to it.
    m_graph.reset();
    QApplication::processEvents();
}

TEST_F(TemperatureGraphTest, NoTemperatureData)
{
    select({"AUE-02"});
    EVTemperatureGraph &graph = open();
    EXPECT_TRUE(graph.noDataLabel()->isVisible());
    ASSERT_FALSE(m_ui.alerts().isEmpty());
    EXPECT_EQ(m_ui.alerts().last().title, "No temperature data");
    // The count is kept so the next step can show that no second alert is raised.
    const qsizetype before = m_ui.alerts().size();
    select({"KOT-01"});
    EXPECT_FALSE(graph.noDataLabel()->isVisible());
    EXPECT_EQ(m_ui.alerts().size(), before);
}

TEST_F(TemperatureGraphTest, FilterBoxCountsTheListedRecordings)
{
    select({"KOT-01", "AUE-01"});
    EVTemperatureGraph &graph = open();
    // Each call settles first, so the tips reflect the latest filter or recording set.
    const auto bars = [&] {
        settle();
        QList<double> tips;
        for (const auto &bar : graph.chartView()->picture().series[0].bars)
            tips.append(bar.tip);
        return tips;
    };
    EXPECT_EQ(bars(), QList<double>({6, 12}));
    graph.filterBox()->setChecked(true);
    // Checking the filter alone changes nothing while the recordings list still holds every
    // recording.
    EXPECT_EQ(bars(), QList<double>({6, 12}));
    // The recordings list hides all of AUE-01's.
    m_document->selection()->setRecordingSet(
        m_contents.sessionWithFilecode(QStringLiteral("KOT-01"))->recordings);
    EXPECT_EQ(bars(), QList<double>({6, 0}));
    graph.filterBox()->setChecked(false);
    // Unchecking the filter ignores the narrowed recordings list, so both counts return.
    EXPECT_EQ(bars(), QList<double>({6, 12}));
}

TEST_F(TemperatureGraphTest, ZoomAndPanByGestures)
{
    select({"KOT-01", "KOT-02", "AUE-01"});
    EVTemperatureGraph &graph = open();
    ChartView *view = graph.chartView();
    const ChartPicture whole = view->picture();
    // `plotX` maps a view x to a plot x at mid height, using the unzoomed picture.
    const QRectF area = ChartPainter::plotArea(view->size(), whole);
    const auto plotX = [&](double viewX) {
        return ChartPainter::toPlot({viewX, area.center().y()}, view->size(), whole).x();
    };

    // Ctrl-drag: x only.
    const double from = area.left() + area.width() * 0.25, to = area.left() + area.width() * 0.6;
    // The drag is diagonal on purpose: the y range and the right axis must still stay whole.
    drag(view, {from, area.top() + 20}, {to, area.bottom() - 20}, Qt::ControlModifier);
    ChartPicture zoomed = view->picture();
    EXPECT_NEAR(zoomed.x.location, plotX(from), 1);
    EXPECT_NEAR(zoomed.x.end(), plotX(to), 1);
    EXPECT_EQ(zoomed.y.location, whole.y.location);
    EXPECT_EQ(zoomed.y.length, whole.y.length);
    EXPECT_EQ(zoomed.rightAxis->range.length, whole.rightAxis->range.length);

    // Bars stay on their lines: same view x for a bar's left edge and its maximum point.
    const auto aligned = [&] {
        const ChartPicture &p = view->picture();
        // Bar 1 and maximum point 1 belong to the same session.
        const auto &bar = p.series[0].bars[1];
        // The bar's left edge is its location plus the series offset minus half the width, mapped
        // through the right axis.
        const QPointF barLeft = ChartPainter::toViewRight(
            {bar.location + p.series[0].offset - p.series[0].width / 2, 0}, view->size(), p);
        const QPointF max = ChartPainter::toView(p.lines[0].points[1], view->size(), p);
        EXPECT_NEAR(barLeft.x(), max.x(), 1e-6);
    };
    aligned();
    // Dragging left by 100 px with Shift pans forward in time, keeping the zoomed length and the y
    // range.
    drag(view, {area.center().x(), area.center().y()}, {area.center().x() - 100, area.center().y()},
         Qt::ShiftModifier);
    EXPECT_GT(view->picture().x.location, zoomed.x.location);
    EXPECT_EQ(view->picture().x.length, zoomed.x.length);
    EXPECT_EQ(view->picture().y.location, whole.y.location);
    aligned();

    // A zoom ending where it began, and a Ctrl double click outside the plot: nothing.
    const ChartPicture panned = view->picture();
    // A zoom drag of zero width is ignored.
    drag(view, {from, area.center().y()}, {from, area.center().y()}, Qt::ControlModifier);
    EXPECT_EQ(view->picture().x.location, panned.x.location);
    // The point (5, 5) is outside the plot area, so the double click must not reset the zoom.
    mouse(view, QEvent::MouseButtonDblClick, {5, 5}, Qt::ControlModifier);
    EXPECT_EQ(view->picture().x.length, panned.x.length);

    // A Ctrl double click inside: the whole again. A drag past the right edge clamps there.
    mouse(view, QEvent::MouseButtonDblClick, area.center(), Qt::ControlModifier);
    EXPECT_EQ(view->picture().x.location, whole.x.location);
    EXPECT_EQ(view->picture().x.length, whole.x.length);
    // Dragging past the right edge of the plot clamps the zoom end to the end of the whole range.
    drag(view, {area.center().x(), area.center().y()}, {area.right() + 200, area.center().y()},
         Qt::ControlModifier);
    EXPECT_NEAR(view->picture().x.end(), whole.x.end(), 1);

    // The histogram does not zoom.
    graph.switchPlotStyle();
    const ChartPicture histogram = view->picture();
    // The same Ctrl-drag that zoomed the line plot leaves the histogram's fixed -10…40 range
    // alone.
    drag(view, {from, area.center().y()}, {to, area.center().y()}, Qt::ControlModifier);
    EXPECT_EQ(view->picture().x.location, histogram.x.location);
    EXPECT_EQ(view->picture().x.length, histogram.x.length);
}

TEST_F(TemperatureGraphTest, CsvExportAndItsFailures)
{
    select({"KOT-01", "KOT-02"});
    EVTemperatureGraph &graph = open();
    m_preferences->setValue(QStringLiteral("CSVColumnSeparator"), 1);
    m_preferences->setValue(QStringLiteral("CSVLineSeparator"), 1);
    m_preferences->setValue(QStringLiteral("CSVDecimalSeparator"), true);
    m_preferences->setValue(QStringLiteral("CSVEncoding"), 10);

    // The assertions below expect ';' between columns, "\r\n" between rows, a decimal comma and
    // UTF-16 text under the preferences just set.
    const QString path = m_temp.filePath(QStringLiteral("readings.csv"));
    m_ui.queueSavePath(path);
    graph.saveCSV();
    // In line-plot mode the histogram layout is offered but disabled.
    EXPECT_FALSE(m_ui.histogramItemEnabled);
    auto bytes = readFile(path);
    ASSERT_TRUE(bytes.ok());
    const auto text = TextCodec::decode(*bytes, TextEncoding::Utf16);
    ASSERT_TRUE(text.ok());
    const QStringList rows = text->split("\r\n");
    // One header row, KOT-01's six readings and KOT-02's three, with no trailing empty row.
    ASSERT_EQ(rows.size(), 1 + 6 + 3);
    EXPECT_EQ(rows[0], "timestamp;temp C");
    EXPECT_TRUE(rows[1].endsWith(";14,2")) << rows[1].toStdString();

    // The histogram layout, only offered while the histogram is shown.
    graph.switchPlotStyle();
    m_ui.csvLayout = 2;
    const QString histogram = m_temp.filePath(QStringLiteral("histogram.csv"));
    m_ui.queueSavePath(histogram);
    graph.saveCSV();
    EXPECT_TRUE(m_ui.histogramItemEnabled);
    const QStringList hist = TextCodec::decode(*readFile(histogram), TextEncoding::Utf16)
                                 ->split("\r\n");
    // One header row plus the 100 histogram bins.
    ASSERT_EQ(hist.size(), 101);
    // The first bin starts at -10.0, and no reading falls in it.
    EXPECT_EQ(hist[1], "-10.0;0");
    EXPECT_EQ(hist[100], "39.5;0");

    // An unwritable target: an alert naming it, nothing written.
    const QString missing = m_temp.filePath(QStringLiteral("gone/t.csv"));
    m_ui.queueSavePath(missing);
    graph.saveCSV();
    ASSERT_FALSE(m_ui.alerts().isEmpty());
    EXPECT_TRUE(m_ui.alerts().last().text.contains(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(TemperatureGraphTest, ImagesAsVectorPdfAndPngAtTheUserSize)
{
    select({"KOT-01", "KOT-02", "AUE-01"});
    EVTemperatureGraph &graph = open();
    m_ui.format = EVImageSaveOptions::Pdf;
    const QString pdf = m_temp.filePath(QStringLiteral("t.pdf"));
    m_ui.queueSavePath(pdf);
    graph.saveImage();
    // Requires `pdfinfo` and `pdfimages` on the path.
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QList<QByteArray> images =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).trimmed().split('\n');
    // `pdfimages -list` prints two header lines before any image rows.
    EXPECT_EQ(images.size(), 2) << "only the header lines: no bitmap inside";

    // With user sizes on, the PNG is written at 1600×1200 rather than the window's 1000×600.
    m_preferences->setValue(QStringLiteral("ExportImagesWithUserSize"), true);
    m_preferences->setValue(QStringLiteral("DefaultWidthForImages"), 1600);
    m_preferences->setValue(QStringLiteral("DefaultHeightForImages"), 1200);
    m_ui.format = EVImageSaveOptions::Png;
    const QString png = m_temp.filePath(QStringLiteral("t.png"));
    m_ui.queueSavePath(png);
    graph.saveImage();
    const QImage written(png);
    EXPECT_EQ(written.size(), QSize(1600, 1200));
}

} // namespace
} // namespace tessivar::test
