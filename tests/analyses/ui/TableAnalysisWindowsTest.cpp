// The table analysis and wind plausibility windows on the fixture survey, offscreen: the
// hand-offs' checks, site and rows, window reuse, the nightly file, the tether tab's
// controls, export and image, and a second, larger plausibility count.

#include "analyses/environment/AnalysisBundle.h"
#include "analyses/environment/ValueStatistics.h"
#include "analyses/ui/AnalysisHandOffs.h"
#include "analyses/ui/EVBoxPlotView.h"
#include "analyses/ui/EVCSVAnalyser.h"
#include "analyses/ui/EVEnvironCorrelatorCtrl.h"
#include "analyses/ui/EVRedOzoPlausible.h"
#include "analyses/ui/EVWEATetherView.h"
#include "export/EVImageSaveOptions.h"
#include "export/ui/EVImageSaveOptionsView.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Location.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/FixtureSurveyTest.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"
#include "ui/ChartView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>

namespace tessivar::test {
namespace {

class PngSavingUserInterface : public ScriptedUserInterface {
public:
    QString savePanel(const PanelRequest &request) override
    {
        if (auto *options = qobject_cast<EVImageSaveOptionsView *>(request.accessory))
            options->imageFileType()->setCurrentIndex(EVImageSaveOptions::Png);
        return ScriptedUserInterface::savePanel(request);
    }
};

// A logger's table: three lines of its own, the header at index 3, then rows every `step`
// seconds in winter time with a wind that rises and falls.
QString loggerText(const QDateTime &from, const QDateTime &to, int step)
{
    QString text = QStringLiteral("Logger;WL-7\nSerial;0042\n\ndate;wind speed;temp\n");
    int i = 0;
    const QTimeZone winter = QTimeZone(3600);
    for (QDateTime t = from; t <= to; t = t.addSecs(step), ++i) {
        const double wind = 4.5 + 3.2 * std::sin(i / 37.0) + 1.9 * std::sin(i / 5.3);
        text += t.toTimeZone(winter).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
            + QLatin1Char(';') + QString::number(wind, 'f', 1) + QStringLiteral(";12.5\n");
    }
    return text;
}

class TableAnalysisWindowsTest : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        qputenv("TZ", "Europe/Berlin");
        openFixtureSurvey(m_services, m_ui);
    }
    void TearDown() override { m_document.reset(); }

    AnalysisBundle bundle(const QString &text, int dateColumn = 0, int valueColumn = 1)
    {
        AnalysisBundle b;
        b.table = EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed,
                                          QLatin1Char(';'));
        b.reading.dateColumn = dateColumn;
        b.reading.valueColumn = valueColumn;
        b.reading.datePattern = QStringLiteral("dd.MM.yyyy HH:mm:ss");
        b.reading.zone = QStringLiteral("+0100");
        b.reading.decimalSeparator = QLatin1Char('.');
        b.startAt = 3;
        b.dataTitle = QStringLiteral("wind speed");
        return b;
    }
    AnalysisBundle juneNight()
    {
        return bundle(loggerText(QDateTime(QDate(2025, 6, 1), QTime(12, 0)),
                                 QDateTime(QDate(2025, 6, 2), QTime(12, 0)), 600));
    }
    bool run(HandOffAction action, const AnalysisBundle &b)
    {
        return AnalysisHandOffs::run(action, *m_document, m_services, b, nullptr);
    }
    Session *session(int index)
    {
        return dynamic_cast<Session *>(m_document->managedObjectContext()->objectWithId(
            m_contents.sessions.at(index).id));
    }
    // Selects sessions; the first gets a place of its own.
    void selectWithPlace(const QList<int> &indices, const QString &lat, const QString &lon)
    {
        QList<ObjectId> ids;
        for (int i : indices)
            ids.append(m_contents.sessions.at(i).id);
        m_document->selection()->setSelectedSessions(ids);
        const QList<Session *> selected = m_document->selection()->selectedSessionRecords();
        ASSERT_FALSE(selected.isEmpty());
        auto *place = dynamic_cast<Location *>(
            m_document->managedObjectContext()->insertObject(QStringLiteral("Location")));
        place->setLatitude(lat);
        place->setLongitude(lon);
        selected.first()->setMyLocation(place);
    }
    QString statistic(EVCSVAnalyser *analyser, const char *name)
    {
        return analyser->field(QLatin1String(name))->text();
    }

    PngSavingUserInterface m_ui;
    AnalysesServices m_services;
};

// Without a date column every action shows that one alert, also when the data column is
// missing too; without a data column all but the gap search refuse with the second one.
TEST_F(TableAnalysisWindowsTest, ColumnChecksComeFirst)
{
    const QList<HandOffAction> actions = {HandOffAction::Gaps, HandOffAction::NightlyTable,
                                          HandOffAction::Statistics, HandOffAction::Tether,
                                          HandOffAction::Plausibility};
    for (HandOffAction action : actions) {
        m_ui.clear();
        EXPECT_FALSE(run(action, bundle(QStringLiteral("a;b\n"), -1, -1)));
        EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No date/time column selected")});
    }
    for (HandOffAction action : actions) {
        m_ui.clear();
        const bool ran = run(action, bundle(loggerText(QDateTime(QDate(2025, 6, 1), QTime(12, 0)),
                                                       QDateTime(QDate(2025, 6, 1), QTime(13, 0)),
                                                       600),
                                            0, -1));
        EXPECT_EQ(ran, action == HandOffAction::Gaps);
        EXPECT_EQ(m_ui.alertTitles(), action == HandOffAction::Gaps
                                          ? QStringList()
                                          : QStringList{QStringLiteral("No data column selected")});
    }
    EXPECT_FALSE(AnalysisHandOffs::openPlausibility(*m_document));
}

// The gap search starts at the header row, the other analyses at the row below it; the
// site is the first selected session's place, 0/0 without a selection.
TEST_F(TableAnalysisWindowsTest, HeaderRowAndSiteHandedOn)
{
    // A gap between the first two data rows (indices 4 and 5) is only found from row 3.
    QString text = loggerText(QDateTime(QDate(2025, 6, 1), QTime(12, 0)),
                              QDateTime(QDate(2025, 6, 1), QTime(14, 0)), 600);
    text.remove(QRegularExpression(QStringLiteral("01.06.2025 11:10[^\n]*\n")));
    ASSERT_TRUE(run(HandOffAction::Gaps, bundle(text)));
    EVCSVAnalyser *analyser = AnalysisHandOffs::openAnalyser(*m_document);
    ASSERT_TRUE(analyser);
    ASSERT_EQ(analyser->gapModel()->rowCount(), 1);
    EXPECT_EQ(analyser->gapModel()->index(0, 2).data().toString(), QStringLiteral("00:20:00"));
    EXPECT_FALSE(analyser->saveImageButton()->isEnabled());

    selectWithPlace({2, 5}, QStringLiteral("49.5"), QStringLiteral("8.25"));
    ASSERT_TRUE(run(HandOffAction::Statistics, bundle(text)));
    EXPECT_EQ(AnalysisHandOffs::openAnalyser(*m_document), analyser);
    EXPECT_DOUBLE_EQ(analyser->bundle().site.latitude, 49.5);
    EXPECT_DOUBLE_EQ(analyser->bundle().site.longitude, 8.25);
    ASSERT_TRUE(waitUntil(
        [&] { return statistic(analyser, "dataCount") != ValueStatistics::NoFigure; }));
    // 13 rows from 12:00 to 14:00 less the one removed; the header would have made 13.
    EXPECT_EQ(statistic(analyser, "dataCount"), QStringLiteral("12"));
    EXPECT_TRUE(analyser->saveImageButton()->isEnabled());

    m_document->selection()->setSelectedSessions({});
    ASSERT_TRUE(run(HandOffAction::Statistics, bundle(text)));
    EXPECT_EQ(analyser->bundle().site.latitude, 0);
    EXPECT_EQ(analyser->bundle().site.longitude, 0);
}

// A second statistics request reuses the open window, selects its statistics tab again and
// fills both lists; the night box stands on the all-rows scale.
TEST_F(TableAnalysisWindowsTest, StatisticsReuseTheWindow)
{
    ASSERT_TRUE(run(HandOffAction::Statistics, juneNight()));
    EVCSVAnalyser *analyser = AnalysisHandOffs::openAnalyser(*m_document);
    ASSERT_TRUE(waitUntil([&] { return analyser->dataBoxPlotView()->values().has_value(); }));
    analyser->resultsTabView()->setCurrentIndex(EVCSVAnalyser::GapsTab);
    ASSERT_TRUE(run(HandOffAction::Statistics, juneNight()));
    EXPECT_EQ(AnalysisHandOffs::openAnalyser(*m_document), analyser);
    EXPECT_EQ(analyser->resultsTabView()->currentIndex(), EVCSVAnalyser::StatisticsTab);
    EXPECT_EQ(analyser->dataName()->text(), QStringLiteral("wind speed"));
    EXPECT_EQ(statistic(analyser, "dataCount"), QStringLiteral("145"));
    const int night = statistic(analyser, "nightCount").toInt();
    EXPECT_GT(night, 30);
    EXPECT_LT(night, 70);
    EXPECT_EQ(analyser->nightBoxPlotView()->values()->drawMax,
              analyser->dataBoxPlotView()->values()->maximum);
    saveScreenshot(analyser, QStringLiteral("table-analysis-statistics.png"));

    // A wrong pattern leaves the figures as they were.
    AnalysisBundle wrong = juneNight();
    wrong.reading.datePattern = QStringLiteral("MM/dd/yyyy HH:mm");
    m_ui.clear();
    ASSERT_TRUE(run(HandOffAction::Statistics, wrong));
    ASSERT_TRUE(waitUntil([&] { return !m_ui.alerts().isEmpty(); }));
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Correct date format?")});
    EXPECT_EQ(statistic(analyser, "dataCount"), QStringLiteral("145"));
}

// Two hand-offs in quick succession: the later replaces the start still waiting, so the
// figures are computed once, on the later bundle, and its alert comes once.
TEST_F(TableAnalysisWindowsTest, ANewerHandOffReplacesAStartStillWaiting)
{
    AnalysisBundle wrong = juneNight();
    wrong.reading.datePattern = QStringLiteral("MM/dd/yyyy HH:mm");
    ASSERT_TRUE(run(HandOffAction::Statistics, juneNight()));
    ASSERT_TRUE(run(HandOffAction::Statistics, wrong));
    EVCSVAnalyser *analyser = AnalysisHandOffs::openAnalyser(*m_document);
    ASSERT_TRUE(analyser);
    auto *start = analyser->findChild<QTimer *>(QStringLiteral("handOffStart"));
    ASSERT_TRUE(start);
    ASSERT_TRUE(waitUntil([&] { return !start->isActive() && !m_ui.alerts().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Correct date format?")});
}

// The nightly table goes to the chosen file in UTF-8 with the preferred separators; a
// wrong pattern writes nothing and asks for no file.
TEST_F(TableAnalysisWindowsTest, NightlyTableWritten)
{
    m_settings->setValue(QStringLiteral("CSVColumnSeparator"), 2);
    const QString path = m_home.file(QStringLiteral("nächte.csv"));
    m_ui.queueSavePath(path);
    ASSERT_TRUE(run(HandOffAction::NightlyTable, juneNight()));
    EXPECT_FALSE(AnalysisHandOffs::openAnalyser(*m_document));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("day\tdate\tcount\taverage\tsd\tmin\tmax"));
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("152\t"))) << lines.value(1).toStdString();

    AnalysisBundle wrong = juneNight();
    wrong.reading.zone = QStringLiteral("UTC");
    m_ui.clear();
    EXPECT_FALSE(run(HandOffAction::NightlyTable, wrong));
    EXPECT_TRUE(m_ui.saveRequests().isEmpty());
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Correct date format?")});
}

// The tether tab: a season of rows, the sunrise offset only for "until sunrise", the power
// curve and the export written whole, a failed image write told with its path.
TEST_F(TableAnalysisWindowsTest, TetherTab)
{
    const int year = QDate::currentDate().year() - 1;
    AnalysisBundle season = bundle(loggerText(QDateTime(QDate(year, 3, 25), QTime(0, 0)),
                                              QDateTime(QDate(year, 10, 5), QTime(0, 0)), 600));
    ASSERT_TRUE(run(HandOffAction::Tether, season));
    EVCSVAnalyser *analyser = AnalysisHandOffs::openAnalyser(*m_document);
    ASSERT_TRUE(analyser);
    EXPECT_EQ(analyser->resultsTabView()->currentIndex(), EVCSVAnalyser::TetherTab);
    EXPECT_GE(analyser->width(), 730);
    const size_t cells = analyser->curtailment().cells.size();
    EXPECT_GT(cells, 1000u);
    EXPECT_EQ(analyser->weaAlgoView()->cells().size(), cells);
    EXPECT_EQ(analyser->tetherFrom()->date(), QDate(QDate::currentDate().year(), 4, 1));

    EXPECT_TRUE(analyser->tetherSunriseOffset()->isEnabled());
    analyser->tetherSunsetToOffset()->setCurrentIndex(3);
    EXPECT_FALSE(analyser->tetherSunriseOffset()->isEnabled());
    EXPECT_LT(analyser->curtailment().cells.size(), cells);
    analyser->tetherSunsetToOffset()->setCurrentIndex(0);
    EXPECT_TRUE(analyser->tetherSunriseOffset()->isEnabled());
    EXPECT_EQ(analyser->curtailment().cells.size(), cells);
    analyser->resize(1000, 600);
    saveScreenshot(analyser, QStringLiteral("table-analysis-curtailment.png"));

    const QString curve = m_home.file(QStringLiteral("curve.csv"));
    {
        QFile out(curve);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("windspeed;output\n4;120\n5;300\n");
    }
    ASSERT_TRUE(analyser->loadPowerCurve(curve));
    EXPECT_TRUE(analyser->curtailment().exportText.contains(QStringLiteral(";120;tethered\n")));
    const QString latin1 = m_home.file(QStringLiteral("kurve.csv"));
    {
        QFile out(latin1);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Leistung \xe4;kW\n");
    }
    m_ui.clear();
    EXPECT_FALSE(analyser->loadPowerCurve(latin1));
    EXPECT_TRUE(m_ui.alertTexts().value(0).contains(QStringLiteral("kurve.csv")));
    EXPECT_TRUE(analyser->powerCurve()->contains(QStringLiteral("5")));

    const QString exported = m_home.file(QStringLiteral("tether.csv"));
    m_ui.queueSavePath(exported);
    ASSERT_TRUE(analyser->exportRawTether());
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), analyser->curtailment().exportText);

    m_ui.clear();
    const QString nowhere = m_home.file(QStringLiteral("missing/folder/tether.png"));
    m_ui.queueSavePath(nowhere);
    analyser->saveImage();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alertTexts().first().contains(QStringLiteral("tether.png")))
        << m_ui.alertTexts().first().toStdString();
    const QString written = m_home.file(QStringLiteral("tether-ok.png"));
    m_ui.queueSavePath(written);
    analyser->saveImage();
    EXPECT_TRUE(QFile::exists(written));

    analyser->resultsTabView()->setCurrentIndex(EVCSVAnalyser::GapsTab);
    ASSERT_TRUE(run(HandOffAction::Gaps, season));
    saveScreenshot(analyser, QStringLiteral("table-analysis-gaps.png"));
}

// Counts in the selected sessions' nights; a second, larger count draws on new ranges
// instead of being cut off at the old top.
TEST_F(TableAnalysisWindowsTest, PlausibilityCountsAgainOnNewRanges)
{
    m_ui.clear();
    ASSERT_TRUE(run(HandOffAction::Plausibility, juneNight()));
    EVRedOzoPlausible *plausible = AnalysisHandOffs::openPlausibility(*m_document);
    ASSERT_TRUE(plausible);
    ASSERT_TRUE(waitUntil([&] { return !m_ui.alerts().isEmpty(); }));
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No session selected")});

    selectWithPlace({2}, QStringLiteral("52.0"), QStringLiteral("11.0"));
    session(2)->setSampledate(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    plausible->setBundle(juneNight());
    ASSERT_TRUE(plausible->fillWindHourDataForColumn(1, 4));
    int rows = 0;
    for (int n : plausible->counts().month)
        rows += n;
    EXPECT_EQ(plausible->counts().month[5], rows);
    EXPECT_GT(rows, 40);
    EXPECT_EQ(plausible->windChart()->picture().y.length, 100);
    saveScreenshot(plausible, QStringLiteral("wind-plausibility.png"));

    // Half-minute rows: more than 600 rows in June.
    ASSERT_TRUE(run(HandOffAction::Plausibility,
                    bundle(loggerText(QDateTime(QDate(2025, 6, 1), QTime(12, 0)),
                                      QDateTime(QDate(2025, 6, 2), QTime(12, 0)), 30))));
    EXPECT_EQ(AnalysisHandOffs::openPlausibility(*m_document), plausible);
    ASSERT_TRUE(waitUntil([&] { return plausible->monthChart()->picture().y.length > 100; }));
    const int june = plausible->counts().month[5];
    EXPECT_GT(june, 600);
    EXPECT_EQ(plausible->monthChart()->picture().y.length, (june / 600 + 1) * 100);
    EXPECT_EQ(plausible->axes().month, (june / 600 + 1) * 100);

    const QString image = m_home.file(QStringLiteral("plausibility.png"));
    m_ui.queueSavePath(image);
    plausible->saveImage();
    QImage saved(image);
    EXPECT_EQ(saved.width(), 3 * plausible->windChart()->width());
}

// The environment window's buttons hand over what its preview shows: the header on the
// fourth line goes to the gap search as row 3, to the statistics with row 4 first.
TEST_F(TableAnalysisWindowsTest, EnvironmentWindowHandsOverItsTable)
{
    const QString path = m_home.file(QStringLiteral("logger.csv"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(loggerText(QDateTime(QDate(2025, 6, 1), QTime(12, 0)),
                             QDateTime(QDate(2025, 6, 2), QTime(12, 0)), 600)
                      .toUtf8());
    }
    EVEnvironCorrelatorCtrl window(m_document.get(), m_services);
    window.loadFile(path);
    window.startingLine()->setText(QStringLiteral("4"));
    window.updateTableData();
    window.dateTimeColumn()->setCurrentIndex(1);
    window.windColumn()->setCurrentIndex(2);
    window.dateFormat()->setCurrentText(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    window.timeZone()->setCurrentText(QStringLiteral("+0100"));
    ASSERT_EQ(window.dateFormat()->currentText(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    ASSERT_EQ(window.handOffButtons().size(), 5);

    m_ui.clear();
    window.handOffButtons().at(int(HandOffAction::Gaps))->click();
    EVCSVAnalyser *analyser = AnalysisHandOffs::openAnalyser(*m_document);
    ASSERT_TRUE(analyser);
    EXPECT_EQ(analyser->bundle().startAt, 3);
    EXPECT_EQ(analyser->gapModel()->rowCount(), 0);
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << m_ui.alertTexts().value(0).toStdString();

    window.handOffButtons().at(int(HandOffAction::Statistics))->click();
    ASSERT_TRUE(waitUntil(
        [&] { return statistic(analyser, "dataCount") != ValueStatistics::NoFigure; }));
    EXPECT_EQ(statistic(analyser, "dataCount"), QStringLiteral("145"));
    EXPECT_EQ(analyser->dataName()->text(), QStringLiteral("wind speed"));
}

} // namespace
} // namespace tessivar::test
