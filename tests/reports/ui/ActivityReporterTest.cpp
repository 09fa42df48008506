// The activity report window over the fixture survey: when it computes, what Cancel keeps,
// and its outputs (CSV file and clipboard, printed table, HTML report in the viewer).
#include "ReportWindowFixture.h"

#include "export/ui/EVPrintTextView.h"
#include "model/Location.h"
#include "model/Session.h"
#include "reports/ActivityReportModel.h"
#include "reports/ActivityReportOutputs.h"
#include "reports/QtPrinters.h"
#include "reports/ui/EVActivityReporter.h"
#include "store/ObjectContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextTable>
#include <QWebEngineView>

namespace tessivar::test {
namespace {

// Only selects three sessions in SetUp; each test calls open() itself, so the state before the
// window first shows can be prepared.
class ActivityReporterTest : public ReportWindowFixture {
protected:
    void SetUp() override
    {
        ReportWindowFixture::SetUp();
        // Selected in KOT-first order; the first test shows the columns sorted by file code
        // anyway.
        select({QStringLiteral("KOT-01"), QStringLiteral("KOT-02"), QStringLiteral("AUE-01")});
    }
    void TearDown() override
    {
        // The window is released before the fixture's own teardown runs, while the document it
        // reads still exists.
        m_reporter.reset();
        ReportWindowFixture::TearDown();
    }

    // Opens the window and waits for its first table.
    void open()
    {
        m_reporter = std::make_unique<EVActivityReporter>(m_document.get(), m_services);
        // The spy exists before show() so the first tableShown, which the show triggers, is not
        // missed.
        QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
        m_reporter->show();
        ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    }

    QStringList headings() const
    {
        QStringList list;
        // The column headers in model order, which is the order the report shows them.
        for (const ActivityReportColumn &c : m_reporter->model()->table().columns)
            list.append(c.header);
        return list;
    }

    // Chooses entry `entry` of a pop-up as the user does.
    static void choose(QComboBox *box, int entry)
    {
        // setCurrentIndex alone does not emit activated, which is only sent for a user's choice,
        // so it is emitted here by hand.
        box->setCurrentIndex(entry);
        Q_EMIT box->activated(entry);
    }

    std::unique_ptr<EVActivityReporter> m_reporter;
};

TEST_F(ActivityReporterTest, FirstShowingComputesByFileCodeWithTheTitleAndRowLook)
{
    open();
    // The title is the document's file name followed by the report's name.
    EXPECT_EQ(m_reporter->windowTitle(), QStringLiteral("Survey.tvr3sql - Activity report"));
    // The columns come sorted by file code, AUE before KOT, although the selection named KOT
    // first.
    EXPECT_EQ(headings(), (QStringList{QStringLiteral("AUE-01"), QStringLiteral("KOT-01"),
                                       QStringLiteral("KOT-02")}));
    QTableView *table = m_reporter->resultsTable();
    // The first row, which holds the descriptions, is 36 pixels high; the other rows 19.
    EXPECT_EQ(table->rowHeight(0), 36);
    EXPECT_EQ(table->rowHeight(1), 19);
    EXPECT_EQ(m_reporter->model()->index(0, 0).data().toString(), QStringLiteral("Description"));
    // Entry 6 of the measure pop-up shows the current time base in seconds.
    EXPECT_EQ(m_reporter->displayedParameterSelector()->itemText(6),
              QStringLiteral("Time base 60 seconds"));
    // Grouping by file code offers no time line; only nights do.
    EXPECT_FALSE(m_reporter->timeLineCheckbox()->isEnabled());
    screenshot(*m_reporter, QStringLiteral("activity-report-filecode.png"));
}

TEST_F(ActivityReporterTest, TimeBaseIsTakenWhenTheWindowBecomesActive)
{
    // A stored time base of 0 is taken as 60 seconds, as the next check shows.
    m_preferences->setValue(QStringLiteral("ActivityReportTimeBase"), 0);
    open();
    EXPECT_EQ(m_reporter->choices().settings().timeBaseSeconds, 60u);
    m_preferences->setValue(QStringLiteral("ActivityReportTimeBase"), 300);
    const int runs = m_reporter->runCount();
    QEvent activate(QEvent::WindowActivate);
    // Activating the window reads the preference again, so a change made elsewhere shows here.
    QApplication::sendEvent(m_reporter.get(), &activate);
    EXPECT_EQ(m_reporter->choices().settings().timeBaseSeconds, 300u);
    EXPECT_EQ(m_reporter->displayedParameterSelector()->itemText(6),
              QStringLiteral("Time base 300 seconds"));
    // Only the pop-up text changes; no new computation is started.
    EXPECT_EQ(m_reporter->runCount(), runs) << "taking the time base does not recompute";
}

TEST_F(ActivityReporterTest, ASelectionChangeRecomputesOnceAndTheNewestRunWins)
{
    open();
    QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
    const int runs = m_reporter->runCount();
    select({QStringLiteral("AUE-02")});
    // The selection change starts exactly one run at once, before any event is processed.
    EXPECT_EQ(m_reporter->runCount(), runs + 1);
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(headings(), QStringList{QStringLiteral("AUE-02")});

    // A newer selection while a run is under way: only the newest table is shown.
    shown.clear();
    // Two selections in a row start two runs; the table of the older run is dropped.
    select({QStringLiteral("MUE-01")});
    select({QStringLiteral("GRD-01"), QStringLiteral("GRD-02")});
    ASSERT_TRUE(waitUntil([&] { return !m_reporter->isComputing(); }));
    // Delivers anything the dropped run may still have queued before the signals are counted.
    QApplication::processEvents();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(headings(), (QStringList{QStringLiteral("GRD-01"), QStringLiteral("GRD-02")}));
    // One run for AUE-02 and one for each of the two later selections.
    EXPECT_EQ(m_reporter->runCount(), runs + 3);
}

TEST_F(ActivityReporterTest, CancelKeepsThePreviousTableAndItsChoices)
{
    open();
    // A copy of the current table, to prove afterwards that Cancel left it unchanged.
    const ActivityReportTable before = m_reporter->model()->table();
    QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
    // Starting a new grouping brings up the progress sheet while the run is under way.
    choose(m_reporter->dataSelector(), 3);  // by location
    ASSERT_TRUE(m_reporter->isComputing());
    ASSERT_TRUE(m_reporter->progressSheet());
    // What the sheet's Cancel button sends.
    Q_EMIT m_reporter->progressSheet()->canceled();
    // Cancelling stops the computation at once, without waiting for the worker.
    EXPECT_FALSE(m_reporter->isComputing());
    // Let whatever the worker still posts arrive.
    QTest::qWait(300);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(m_reporter->model()->table().columns, before.columns);
    // The settings fall back to grouping by file code, the choice before the cancelled one.
    EXPECT_EQ(m_reporter->choices().settings().grouping, ReportGrouping::Filecode);
    // The pop-up also returns to entry 1, the file-code grouping.
    EXPECT_EQ(m_reporter->dataSelector()->currentIndex(), 1);
}

TEST_F(ActivityReporterTest, MeasureChangeKeepsColumnsAndNightsOfferTheTimeLine)
{
    open();
    QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
    choose(m_reporter->displayedParameterSelector(), 3);
    // Averaging is switched off for this measure as soon as it is chosen, before the table
    // arrives.
    EXPECT_FALSE(m_reporter->averagingSelector()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    // Entry 3 of the measure pop-up is the five-second classes measure.
    EXPECT_EQ(m_reporter->model()->measure(), ReportMeasure::FiveSecondClasses);
    choose(m_reporter->displayedParameterSelector(), 1);
    EXPECT_TRUE(m_reporter->averagingSelector()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 2; }));

    choose(m_reporter->dataSelector(), 2);  // nights
    EXPECT_TRUE(m_reporter->timeLineCheckbox()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 3; }));
    // Grouped by nights, the fixture's three sessions still give three columns.
    EXPECT_EQ(m_reporter->model()->table().columns.size(), 3);
    screenshot(*m_reporter, QStringLiteral("activity-report-night.png"));
    m_reporter->timeLineCheckbox()->setChecked(true);
    EXPECT_TRUE(m_reporter->isTimeLine());
    choose(m_reporter->dataSelector(), 4);
    // Entry 4 offers no time line, so the box is switched off and the time line cleared.
    EXPECT_FALSE(m_reporter->timeLineCheckbox()->isEnabled());
    EXPECT_FALSE(m_reporter->isTimeLine());
}

TEST_F(ActivityReporterTest, CsvFileReadsBackAndTheClipboardHoldsTheTextForm)
{
    open();
    // "CSV file": the save controller writes where the scripted panel says.
    const QString path = m_temp.filePath(QStringLiteral("report.csv"));
    // Answer 0 of the "Save CSV data" alert writes a file, at the path the save panel is then
    // given.
    m_ui.queueAlertAnswer(0);
    m_ui.queueSavePath(path);
    m_reporter->saveToCSV();
    ASSERT_EQ(m_ui.alertTitles().value(0), QStringLiteral("Save CSV data"));
    // Python's csv module reads the file back, allowing a byte order mark and sniffing comma,
    // semicolon or tab as the delimiter, and prints the rows as JSON.
    const QByteArray rows = run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,json,sys\n"
                        "f=open(sys.argv[1],newline='',encoding='utf-8-sig')\n"
                        "d=csv.Sniffer().sniff(f.read(4096),delimiters=',;\\t');f.seek(0)\n"
                        "print(json.dumps([r for r in csv.reader(f,d)]))"),
         path});
    const QJsonArray read = QJsonDocument::fromJson(rows).array();
    // Each row read back must match the report's export rows cell by cell.
    const QList<QStringList> expected = m_reporter->exportArray();
    ASSERT_EQ(read.size(), expected.size()) << rows.toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        QStringList line;
        for (const QJsonValue &v : read.at(i).toArray())
            line.append(v.toString());
        EXPECT_EQ(line, expected.at(i)) << i;
    }

    // "Clipboard".
    m_ui.queueAlertAnswer(1);
    m_reporter->saveToCSV();
    EXPECT_EQ(QApplication::clipboard()->text(), m_reporter->exportString());
    // The export text separates its cells with semicolons.
    EXPECT_TRUE(m_reporter->exportString().contains(QLatin1Char(';')));
    // "Cancel" writes nothing.
    m_ui.queueAlertAnswer(2);
    m_reporter->saveToCSV();
    // Still only the one save panel from the file choice; the clipboard and Cancel answers open
    // none.
    EXPECT_EQ(m_ui.saveRequests().size(), 1);
}

TEST_F(ActivityReporterTest, PrintedTableHoldsTheRowFormAtEightPoints)
{
    open();
    // The print view paints the table onto any printer given to it; a PDF printer lets pdftotext
    // read the result back.
    const std::unique_ptr<EVPrintTextView> view = m_reporter->makePrintView();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_temp.filePath(QStringLiteral("table.pdf")));
    view->paintPages(&printer);
    EXPECT_GE(view->pager().pageCount(), 1);
    const QString found = QString::fromUtf8(run(
        QStringLiteral("pdftotext"),
        {m_temp.filePath(QStringLiteral("table.pdf")), QStringLiteral("-")}));
    const QList<QStringList> rows = m_reporter->exportArray();
    // Each header label of the export must be found in the printed text; labels are trimmed so
    // surrounding spaces do not spoil the search.
    for (const QString &label : rows.constFirst())
        EXPECT_TRUE(found.contains(label.trimmed())) << label.toStdString();
    // The print look sets 8-point text on both plain and alternate rows, and light grey for the
    // alternate rows.
    const MSTablePrint look = EVActivityReporter::printLook();
    EXPECT_DOUBLE_EQ(look.rowTextStyle().font().pointSizeF(), 8.0);
    EXPECT_DOUBLE_EQ(look.alternateRowTextStyle().font().pointSizeF(), 8.0);
    EXPECT_TRUE(look.alternateRows());
    EXPECT_EQ(look.alternateRowColor(), QColor(Qt::lightGray));
}

class ActivityReportHtmlTest : public ActivityReporterTest {
protected:
    // The fixture's Kottenforst, renamed so that its name carries markup.
    void renameLocation()
    {
        // Finds the KOT-01 session through the fixture's contents and then loads the live object
        // from the store by its id.
        const FixtureSession *kot = m_contents.sessionWithFilecode(QStringLiteral("KOT-01"));
        auto *session = dynamic_cast<Session *>(
            m_document->managedObjectContext()->objectWithId(kot->id));
        ASSERT_TRUE(session && session->myLocation());
        // The new name holds a tag, an ampersand and double quotes, so the report must escape them
        // to show them as text.
        session->myLocation()->setLocationName(QStringLiteral("Wald <b> & \"Wiese\""));
        // Saved so that the report, computed later, reads the new name.
        ASSERT_TRUE(m_document->save().ok());
    }

    // Returns the JSON that html_cells.py prints for the report file it reads on standard input;
    // the tests read its "th", "rows" and "comment" keys.
    QJsonObject cells(const QString &path)
    {
        QFile file(path);
        // EXPECT rather than ASSERT, because this helper returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray json = run(
            QStringLiteral("python3"),
            {QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/reports/templates/html_cells.py")},
            file.readAll());
        return QJsonDocument::fromJson(json).object();
    }
};

TEST_F(ActivityReportHtmlTest, CellsEqualTheVariablesAndMarkupStaysText)
{
    // Renamed before open() so that the first computation already uses the new name.
    renameLocation();
    open();
    QSignalSpy shown(m_reporter.get(), &EVActivityReporter::tableShown);
    choose(m_reporter->dataSelector(), 3);  // by location
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    // A comment with a script element, which the report must show as text and never run.
    const QString comment = QStringLiteral("Netz <script>alert(1)</script> & Co");
    m_reporter->htmlComment()->setText(comment);
    EVReporterWebView *viewer = m_reporter->generateHTMLReport();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(m_reporter->reportPath(),
              m_temp.filePath(QStringLiteral("org.tessivar.Tessivar3/ActivityReport/"
                                             "ActivityReport.html")));
    const QJsonObject read = cells(m_reporter->reportPath());
    const QList<QStringList> rows = m_reporter->exportArray();
    QStringList th;
    for (const QJsonValue &v : read.value(QStringLiteral("th")).toArray())
        th.append(v.toString());
    // The HTML header cells are the export's first row.
    EXPECT_EQ(th, rows.first());
    const QJsonArray body = read.value(QStringLiteral("rows")).toArray();
    // The body holds every export row but the header.
    ASSERT_EQ(body.size(), rows.size() - 1);
    QStringList headings;
    for (int i = 0; i < body.size(); ++i) {
        QStringList line;
        for (const QJsonValue &v : body.at(i).toArray())
            line.append(v.toString());
        EXPECT_EQ(line, rows.at(i + 1)) << i;
        headings.append(line.value(0));
    }
    // The location heading reads back with its markup characters as plain text, followed by a
    // comma and a further name.
    EXPECT_TRUE(headings.contains(QStringLiteral("Wald <b> & \"Wiese\", Bonn")))
        << headings.join('|').toStdString();
    EXPECT_EQ(read.value(QStringLiteral("comment")).toString(), comment);
    // Waits for the viewer to load the page before the test ends and the window is released.
    ASSERT_TRUE(waitUntil([viewer] { return viewer->isLoaded(); }));
}

TEST_F(ActivityReportHtmlTest, ViewerPrintsToPdfAndCopiesTheFolderOnce)
{
    open();
    EVReporterWebView *viewer = m_reporter->generateHTMLReport();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isModal() || viewer->windowModality() == Qt::WindowModal);
    ASSERT_TRUE(waitUntil([viewer] { return viewer->isLoaded(); }));
    // The viewer is shown and given time to draw only when screenshots are being taken.
    if (!qEnvironmentVariableIsEmpty("TESSIVAR_SCREENSHOT_DIR")) {
        // The page reaches the screen a few frames after it loaded.
        viewer->show();
        QTest::qWait(1500);
    }
    screenshot(*viewer, QStringLiteral("report-viewer.png"));

    const QString pdf = m_temp.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(viewer->printTo(&printer));
    const QByteArray info = run(QStringLiteral("pdfinfo"), {pdf});
    // The page count is read from the text after "Pages:" up to the end of that line.
    const QByteArray pages = info.mid(info.indexOf("Pages:") + 6).split('\n').value(0).trimmed();
    EXPECT_GE(pages.toInt(), 1) << info.toStdString();
    const QByteArray text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains("Ppip")) << text.toStdString();

    const QString chosen = m_temp.filePath(QStringLiteral("Chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The scripted open panel answers with the chosen folder.
    m_ui.queueOpenPaths({chosen});
    const QString copy = viewer->copyTo();
    // The report folder is copied into the chosen folder under the name ActivityReport.
    EXPECT_EQ(copy, QDir(chosen).filePath(QStringLiteral("ActivityReport")));
    EXPECT_EQ(m_ui.openRequests().value(0).title, QStringLiteral("Save report to"));
    EXPECT_TRUE(m_ui.openRequests().value(0).chooseDirectories);
    // Only the new copy is opened, once.
    EXPECT_EQ(m_opened, QStringList{copy});
    QFile first(copy + QStringLiteral("/ActivityReport.html"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The first copy's contents are kept to show later that the refused second copy left them
    // unchanged.
    const QByteArray firstContents = first.readAll();
    first.close();

    // A second report, copied into the same folder: refused, the first copy stays.
    m_reporter->htmlComment()->setText(QStringLiteral("second"));
    EVReporterWebView *second = m_reporter->generateHTMLReport();
    ASSERT_TRUE(second);
    // Clears the earlier panel requests and answers, so that the alert count below belongs to the
    // second copy alone.
    m_ui.clear();
    m_ui.queueOpenPaths({chosen});
    EXPECT_TRUE(second->copyTo().isEmpty());
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alertTexts().value(0).contains(QStringLiteral("already exists")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstContents);
    // The refused copy opens nothing.
    EXPECT_EQ(m_opened.size(), 1);
}

TEST_F(ActivityReportHtmlTest, AReportThatCannotBeWrittenIsShownAndOpensNoViewer)
{
    open();
    // A plain file stands where the report's folder would be created, so writing the report fails.
    QFile blocker(m_temp.filePath(QStringLiteral("org.tessivar.Tessivar3")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The type must be registered before QSignalSpy can watch a signal that carries it.
    qRegisterMetaType<EVReporterWebView *>();
    QSignalSpy viewers(m_reporter.get(), &EVActivityReporter::reportViewerOpened);
    EXPECT_EQ(m_reporter->generateHTMLReport(), nullptr);
    EXPECT_EQ(viewers.count(), 0);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    // The one alert names the report that could not be written.
    EXPECT_TRUE(m_ui.alertTexts().value(0).contains(QStringLiteral("ActivityReport")));
}

} // namespace
} // namespace tessivar::test
