// The frequency plot window on a small document, offscreen: the time axis as sessions are
// selected, colours without a build, the controls that rebuild, gestures as simulated
// events, a superseded build, and the image written through the chart image save.

#include "AnalysesWindowFixture.h"
#include "analyses/ui/EVFreqPlotController.h"
#include "analyses/ui/EVFrequencyPlot.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "sound/EVCSVExporter.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivar::test {
namespace {

// A window side that lists recordings as the recording table would.
class ListingWindowSide : public SelectingWindowSide {
public:
    QList<ObjectId> shownRecordingIds() const override { return shown; }
    QList<ObjectId> shown;
};

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 6, 10).addDays(day), QTime(hour, minute), Qt::LocalTime);
}

// A call ending at `efreq` kHz.
QVariantMap call(int number, float efreq)
{
    QVariantMap c{{QStringLiteral("Call"), number},
                  {QStringLiteral("Size"), 5.0f},
                  {QStringLiteral("SFreq"), efreq + 10},
                  {QStringLiteral("EFreq"), efreq},
                  {QStringLiteral("Start"), 10.0f * float(number)}};
    for (int i = 1; i <= 50; ++i)
        c.insert(QStringLiteral("Freq%1").arg(i), efreq + 10 - 10.0f * float(i) / 50.0f);
    return c;
}

void mouse(QWidget *widget, QEvent::Type type, QPointF at,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void drag(QWidget *widget, QPointF from, QPointF to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(widget, QEvent::MouseButtonPress, from, modifiers);
    mouse(widget, QEvent::MouseMove, to, modifiers);
    mouse(widget, QEvent::MouseButtonRelease, to, modifiers);
}

class FrequencyPlotWindowTest : public AnalysesWindowFixture {
protected:
    void SetUp() override
    {
        AnalysesWindowFixture::SetUp();
        document->setWindowSide(&listing);
        preferences->setValue(QStringLiteral("FrequencyPlotMaxFreq"), 80);
        Taxon *ppip = Taxon::insert(context());
        ppip->setAbbrev(QStringLiteral("Ppip"));
        ppip->setGenus(QStringLiteral("Pipistrellus"));
        ppip->setSpeciesColor(QByteArrayLiteral("#ff0000"));
        Taxon *nnoc = Taxon::insert(context());  // no colours at all
        nnoc->setAbbrev(QStringLiteral("Nnoc"));
        nnoc->setGenus(QStringLiteral("Nyctalus"));

        night = addNight(QStringLiteral("night"), at(0, 20, 40), at(1, 5, 55));
        red = addRecording(night, QStringLiteral("red.raw"));
        red->setRecordingTime(at(0, 22, 10));
        red->setSpeciesCache(QStringLiteral("Ppip 90%"));
        dark = addRecording(night, QStringLiteral("dark.raw"));
        dark->setRecordingTime(at(1, 1, 30));
        dark->setSpeciesCache(QStringLiteral("Nnoc 80%"));
        second = addNight(QStringLiteral("second"), at(1, 20, 10), at(2, 5, 40));
        late = addRecording(second, QStringLiteral("late.raw"));
        late->setRecordingTime(at(1, 22, 0));
        ASSERT_TRUE(document->save().ok());
        writeTable(night, QStringLiteral("red.csv"), {call(1, 45), call(2, 30)});
        writeTable(night, QStringLiteral("dark.csv"), {call(1, 60)});
        writeTable(second, QStringLiteral("late.csv"), {call(1, 40)});
    }
    void TearDown() override
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        AnalysesWindowFixture::TearDown();
    }
    Session *addNight(const QString &folder, const QDateTime &start, const QDateTime &stop)
    {
        Session *session = addSession(folder);
        session->setStarttime(start);
        session->setStoptime(stop);
        return session;
    }
    static void writeTable(Session *session, const QString &name, const QVariantList &calls)
    {
        const QString path = QDir(session->filelocation()).filePath(name);
        ASSERT_TRUE(EVCSVExporter::dataExporter()
                        .exportCallMeasurements(calls, path, QLocale(QLocale::German))
                        .ok());
    }
    // Selects sessions as the main window would: their recordings are listed.
    void select(const QList<Session *> &sessions)
    {
        QList<ObjectId> ids;
        QList<ObjectId> recordings;
        for (Session *session : sessions) {
            ids.append(session->objectId());
            for (Recording *r : {red, dark, late})
                if (r->mySession() == session)
                    recordings.append(r->objectId());
        }
        listing.shown = recordings;
        document->selection()->setRecordingSet(recordings);
        document->selection()->setSelectedSessions(ids);
    }
    EVFreqPlotController &open(const QList<Session *> &sessions)
    {
        select(sessions);
        window = makeWindow<EVFreqPlotController>(EVFreqPlotController::Layout);
        window->frequencyPlot()->setFixedSize(800, 400);
        window->parameterSelector()->setCurrentIndex(1);  // "Efreq": the calls' end
        window->show();
        settle();
        return *window;
    }
    // Waits for the build that the selection or a control started.
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] {
            return !window->isBuilding() && window->buildCount() > 0
                   && window->frequencyPlot()->result().sources.size() > 0;
        }));
    }
    EVFrequencyPlot *plot() { return window->frequencyPlot(); }
    // The window as shown once its dot layer is drawn.
    void shot(const QString &name)
    {
        window->repaint();
        ASSERT_TRUE(waitUntil([this] { return plot()->isDotLayerCurrent(); }));
        saveScreenshot(window.get(), name);
    }
    // A dot's centre in widget coordinates.
    QPointF centre(int dot)
    {
        const QRectF f = plot()->dotFrame(plot()->result().dots[std::size_t(dot)]);
        return {f.center().x(), plot()->height() - f.center().y()};
    }
    int dotOf(Recording *recording)
    {
        const auto &r = plot()->result();
        for (std::size_t i = 0; i < r.dots.size(); ++i)
            if (r.sources[r.dots[i].recording].recording == recording->objectId())
                return int(i);
        return -1;
    }

    ListingWindowSide listing;
    Session *night = nullptr;
    Session *second = nullptr;
    Recording *red = nullptr;
    Recording *dark = nullptr;
    Recording *late = nullptr;
    std::unique_ptr<EVFreqPlotController> window;
};

TEST_F(FrequencyPlotWindowTest, OneNightAxisDotsAndColours)
{
    EVFreqPlotController &w = open({night});
    EXPECT_FALSE(w.intervalMenuItem()->isEnabled());
    EXPECT_EQ(plot()->timesArray().size(), 11);
    EXPECT_EQ(plot()->timesArray().first(), QStringLiteral("20:00"));
    EXPECT_EQ(plot()->timesArray().last(), QStringLiteral("06:00"));
    EXPECT_EQ(plot()->maxFreq(), 80);  // the preference
    EXPECT_FALSE(plot()->isHistogramShown());

    const FrequencyPlotResult &result = plot()->result();
    ASSERT_EQ(result.dots.size(), 3u);
    // 22:10 lies 2.17 hours after 20:00, at 80 px per hour; 45 kHz at 5 px per kHz.
    const int first = dotOf(red);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(result.dots[std::size_t(first)].x + 2, 2.1667 * 80, 0.05);
    EXPECT_NEAR(result.dots[std::size_t(first)].y + 2, 45 * 5, 0.01);
    ASSERT_EQ(result.histogram.size(), 80u);
    EXPECT_EQ(result.histogram[45], 1.0f);

    // Black first; the colour pop-up recolours without a build.
    const int builds = w.buildCount();
    for (const FrequencyDot &dot : result.dots)
        EXPECT_EQ(dot.color, qRgb(0, 0, 0));
    w.colorChooser()->setCurrentIndex(1);
    w.redrawView(w.colorChooser());
    EXPECT_EQ(w.buildCount(), builds);
    EXPECT_EQ(plot()->result().dots[std::size_t(dotOf(red))].color, qRgb(255, 0, 0));
    // A taxon without a colour draws black.
    EXPECT_EQ(plot()->result().dots[std::size_t(dotOf(dark))].color, qRgb(0, 0, 0));
    w.toggleHistoLayer();
    EXPECT_TRUE(plot()->isHistogramShown());
    shot(QStringLiteral("frequency-plot-one-night.png"));
    w.toggleHistoLayer();
    EXPECT_FALSE(plot()->isHistogramShown());

    // The parameter pop-up rebuilds, and so does a new top frequency.
    w.parameterSelector()->setCurrentIndex(0);
    w.redrawView(w.parameterSelector());
    EXPECT_EQ(w.buildCount(), builds + 1);
    settle();
    w.maxFreqControl()->setValue(150);
    EXPECT_EQ(plot()->maxFreq(), 150);
    EXPECT_EQ(w.buildCount(), builds + 2);
    settle();
    EXPECT_EQ(plot()->result().histogram.size(), 150u);
}

TEST_F(FrequencyPlotWindowTest, SeveralNightsShowDays)
{
    // Without the preference the plot reaches up to 120 kHz.
    preferences->remove(QStringLiteral("FrequencyPlotMaxFreq"));
    EVFreqPlotController &w = open({night});
    EXPECT_EQ(w.frequencyPlot()->maxFreq(), 120);
    EXPECT_FALSE(w.intervalMenuItem()->isEnabled());
    const int builds = w.buildCount();
    select({night, second});
    EXPECT_TRUE(w.intervalMenuItem()->isEnabled());
    // 0.1 s later: a new axis of days and a new build.
    ASSERT_TRUE(waitUntil([&] { return w.buildCount() > builds; }));
    settle();
    EXPECT_EQ(plot()->timesArray(), (QStringList{"0", "1", "2", "3"}));
    ASSERT_EQ(plot()->result().dots.size(), 4u);
    // Nights only: 22:00 of the second evening lies at 1.83 days.
    const double perDay = 800.0 / 3;
    EXPECT_NEAR(plot()->result().dots[std::size_t(dotOf(late))].x + 2, 1.8333 * perDay, 0.1);
    w.colorChooser()->setCurrentIndex(1);
    w.redrawView(w.colorChooser());
    shot(QStringLiteral("frequency-plot-several-nights.png"));
    w.intervalMenuItem()->setChecked(true);
    settle();
    EXPECT_TRUE(w.showIntervals());
    EXPECT_NEAR(plot()->result().dots[std::size_t(dotOf(late))].x + 2, 1.9167 * perDay, 0.1);

    select({});
    ASSERT_TRUE(waitUntil([&] { return plot()->timesArray().size() == 2; }));
    EXPECT_FALSE(w.intervalMenuItem()->isEnabled());
}

TEST_F(FrequencyPlotWindowTest, BandsZoomAndShowAll)
{
    EVFreqPlotController &w = open({night});
    EXPECT_FALSE(w.showAllButton()->isEnabled());
    // A band of exactly 10 px zooms nothing; 10.5 does.
    drag(plot(), {100, 200}, {110, 200});
    EXPECT_FALSE(plot()->zoomedIn());
    drag(plot(), {110.5, 200}, {100, 200});  // leftwards
    EXPECT_TRUE(plot()->zoomedIn());
    EXPECT_TRUE(w.showAllButton()->isEnabled());
    w.showAllButton()->click();
    EXPECT_FALSE(plot()->zoomedIn());
    EXPECT_FALSE(w.showAllButton()->isEnabled());

    drag(plot(), {100, 200}, {300, 250});
    EXPECT_DOUBLE_EQ(plot()->zoom().anchorX, 0.25);
    EXPECT_DOUBLE_EQ(plot()->zoom().scale, 4);
    EXPECT_DOUBLE_EQ(plot()->dotWidth(), 1.0);
    // On screen the dots stay 4 px wide; the red dot at 173 px moves to (173 - 200) * 4 + 400.
    const QRectF frame = plot()->dotFrame(plot()->result().dots[std::size_t(dotOf(red))]);
    EXPECT_NEAR(frame.width(), 4.0, 1e-9);
    EXPECT_NEAR(frame.left(), (2.1667 * 80 - 2 - 200) * 4 + 400, 0.3);
    w.colorChooser()->setCurrentIndex(1);
    w.redrawView(w.colorChooser());
    shot(QStringLiteral("frequency-plot-zoomed.png"));
    // While zoomed no band can be drawn.
    drag(plot(), {400, 200}, {600, 200});
    EXPECT_DOUBLE_EQ(plot()->zoom().scale, 4);
    // A build keeps the zoom: its dots are as narrow.
    w.redrawView(nullptr);
    settle();
    EXPECT_DOUBLE_EQ(plot()->dotWidth(), 1.0);
    w.zoomOut();
    EXPECT_DOUBLE_EQ(plot()->dotWidth(), 4.0);
}

TEST_F(FrequencyPlotWindowTest, ClicksAndCtrlBandsSelectRecordings)
{
    open({night});
    // Empty space: no label, nothing selected.
    mouse(plot(), QEvent::MouseButtonPress, {700, 30});
    mouse(plot(), QEvent::MouseButtonRelease, {700, 30});
    EXPECT_FALSE(plot()->isInfoShown());
    EXPECT_TRUE(listing.selected.isEmpty());

    const QPointF onRed = centre(dotOf(red));
    mouse(plot(), QEvent::MouseButtonPress, onRed);
    mouse(plot(), QEvent::MouseButtonRelease, onRed);
    EXPECT_TRUE(plot()->isInfoShown());
    EXPECT_EQ(plot()->infoText(), QStringLiteral("red.raw"));
    EXPECT_EQ(listing.selected, QList<ObjectId>{red->objectId()});

    // A click elsewhere hides the label again.
    mouse(plot(), QEvent::MouseButtonPress, {700, 30});
    mouse(plot(), QEvent::MouseButtonRelease, {700, 30});
    EXPECT_FALSE(plot()->isInfoShown());

    // A Ctrl-band, drawn upwards and leftwards, around both recordings' dots.
    const QPointF onDark = centre(dotOf(dark));
    const QRectF around = QRectF(onRed, onDark).normalized().adjusted(-10, -10, 10, 10);
    drag(plot(), around.bottomRight(), around.topLeft(), Qt::ControlModifier);
    EXPECT_FALSE(plot()->zoomedIn());
    EXPECT_EQ(listing.selected.size(), 2);
    EXPECT_TRUE(listing.selected.contains(red->objectId()));
    EXPECT_TRUE(listing.selected.contains(dark->objectId()));
    // Around nothing: the selection is emptied.
    drag(plot(), {600, 20}, {700, 40}, Qt::ControlModifier);
    EXPECT_TRUE(listing.selected.isEmpty());
}

TEST_F(FrequencyPlotWindowTest, ANewSelectionDropsTheBuildStillReading)
{
    // The first night's only table is a pipe: its build waits inside the read until the
    // test writes the table.
    const QString pipe = QDir(night->filelocation()).filePath(QStringLiteral("red.csv"));
    QFile::remove(pipe);
    QFile::remove(QDir(night->filelocation()).filePath(QStringLiteral("dark.csv")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Whatever fails below, a build still waiting at the pipe gets its end of file, so that
    // the thread pool can finish.
    int writer = -1;
    const auto release = qScopeGuard([&] {
        if (writer >= 0)
            ::close(writer);
        const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0)
            ::close(end);
    });

    select({night});
    window = makeWindow<EVFreqPlotController>(EVFreqPlotController::Layout);
    window->frequencyPlot()->setFixedSize(800, 400);
    window->parameterSelector()->setCurrentIndex(1);
    QSignalSpy finished(window.get(), &EVFreqPlotController::buildFinished);
    window->show();
    // The build has opened the pipe once a writer can open it without waiting.
    ASSERT_TRUE(waitUntil([&] {
        writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    }));
    EXPECT_TRUE(window->isBuilding());
    EXPECT_EQ(window->buildCount(), 1);

    select({second});
    settle();
    EXPECT_EQ(window->buildCount(), 2);
    ASSERT_EQ(plot()->result().dots.size(), 1u);
    EXPECT_EQ(plot()->result().sources.first().filename, QStringLiteral("late.raw"));

    // The old build now reads its table to the end, and its answer is dropped.
    const QByteArray table =
        EVCSVExporter::headerLine().toLatin1() + "\nred.raw\tPpip\t1\t5\t55\t45";
    ASSERT_EQ(::write(writer, table.constData(), size_t(table.size())), table.size());
    ::close(writer);
    writer = -1;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(plot()->result().sources.first().filename, QStringLiteral("late.raw"));
}

TEST_F(FrequencyPlotWindowTest, SavedImageShowsTheSpeciesColourAtEveryDot)
{
    EVFreqPlotController &w = open({night});
    w.colorChooser()->setCurrentIndex(1);
    w.redrawView(w.colorChooser());
    const QString png = m_dir.filePath(QStringLiteral("plot.png"));
    ui.queueSavePath(png);
    w.saveImage();
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(800, 400));
    for (Recording *recording : {red, dark}) {
        const QPointF c = centre(dotOf(recording));
        const QRgb pixel = image.pixel(int(c.x()), int(c.y()));
        SCOPED_TRACE(recording->filename().toStdString());
        if (recording == red) {
            EXPECT_GT(qRed(pixel), 200);
        } else {
            EXPECT_LT(qRed(pixel), 90);
        }
        EXPECT_LT(qGreen(pixel), 90);
        EXPECT_LT(qBlue(pixel), 90);
    }

    // The user's size: 2000 wide, the height to scale.
    plot()->setFixedSize(1000, 500);
    preferences->setValue(QStringLiteral("ExportImagesWithUserSize"), true);
    preferences->setValue(QStringLiteral("DefaultWidthForImages"), 2000);
    preferences->setValue(QStringLiteral("DefaultHeightForImages"), 0);
    const QString large = m_dir.filePath(QStringLiteral("large.png"));
    ui.queueSavePath(large);
    w.saveImage();
    const QImage big(large);
    EXPECT_EQ(big.size(), QSize(2000, 1000));
    // Drawn at twice the scale: the red dot's centre is red there too.
    const QPointF c = centre(dotOf(red)) * 2;
    EXPECT_GT(qRed(big.pixel(int(c.x()), int(c.y()))), 200);
    EXPECT_LT(qGreen(big.pixel(int(c.x()), int(c.y()))), 90);
}

} // namespace
} // namespace tessivar::test
