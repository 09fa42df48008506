// The call-parameter plot on a small document, offscreen: reading and bounds, colours,
// the gestures of the chart as simulated events, picking a call, and both exports.

#include "AnalysesWindowFixture.h"
#include "analyses/ui/CallParameterPlotController.h"
#include "graphs/ui/ChartMouse.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/ColorArchive.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "sound/EVCSVExporter.h"
#include "support/Screenshot.h"
#include "ui/ChartView.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// A call of `dur` ms ending at `efreq` kHz, starting 10 kHz higher.
QVariantMap call(int number, float dur, float efreq)
{
    QVariantMap c{{QStringLiteral("Call"), number},
                  {QStringLiteral("Size"), dur},
                  {QStringLiteral("SFreq"), efreq + 10},
                  {QStringLiteral("EFreq"), efreq},
                  {QStringLiteral("Start"), 10.0f * float(number)}};
    for (int i = 1; i <= int(dur * 10); ++i)
        c.insert(QStringLiteral("Freq%1").arg(i), efreq + 10 - 10.0f * float(i) / (dur * 10));
    return c;
}

class CallParameterPlotTest : public AnalysesWindowFixture {
protected:
    void SetUp() override
    {
        AnalysesWindowFixture::SetUp();
        Session *session = addSession(QStringLiteral("night"));
        red = addRecording(session, QStringLiteral("red.raw"));
        red->setSpeciesCache(QStringLiteral("Nnoc 90%"));
        red->setGenusCache(QStringLiteral("Nyctalus"));
        Taxon *taxon = Taxon::insert(context());
        taxon->setSpeciesColor(QByteArrayLiteral("#ff0000"));
        Species *species = Species::insert(context());
        species->setMyTaxon(taxon);
        species->setMyRecording(red);
        plain = addRecording(session, QStringLiteral("plain.wav"));
        ASSERT_TRUE(document->save().ok());
        writeTable(session, QStringLiteral("red.csv"), {call(1, 2, 20), call(2, 8, 50)});
        writeTable(session, QStringLiteral("plain.csv"), {call(1, 5, 30)});
    }
    void TearDown() override
    {
        window.reset();
        AnalysesWindowFixture::TearDown();
    }
    static void writeTable(Session *session, const QString &name, const QVariantList &calls)
    {
        const QString path = QDir(session->filelocation()).filePath(name);
        ASSERT_TRUE(EVCSVExporter::dataExporter()
                        .exportCallMeasurements(calls, path, QLocale(QLocale::German))
                        .ok());
    }
    CallParameterPlotController &open(const QList<Recording *> &recordings)
    {
        window = makeWindow<CallParameterPlotController>(CallParameterPlotController::Layout);
        QList<ObjectId> ids;
        for (Recording *r : recordings)
            ids.append(r->objectId());
        window->setSourceRecordings(ids);
        window->resize(1000, 620);
        window->show();
        update();
        return *window;
    }
    void update()
    {
        window->updateGraph();
        settle();
    }
    void settle() { window->readRun()->reader()->waitForDone(); }
    ChartView *view() { return window->chartView(); }
    QRectF area() { return ChartPainter::plotArea(view()->size(), view()->picture()); }
    QPointF at(double x, double y)
    {
        return ChartPainter::toView({x, y}, view()->size(), view()->picture());
    }
    QList<double> shown()
    {
        return {window->shownX().location, window->shownX().length,
                window->shownY().location, window->shownY().length};
    }

    Recording *red = nullptr;
    Recording *plain = nullptr;
    std::unique_ptr<CallParameterPlotController> window;
};

TEST_F(CallParameterPlotTest, ReadsBoundsTitlesAndColours)
{
    CallParameterPlotController &plot = open({red, plain});
    EXPECT_EQ(plot.xAxisValuePopup()->count(), 109);
    EXPECT_EQ(plot.xAxisValuePopup()->currentText(), QStringLiteral("Dur"));
    EXPECT_EQ(plot.yAxisValuePopup()->currentText(), QStringLiteral("Efreq"));
    EXPECT_EQ(plot.symbolSize(), 4.0);
    ASSERT_EQ(plot.data().points().size(), 3);
    // Dur 2 to 8: 0 to 13; Efreq 20 to 50: 15 to 55.
    EXPECT_EQ(shown(), (QList<double>{0, 13, 15, 40}));
    ChartPicture picture = view()->picture();
    EXPECT_EQ(picture.xTitle, QStringLiteral("Dur"));
    EXPECT_EQ(picture.yTitle, QStringLiteral("Efreq"));
    EXPECT_EQ(picture.yText(20), QStringLiteral("20"));
    EXPECT_EQ(picture.xMajor, 2);  // about eight steps over 0 to 13
    EXPECT_EQ(picture.xText(4), QStringLiteral("4"));
    // A small range gets the fraction digits its steps need.
    const ChartPicture small =
        CallParameterPlotController::picture(plot.data(), {0, 0.8}, {0, 0.8}, 0, 4.0, -1);
    EXPECT_EQ(small.yText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(small.xText(0.3), QStringLiteral("0.3"));
    ASSERT_TRUE(picture.points);
    EXPECT_EQ(picture.points->size, 4.0);
    // Plain: every dot black at half opacity; species: the red recording's dots red.
    EXPECT_EQ(picture.points->colors[0], qRgba(0, 0, 0, 128));
    plot.colorPopup()->setCurrentIndex(1);
    plot.switchColor();
    picture = view()->picture();
    EXPECT_EQ(picture.points->colors[0], qRgba(255, 0, 0, 128));
    EXPECT_EQ(picture.points->colors[1], qRgba(255, 0, 0, 128));
    EXPECT_EQ(picture.points->colors[2], qRgba(0, 0, 0, 128));
    saveScreenshot(&plot, QStringLiteral("call-parameter-plot.png"));

    // The symbol size redraws what was read: the tables are not read again.
    QFile::remove(QDir(red->mySession()->filelocation()).filePath(QStringLiteral("red.csv")));
    plot.sizeControl()->setValue(7.5);
    EXPECT_EQ(view()->picture().points->size, 7.5);
    EXPECT_EQ(view()->picture().points->positions.size(), 3);
    EXPECT_FALSE(plot.readRun()->isRunning());
    // A new Y reads again: the removed table is gone, and "Art" gives no point and the alert.
    plot.yAxisValuePopup()->setCurrentIndex(1);
    update();
    EXPECT_TRUE(plot.data().isEmpty());
    ASSERT_EQ(ui.alertTitles(), QStringList{QStringLiteral("No calls available")});
    EXPECT_EQ(shown(), (QList<double>{-5, 10, -5, 10}));
}

TEST_F(CallParameterPlotTest, EmptySelectionAlerts)
{
    open({});
    EXPECT_TRUE(window->data().isEmpty());
    EXPECT_EQ(ui.alertTitles(), QStringList{QStringLiteral("No calls available")});
}

// Closing the window stops a read under way; its answer never arrives.
TEST_F(CallParameterPlotTest, ClosingCancelsTheRead)
{
    CallParameterPlotController &plot = open({red, plain});
    plot.setSourceRecordings({});
    plot.updateGraph();
    EXPECT_TRUE(plot.readRun()->isRunning());
    plot.close();
    EXPECT_TRUE(plot.controllerIsClosing());
    EXPECT_FALSE(plot.readRun()->isRunning());
    settle();
    EXPECT_EQ(plot.data().points().size(), 3);
    EXPECT_TRUE(ui.alerts().isEmpty());
}

TEST_F(CallParameterPlotTest, ZoomBoxGestures)
{
    open({red, plain});
    const QList<double> whole = shown();
    const QRectF plotArea = area();
    const auto ctrl = Qt::ControlModifier;

    // From outside the plot area: no box, no zoom.
    chartMouse(view(), QEvent::MouseButtonPress, plotArea.topLeft() - QPointF(20, 20), ctrl);
    chartMouse(view(), QEvent::MouseMove, plotArea.center(), ctrl);
    EXPECT_FALSE(view()->isZooming());
    chartMouse(view(), QEvent::MouseButtonRelease, plotArea.center(), ctrl);
    EXPECT_EQ(shown(), whole);

    // A click without movement keeps the view.
    chartDrag(view(), plotArea.center(), plotArea.center(), ctrl);
    EXPECT_EQ(shown(), whole);
    // A box thinner than 3 px on one axis zooms nothing either.
    chartDrag(view(), plotArea.center(), plotArea.center() + QPointF(100, 2), ctrl);
    EXPECT_EQ(shown(), whole);

    // From inside to beyond the lower right corner: the box stops at the plot area.
    const QPointF from = at(4, 40);
    const QPointF beyond = plotArea.bottomRight() + QPointF(30, 30);
    chartMouse(view(), QEvent::MouseButtonPress, from, ctrl);
    chartMouse(view(), QEvent::MouseMove, beyond, ctrl);
    EXPECT_TRUE(plotArea.adjusted(-0.5, -0.5, 0.5, 0.5).contains(view()->rubberBand()));
    chartMouse(view(), QEvent::MouseButtonRelease, beyond, ctrl);
    EXPECT_FALSE(view()->isZooming());
    EXPECT_NEAR(window->shownX().location, 4, 0.05);
    EXPECT_NEAR(window->shownX().location + window->shownX().length, 13, 0.05);
    EXPECT_NEAR(window->shownY().location, 15, 0.05);
    EXPECT_NEAR(window->shownY().location + window->shownY().length, 40, 0.05);

    // A Ctrl double click inside shows all, rounded outward to multiples of 5; outside, nothing.
    chartMouse(view(), QEvent::MouseButtonDblClick, plotArea.topLeft() - QPointF(20, 5), ctrl);
    EXPECT_NEAR(window->shownX().location, 4, 0.05);
    chartMouse(view(), QEvent::MouseButtonDblClick, plotArea.center(), ctrl);
    EXPECT_EQ(shown(), (QList<double>{0, 15, 15, 40}));
}

TEST_F(CallParameterPlotTest, PanScaleAndPlainDrag)
{
    open({red, plain});
    const QList<double> whole = shown();
    const QRectF plotArea = area();
    // A plain drag neither pans nor zooms.
    chartDrag(view(), plotArea.center(), plotArea.center() + QPointF(80, 40), Qt::NoModifier);
    EXPECT_EQ(shown(), whole);
    // Shift-drag right and down shows what lies left and above.
    const double perPixelX = whole[1] / plotArea.width();
    const double perPixelY = whole[3] / plotArea.height();
    chartDrag(view(), plotArea.center(), plotArea.center() + QPointF(80, 40), Qt::ShiftModifier);
    EXPECT_NEAR(window->shownX().location, whole[0] - 80 * perPixelX, 1e-6);
    EXPECT_NEAR(window->shownY().location, whole[2] + 40 * perPixelY, 1e-6);
    EXPECT_NEAR(window->shownX().length, whole[1], 1e-9);
    // The wheel scales both ranges about the pointer, which stays on the same value.
    const QPointF pointer = plotArea.center();
    const QPointF before = ChartPainter::toPlot(pointer, view()->size(), view()->picture());
    QWheelEvent wheel(pointer, view()->mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    const QPointF after = ChartPainter::toPlot(pointer, view()->size(), view()->picture());
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
    EXPECT_LT(window->shownX().length, whole[1]);
    // Bringing the window to the front through the document shows the whole data again.
    document->selection()->setSelectedRecordings({red->objectId(), plain->objectId()});
    window->broughtToFront();
    settle();
    EXPECT_EQ(shown(), whole);
}

TEST_F(CallParameterPlotTest, PickingACallSelectsItsRecording)
{
    CallParameterPlotController &plot = open({red, plain});
    // The red recording's second call (8, 50) is labelled and its recording selected.
    chartMouse(view(), QEvent::MouseButtonPress, at(8, 50) + QPointF(6, -4), Qt::NoModifier);
    EXPECT_EQ(plot.selectedPoint(), 1);
    ASSERT_EQ(view()->picture().notes.size(), 1);
    EXPECT_EQ(view()->picture().notes[0].text, QStringLiteral("red.raw"));
    EXPECT_EQ(view()->picture().notes[0].at, QPointF(8, 50));
    EXPECT_TRUE(plot.infoDrawer()->isVisible());
    EXPECT_EQ(plot.drawerFilename()->text(), QStringLiteral("red.raw"));
    EXPECT_EQ(plot.drawerSpeciesCache()->text(), QStringLiteral("Nnoc 90%"));
    EXPECT_EQ(plot.drawerGenusCache()->text(), QStringLiteral("Nyctalus"));
    EXPECT_EQ(side.selected, QList<ObjectId>{red->objectId()});
    saveScreenshot(&plot, QStringLiteral("call-parameter-plot-picked.png"));

    // A recording without species leaves the cache fields empty.
    chartMouse(view(), QEvent::MouseButtonPress, at(5, 30), Qt::NoModifier);
    EXPECT_EQ(plot.drawerFilename()->text(), QStringLiteral("plain.wav"));
    EXPECT_TRUE(plot.drawerSpeciesCache()->text().isEmpty());
    EXPECT_EQ(side.selected, QList<ObjectId>{plain->objectId()});

    // A plain click on empty chart area removes the label and empties the fields.
    chartMouse(view(), QEvent::MouseButtonPress, at(11, 20), Qt::NoModifier);
    EXPECT_EQ(plot.selectedPoint(), -1);
    EXPECT_TRUE(view()->picture().notes.isEmpty());
    EXPECT_TRUE(plot.drawerFilename()->text().isEmpty());

    // A call of a deleted recording is labelled, but the selection stays as it was.
    ASSERT_TRUE(context().deleteObject(red).ok());
    ASSERT_TRUE(document->save().ok());
    chartMouse(view(), QEvent::MouseButtonPress, at(2, 20), Qt::NoModifier);
    EXPECT_EQ(plot.selectedPoint(), 0);
    EXPECT_EQ(plot.drawerFilename()->text(), QStringLiteral("red.raw"));
    EXPECT_EQ(side.selected, QList<ObjectId>{plain->objectId()});
    // An update removes the label.
    plot.setSourceRecordings({plain->objectId()});
    update();
    EXPECT_TRUE(view()->picture().notes.isEmpty());
}

TEST_F(CallParameterPlotTest, ExportsToFileAndClipboard)
{
    CallParameterPlotController &plot = open({red, plain});
    settingsStore->setValue(QStringLiteral("CSVDecimalSeparator"), true);
    settingsStore->setValue(QStringLiteral("CSVColumnSeparator"), 1);  // ";"
    ui.queueAlertAnswer(1);  // "Clipboard"
    plot.saveCSV();
    EXPECT_EQ(ui.alertTitles().value(0), QStringLiteral("Save CSV data"));
    EXPECT_EQ(ui.alerts().value(0).buttons,
              (QStringList{QStringLiteral("CSV file"), QStringLiteral("Clipboard"),
                           QStringLiteral("Cancel")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("file;Dur;Efreq\nred.raw;2;20\nred.raw;8;50\nplain.wav;5;30"));

    const QString path = m_dir.filePath(QStringLiteral("points.csv"));
    ui.queueAlertAnswer(0);  // "CSV file"
    ui.queueSavePath(path);
    plot.saveCSV();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("file"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("plain.wav"))) << text.toStdString();
}

} // namespace
} // namespace tessivar::test
