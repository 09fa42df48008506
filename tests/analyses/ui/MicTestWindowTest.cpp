// The microphone test window on a small document, offscreen: measuring the sessions' test
// recordings, the chart, the bands at a click, the skipped files and the empty case.

#include "AnalysesWindowFixture.h"
#include "analyses/ui/EVTSLEvaluator.h"
#include "graphs/ui/ChartMouse.h"
#include "graphs/ui/GraphReadRun.h"
#include "support/Screenshot.h"
#include "support/SignalGenerator.h"
#include "support/WaitUntil.h"
#include "ui/ChartView.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Builds a signal of durationMs holding one generated call that runs from its start to its end at
// the given amplitude; the 200 ms default is long enough to be measured, the 80 ms recording below
// is not.
std::vector<float> tone(double amplitude, double durationMs = 200)
{
    SignalPlan plan;
    plan.durationMs = durationMs;
    plan.calls = {GeneratedCall{0, durationMs, 40, 40, amplitude}};
    return generateSignal(plan);
}

class MicTestWindowTest : public AnalysesWindowFixture {
protected:
    // Destroys the window before the fixture's own teardown, so it is gone before anything the
    // fixture set up is released.
    void TearDown() override
    {
        window.reset();
        AnalysesWindowFixture::TearDown();
    }
    // Saves the document, opens a fresh window at a fixed size, passes the sessions' ids and
    // blocks until the window's reader is done, so the entries, chart and alerts are in place when
    // the reference is returned; it stays valid until the next call or teardown replaces the
    // window.
    EVTSLEvaluator &evaluate(const QList<Session *> &sessions)
    {
        EXPECT_TRUE(document->save().ok());
        window = makeWindow<EVTSLEvaluator>(EVTSLEvaluator::Layout);
        window->resize(900, 520);
        window->show();
        QList<ObjectId> ids;
        for (Session *s : sessions)
            ids.append(s->objectId());
        window->evaluateTSLForSessions(ids);
        window->readRun()->reader()->waitForDone();
        return *window;
    }
    // The first session's date; each further night is one day later, which puts them 86400 s apart
    // on the chart's x axis.
    const QDateTime first{QDate(2026, 6, 1), QTime(12, 0)};
    std::unique_ptr<EVTSLEvaluator> window;
};

TEST_F(MicTestWindowTest, LevelsOverTheNightsWithBandsAtAClick)
{
    QList<Session *> sessions;
    const double levels[] = {0.42, 0.4, 0.38, 0.45, 0.41, 0.2, 0.39};
    for (int i = 0; i < 7; ++i) {
        Session *s = addSession(QStringLiteral("night%1").arg(i), first.addDays(i));
        const QString path =
            QDir(s->filelocation()).filePath(QStringLiteral("MicTest-%1.raw").arg(i));
        ASSERT_TRUE(writeRaw(path, toRawSamples(tone(levels[i]))).ok());
        sessions.prepend(s);  // the window sorts them by date
    }
    // A test recording too short for the window is named once at the end.
    const QString shortTest =
        QDir(sessions[0]->filelocation()).filePath(QStringLiteral("MicTest-x.raw"));
    ASSERT_TRUE(writeRaw(shortTest, toRawSamples(tone(0.4, 80))).ok());
    EVTSLEvaluator &tsl = evaluate(sessions);
    EXPECT_TRUE(tsl.windowTitle().endsWith(QStringLiteral(" - TSL Evaluation")));
    // Seven entries, not eight, because the short recording is skipped; sorted by date, entry 1 is
    // night1, whose tone has level 0.4.
    ASSERT_EQ(tsl.entries().size(), 7);
    EXPECT_NEAR(tsl.entries()[1].rms, 0.4, 0.002);
    EXPECT_EQ(tsl.windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(ui.alertTitles(),
              QStringList{QStringLiteral("Some microphone test recordings were not measured")});
    EXPECT_TRUE(ui.alertTexts()[0].contains(QStringLiteral("MicTest-x.raw")));

    ChartPicture picture = tsl.chartView()->picture();
    ASSERT_EQ(picture.lines.size(), 1);
    EXPECT_EQ(picture.lines[0].points.size(), 7);
    EXPECT_EQ(picture.lines[0].points[6].x(), 6 * 86400);
    // The axis starts 21600 s before the first night, and its length of 6 × 86400 + 43200 s ends
    // 21600 s after the last night, at 540000 s.
    EXPECT_EQ(picture.x.location, -21600);
    EXPECT_EQ(picture.x.length, 6 * 86400 + 43200);
    EXPECT_EQ(picture.xText(86400), QStringLiteral("02.06."));
    EXPECT_EQ(picture.yText(0.1), QStringLiteral("10%"));
    EXPECT_TRUE(picture.yBands.isEmpty());

    // A click at the level 0.4 marks 0.2 to 0.6 and 0.284 to 0.516.
    const QPointF click =
        ChartPainter::toView({2 * 86400, 0.4}, tsl.chartView()->size(), picture);
    chartMouse(tsl.chartView(), QEvent::MouseButtonPress, click, Qt::NoModifier);
    picture = tsl.chartView()->picture();
    ASSERT_EQ(picture.yBands.size(), 2);
    EXPECT_NEAR(picture.yBands[0].range.location, 0.2, 0.002);
    EXPECT_NEAR(picture.yBands[0].range.end(), 0.6, 0.005);
    EXPECT_NEAR(picture.yBands[1].range.location, 0.284, 0.002);
    EXPECT_NEAR(picture.yBands[1].range.end(), 0.516, 0.005);
    EXPECT_NEAR(picture.yBands[0].color.alphaF(), 0.5, 0.002);
    saveScreenshot(&tsl, QStringLiteral("microphone-test-evaluation.png"));
    // A second click replaces the bands.
    tsl.markLevel(0.8);
    EXPECT_EQ(tsl.chartView()->picture().yBands.size(), 2);
    EXPECT_NEAR(tsl.chartView()->picture().yBands[0].range.location, 0.4, 1e-9);
}

TEST_F(MicTestWindowTest, NoTestRecordingsAlertAndClose)
{
    // Its only recording is not named like the MicTest- files above, so the window finds no test
    // recording to measure.
    Session *s = addSession(QStringLiteral("empty"), first);
    ASSERT_TRUE(writeRaw(QDir(s->filelocation()).filePath(QStringLiteral("rec.raw")),
                         toRawSamples(tone(0.4))).ok());
    EVTSLEvaluator &tsl = evaluate({s});
    // With nothing measured the window does not stay visible and its controller closes; the alert
    // offers only OK.
    EXPECT_FALSE(tsl.isVisible());
    ASSERT_TRUE(waitUntil([&] { return tsl.controllerIsClosing(); }));
    ASSERT_EQ(ui.alertTitles(), QStringList{QStringLiteral("No microphone test recordings")});
    EXPECT_TRUE(ui.alertTexts()[0].contains(QStringLiteral("These recordings")));
    EXPECT_EQ(ui.alerts()[0].buttons, QStringList{QStringLiteral("OK")});
}

} // namespace
} // namespace tessivar::test
