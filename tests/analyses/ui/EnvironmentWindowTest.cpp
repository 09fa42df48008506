// The environment correlation window on the fixture survey, offscreen: opening with and
// without a selection, a Latin-1 table with decimal commas from loading to the clipboard
// text, write-back and its undo, Cancel, the analyses tab's guard, and the chart sheet.

#include "analyses/environment/EnvironmentGuesses.h"
#include "analyses/environment/EnvironmentPreviewModel.h"
#include "analyses/ui/AnalysesHooks.h"
#include "analyses/ui/CorrelationGraphPanel.h"
#include "analyses/ui/EVEnvironCorrelatorCtrl.h"
#include "base/TextCodec.h"
#include "graphs/GraphReading.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/Recording.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/FixtureSurveyTest.h"
#include "support/Screenshot.h"
#include "ui/ChartView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

QString golden(const QString &name)
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/analyses/") + name;
}

class EnvironmentWindowTest : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        // Recording times and table rows on one clock, whatever the machine's.
        qputenv("TZ", "UTC");
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, m_ui));
        AnalysesHooks::install(m_neighbours, m_services);
    }
    void TearDown() override
    {
        m_window.reset();
        m_document.reset();
    }

    EVEnvironCorrelatorCtrl *openWindow()
    {
        m_window.reset(qobject_cast<EVEnvironCorrelatorCtrl *>(m_neighbours.makeWindow(
            AnalysesHooks::EnvironmentCorrelation, *m_document)));
        m_window->show();
        QApplication::processEvents();
        return m_window.get();
    }
    // A Latin-1 table of 10-minute rows over the selected recordings' nights: date, a
    // temperature and a wind speed with decimal commas, each a function of the row's
    // clock time so the counts do not depend on the day the fixture was written.
    QString writeTable(const QList<ObjectId> &recordings, int rowsBefore = 12)
    {
        auto times = GraphReading::recordingTimes(*m_document->store(), recordings);
        EXPECT_TRUE(times.ok());
        const qint64 first = times->first().utcMs / 600000 * 600000 - rowsBefore * 600000LL;
        const qint64 last = times->last().utcMs + 7200000;
        QString text = QStringLiteral("Messstation Wäldchen;;\nDatum;Temperatur °C;Wind m/s\n");
        for (qint64 t = first; t <= last; t += 600000) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc());
            const int minute = at.time().hour() * 60 + at.time().minute();
            const double wind = double((minute * 7) % 37) * 0.35;
            const double temperature = 8.0 + double(minute % 130) * 0.1;
            text += at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QLatin1Char(';')
                    + QString::number(temperature, 'f', 1).replace('.', ',') + QLatin1Char(';')
                    + QString::number(wind, 'f', 2).replace('.', ',') + QLatin1Char('\n');
        }
        const QString path = m_home.file(QStringLiteral("station.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TextCodec::encode(text, TextEncoding::Latin1));
        return path;
    }
    // Loads the table the way a user reads it: Latin 1 chosen, header on line 2, UTC.
    void loadTable(const QString &path)
    {
        m_window->loadFile(path);
        m_window->encodingPopup()->setCurrentIndex(
            m_window->encodingPopup()->findData(int(TextEncoding::Latin1)));
        m_window->changeFileEncoding();
        m_window->startingLine()->setText(QStringLiteral("2"));
        m_window->updateTableData();
        m_window->timeZone()->setCurrentText(QStringLiteral("+0000"));
    }
    void finish() { m_window->run()->reader()->waitForDone(); }
    std::optional<float> windOf(const ObjectId &id)
    {
        auto *recording =
            dynamic_cast<Recording *>(m_document->managedObjectContext()->objectWithId(id));
        return recording ? recording->windspeed() : std::nullopt;
    }

    ScriptedUserInterface m_ui;
    AnalysesServices m_services;
    NeighbourServices m_neighbours;
    std::unique_ptr<EVEnvironCorrelatorCtrl> m_window;
};

TEST_F(EnvironmentWindowTest, OpeningLooksAtTheSelection)
{
    const QList<ObjectId> listed = selectFixtureSessions({"KOT-01", "AUE-01"});
    openWindow();
    QTest::qWait(10);
    EXPECT_EQ(m_document->selection()->selectedRecordings(), listed);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    EXPECT_TRUE(m_window->windowTitle().endsWith(QStringLiteral(" - Environmental correlation")));

    m_document->selection()->setSelectedRecordings(listed);
    openWindow();
    QTest::qWait(10);
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Only few recordings")});
}

// A Latin-1 table with ";" and decimal commas, from loading to the text on the clipboard.
TEST_F(EnvironmentWindowTest, LatinTableToClipboard)
{
    const QList<ObjectId> recordings = selectFixtureSessions({"KOT-01", "KOT-02", "AUE-01"});
    m_document->selection()->setSelectedRecordings(recordings);
    openWindow();
    loadTable(writeTable(recordings));
    // The guesses: the date column and its pattern, the wind column and the comma.
    EXPECT_EQ(m_window->dateTimeColumn()->currentText(), QStringLiteral("Datum"));
    EXPECT_EQ(m_window->dateFormat()->currentText(), QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(m_window->windColumn()->currentText(), QStringLiteral("Wind m/s"));
    EXPECT_EQ(m_window->decimalSepPopup()->currentText(), QStringLiteral(","));
    EXPECT_EQ(m_window->previewModel()->headerData(1, Qt::Horizontal).toString(),
              QString::fromUtf8("Temperatur °C"));
    EXPECT_EQ(m_window->dataTabView()->currentIndex(), 1);
    saveScreenshot(m_window.get(), QStringLiteral("environment-correlation-window.png"));

    m_window->startCorrelation();
    finish();
    const QStringList titles = m_ui.alertTitles();
    EXPECT_FALSE(titles.contains(QStringLiteral("Strange time intervals")))
        << titles.join('|').toStdString();
    const QString text = QGuiApplication::clipboard()->text();
    QFile expected(golden(QStringLiteral("environment-correlation.txt")));
    if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN")) {
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(text.toUtf8());
        expected.close();
    }
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(text, QString::fromUtf8(expected.readAll()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Wind m/s\tAll\t")));

    // Per group the keys are the taxa's groups, each counted once per recording.
    m_window->graphPanel()->accept();
    m_window->resultsLevel()->setCurrentIndex(1);
    m_window->startCorrelation();
    finish();
    const QStringList groups =
        QGuiApplication::clipboard()->text().section('\n', 0, 0).split('\t');
    EXPECT_TRUE(groups.contains(QStringLiteral("All")));
    EXPECT_FALSE(groups.contains(QStringLiteral("Ppip")));
    EXPECT_GE(groups.size(), 3) << groups.join('|').toStdString();
    m_window->resultsLevel()->setCurrentIndex(0);
    m_window->startCorrelation();
    finish();

    // The chart sheet: bars, then the cumulative view with a threshold.
    CorrelationGraphPanel *panel = m_window->graphPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->chart().title().startsWith(QStringLiteral("Korrelation basierend auf")));
    if (!panel->chart().barStyle())
        panel->togglePlotStyle();
    QApplication::processEvents();
    saveScreenshot(panel, QStringLiteral("environment-correlation-bars.png"));
    panel->togglePlotStyle();
    ChartView *view = panel->view();
    const QPointF at = ChartPainter::toView({4.0, 50}, view->size(), view->picture());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    ASSERT_TRUE(panel->chart().band());
    EXPECT_NEAR(panel->chart().band()->end(), 4.0, 0.2);
    QApplication::processEvents();
    saveScreenshot(panel, QStringLiteral("environment-correlation-cumulative.png"));
    // Hiding a series takes it out of the legend.
    const QString key = panel->chart().outcome().keys.value(1);
    panel->seriesMenu()->actions().value(1)->trigger();
    EXPECT_FALSE(panel->picture().legendEntries.isEmpty());
    for (const auto &entry : panel->picture().legendEntries)
        EXPECT_NE(entry.name, key);
}

TEST_F(EnvironmentWindowTest, WriteBackIsOneUndoStepAndCancelWritesNothing)
{
    const QList<ObjectId> recordings = selectFixtureSessions({"KOT-01", "AUE-01"});
    m_document->selection()->setSelectedRecordings(recordings);
    openWindow();
    // The table starts after the first recordings: those are cleared, not written.
    loadTable(writeTable(recordings, -12));
    QList<std::optional<float>> before;
    for (const ObjectId &id : recordings)
        before.append(windOf(id));
    m_window->saveDataValues()->setCurrentIndex(1);

    // Cancel: the run stops, nothing is written.
    QUndoStack *undo = m_document->managedObjectContext()->undoStack();
    const int steps = undo->count();
    m_window->startCorrelation();
    m_window->run()->cancel();
    finish();
    QApplication::processEvents();
    EXPECT_EQ(undo->count(), steps);
    for (qsizetype i = 0; i < recordings.size(); ++i)
        EXPECT_EQ(windOf(recordings[i]), before[i]);

    m_window->startCorrelation();
    finish();
    QApplication::processEvents();
    EXPECT_EQ(undo->count(), steps + 1);
    int cleared = 0;
    int changed = 0;
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        cleared += !windOf(recordings[i]).has_value();
        changed += windOf(recordings[i]) != before[i];
    }
    EXPECT_GT(cleared, 0);
    EXPECT_GT(changed, cleared);
    undo->undo();
    for (qsizetype i = 0; i < recordings.size(); ++i)
        EXPECT_EQ(windOf(recordings[i]), before[i]);
}

TEST_F(EnvironmentWindowTest, TableProblemsAndTheAnalysesTab)
{
    const QList<ObjectId> recordings = selectFixtureSessions({"KOT-01"});
    m_document->selection()->setSelectedRecordings(recordings);
    openWindow();
    auto write = [this](const QByteArray &bytes) {
        const QString path = m_home.file(QStringLiteral("t.csv"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    QByteArray rows = "Date;Wind\n";
    for (int i = 0; i < 48; ++i)
        rows += "01.06.2024 22:00;1\n";
    // 49 rows (the last line end gives an empty one)... 50 with one more.
    m_window->loadFile(write(rows.left(rows.size() - 1)));
    EXPECT_EQ(m_window->table()->rowCount(), 49);
    m_window->dataTabView()->setCurrentIndex(2);
    EXPECT_NE(m_window->dataTabView()->currentIndex(), 2);
    EXPECT_EQ(m_ui.alertTitles().last(), QStringLiteral("No CSV data"));
    m_window->loadFile(write(rows));
    EXPECT_EQ(m_window->table()->rowCount(), 50);
    m_window->dataTabView()->setCurrentIndex(2);
    EXPECT_EQ(m_window->dataTabView()->currentIndex(), 2);

    // A starting line past the end is refused, naming the line count; no preview rows.
    m_window->startingLine()->setText(QStringLiteral("51"));
    m_window->updateTableData();
    EXPECT_TRUE(m_ui.alertTexts().last().contains(QStringLiteral("50 lines")));
    EXPECT_EQ(m_window->previewModel()->rowCount(), 0);
    EXPECT_FALSE(m_window->table());
    m_window->startingLine()->setText(QStringLiteral("1"));
    m_window->updateTableData();
    EXPECT_EQ(m_window->previewModel()->rowCount(), 49);

    // One line only.
    m_window->loadFile(write("Date;Wind"));
    EXPECT_EQ(m_ui.alertTitles().last(), QStringLiteral("Not enough data"));
    // Stored values: the data column offers the two stored values.
    m_window->storedValuesBox()->setChecked(true);
    EXPECT_EQ(m_window->windColumn()->count(), 2);
    EXPECT_EQ(m_window->dataTabView()->currentIndex(), 0);
    EXPECT_FALSE(m_window->table());
    m_window->startCorrelation();
    finish();
    EXPECT_TRUE(m_window->graphPanel()->chart().hasResults());
}

} // namespace
} // namespace tessivar::test
