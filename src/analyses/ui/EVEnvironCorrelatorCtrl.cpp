/*
 * Runs the environment correlation window. Loading a file fills m_rawText and sets the encoding
 * and line-ending popups. updateTableData then splits that text into m_table with m_headerRow,
 * fills the preview and refills the column choosers with guesses. startCorrelation checks the
 * selection and the table, plans the table read, and starts a worker job through GraphReadRun with
 * captured copies of its inputs. runFinished comes back on the GUI thread to write values back,
 * show notices, fill the chart and copy the text. m_runRecordings, m_runSettings and m_runStored
 * record what the run was started with, so later changes to the popups do not affect how its
 * answer is handled.
 */
#include "analyses/ui/EVEnvironCorrelatorCtrl.h"

#include "analyses/environment/CorrelationReading.h"
#include "analyses/environment/EnvironmentFile.h"
#include "analyses/environment/EnvironmentGuesses.h"
#include "analyses/environment/EnvironmentPreviewModel.h"
#include "analyses/environment/EnvironmentWriteBack.h"
#include "analyses/ui/AnalysisHandOffs.h"
#include "analyses/ui/CorrelationGraphPanel.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "services/SimpleAlert.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

namespace tessivar {

namespace EC = EnvironmentCorrelation;
namespace G = EnvironmentGuesses;

namespace {

// What the worker answers: the counts and the colours of their keys.
struct RunAnswer {
    // Filled on the worker; runFinished drops the whole answer when its cancelled flag is set.
    EC::Outcome outcome;
    // Taken from the snapshot read on the worker and handed to the graph panel together with the
    // counts.
    QList<QColor> colors;
};

// Fewer selected recordings than this give unreliable results.
constexpr int FewRecordings = 40;
// Index of the table tab; updateTableData switches to it after a successful split unless stored
// values are used.
constexpr int TableTab = 1;

} // namespace
} // namespace tessivar

// Lets the worker's answer travel inside the QVariant the run returns. The macro must sit at
// global scope, which is why the namespace is closed and reopened around it. Only the pointer is
// held, so the outcome is not copied into the variant.
Q_DECLARE_METATYPE(std::shared_ptr<tessivar::RunAnswer>)

namespace tessivar {

// Widgets are built first, then the graph panel and the run; the answer of every run comes back
// through runFinished.
EVEnvironCorrelatorCtrl::EVEnvironCorrelatorCtrl(EVDocument *document, AnalysesServices services,
                                                 QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(QStringLiteral("EVEnvironCorrelatorCtrl"));
    // A null document gives a title made of the suffix alone.
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    buildWindow();
    m_graph = new CorrelationGraphPanel(document, services, this);
    m_run = new GraphReadRun(document, m_services.ui, this, tr("Correlating…"),
                             tr("The correlation could not be computed"));
    connect(m_run, &GraphReadRun::finished, this, &EVEnvironCorrelatorCtrl::runFinished);
}

QString EVEnvironCorrelatorCtrl::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - Environmental correlation");
}

// Packages the current table, which may be null, with the reading and header row. The value
// column's title is added only when an item past 0 is chosen.
void EVEnvironCorrelatorCtrl::handOff(HandOffAction action)
{
    if (!document())
        return;
    AnalysisBundle bundle;
    bundle.table = m_table;
    bundle.reading = reading();
    bundle.startAt = m_headerRow;
    if (m_windColumn->currentIndex() > 0)
        bundle.dataTitle = m_windColumn->currentText();
    AnalysisHandOffs::run(action, *document(), m_services, std::move(bundle), this);
}

void EVEnvironCorrelatorCtrl::showEvent(QShowEvent *event)
{
    ChildWindowController::showEvent(event);
    // The flag makes windowDidLoad run once, on the first show. The zero-delay timer defers it
    // until control returns to the event loop, so the window is shown before any alert it raises.
    if (!m_loaded) {
        m_loaded = true;
        QTimer::singleShot(0, this, &EVEnvironCorrelatorCtrl::windowDidLoad);
    }
}

void EVEnvironCorrelatorCtrl::alert(const QString &title, const QString &text,
                                    bool informational)
{
    // Without a UI service the alert is dropped; informational chooses the milder style.
    if (m_services.ui)
        m_services.ui->alert(simpleAlert(informational ? AlertStyle::Informational
                                                       : AlertStyle::Warning,
                                         title, text, this));
}

void EVEnvironCorrelatorCtrl::windowDidLoad()
{
    EVDocument *doc = document();
    if (!doc)
        return;
    const QList<ObjectId> selected = doc->selection()->selectedRecordings();
    // With nothing selected, every listed recording is selected, through the window side when
    // there is one and on the selection object otherwise.
    if (selected.isEmpty()) {
        const QList<ObjectId> listed = doc->selection()->recordingSet();
        if (doc->windowSide())
            doc->windowSide()->selectRecordings(listed);
        else
            doc->selection()->setSelectedRecordings(listed);
    } else if (selected.size() < FewRecordings) {
        alert(tr("Only few recordings"),
              tr("Only a few recordings were selected. You may get unreliable results if you "
                 "have only such few recordings."));
    }
}

void EVEnvironCorrelatorCtrl::loadCSVFile()
{
    if (!m_services.ui)
        return;
    PanelRequest request;
    request.title = tr("Load environment data");
    request.nameFilters = {tr("CSV files (*.csv *.CSV)")};
    request.window = this;
    const QStringList paths = m_services.ui->openPanel(request);
    // Only the first path is used; a file that canPick refuses is dropped here without a message.
    if (paths.isEmpty() || !EnvironmentFile::canPick(paths.first(), false))
        return;
    loadFile(paths.first());
}

void EVEnvironCorrelatorCtrl::loadFile(const QString &path)
{
    // The name is shown even when the read fails; changeFileEncoding rereads the file named in
    // this field.
    m_fileName->setText(path);
    auto text = EnvironmentFile::read(path);
    if (!text) {
        alert(tr("Problem with data file"),
              tr("The csv file couldn't be read properly. Please send it to Quillfen for "
                 "further examination.")
                  + QStringLiteral("\n\n") + text.errorMessage());
        return;
    }
    m_rawText = text->text;
    // findData gives -1 for an encoding that is not in the popup, which leaves the popup with no
    // selection.
    m_encoding->setCurrentIndex(m_encoding->findData(int(text->encoding)));
    m_previewText->setPlainText(EnvironmentFile::previewText(m_rawText));
    // The line-ending popup follows the text before the split, so updateTableData splits with it.
    m_lineEnding->setCurrentIndex(int(G::lineEndingOf(m_rawText)));
    updateTableData();
}

void EVEnvironCorrelatorCtrl::changeFileEncoding()
{
    // The popup's name goes to a number and then to a codec; an unknown name gives no codec and an
    // empty result.
    const auto encoding = TextCodec::fromNumber(
        EnvironmentFile::numberFromEncodingName(m_encoding->currentText()));
    auto text = encoding ? EnvironmentFile::read(m_fileName->text(), *encoding)
                         : Result<QString>(Error(QString()));
    // A failed read leaves no text; the table build then says there is not enough data.
    m_rawText = text ? *text : QString();
    // An empty text keeps the old preview, while the table is still rebuilt and reported as too
    // small.
    if (!m_rawText.isEmpty())
        m_previewText->setPlainText(EnvironmentFile::previewText(m_rawText));
    updateTableData();
}

void EVEnvironCorrelatorCtrl::updateTableData()
{
    // Clears the table, preview and choosers before the alert, so no stale table remains for a
    // correlation.
    const auto notEnough = [this] {
        m_table.reset();
        m_preview->setTable(nullptr, 0, {});
        updateColumnChoosers();
        alert(tr("Not enough data"),
              tr("The CSV file contains not enough data to run a correlation. Please select "
                 "another CSV file."));
    };
    if (m_rawText.isEmpty()) {
        notEnough();
        return;
    }
    // Items 0 and 1 carry their separator as the first character of their text; any later item
    // means tab, so index 2 gives '\t'.
    const QChar separator = m_fieldSep->currentIndex() <= 1
                                ? m_fieldSep->currentText().at(0)
                                : QLatin1Char('\t');
    auto table = EnvironmentTable::split(
        m_rawText, EnvironmentTable::LineEnding(m_lineEnding->currentIndex()), separator);
    // A single row, or none, counts as no data, since a header alone has nothing to correlate.
    if (table->rowCount() <= 1) {
        notEnough();
        return;
    }
    // Reads the starting-line text against the row count; on failure its message is shown.
    const auto header = G::headerRow(m_startingLine->text(), table->rowCount());
    if (!header) {
        // Without a header row there is no table to read: nothing is previewed or run.
        m_table.reset();
        m_preview->setTable(nullptr, 0, {});
        updateColumnChoosers();
        alert(tr("Starting line"), header.errorMessage());
        return;
    }
    // The table is kept only after the header is read, so m_table and m_headerRow change together
    // here.
    m_table = table;
    m_headerRow = *header;
    const G::Columns columns = G::columnTitles(*m_table, m_headerRow);
    m_preview->setTable(m_table, m_headerRow, columns.titles);
    updateColumnChoosers();
    // In stored-values mode the tab is not switched.
    if (!m_useStoredValues)
        m_tabs->setCurrentIndex(TableTab);
    if (columns.tooWide)
        alert(tr("Too many columns"),
              tr("Too many columns in the CSV file. To avoid UI stalling only the first 40 "
                 "columns are displayed. Maybe something went wrong with the CSV import?"));
    // rowCount counts every split line, the header and the lines above it included; 29 lines give
    // the informational alert.
    if (m_table->rowCount() < 30)
        alert(tr("Limited data"),
              tr("The data file contained less than 30 data rows. This seems not much, maybe "
                 "you chose the wrong file?"),
              true);
}

void EVEnvironCorrelatorCtrl::updateColumnChoosers()
{
    // The titles come from the preview model's header, so the choosers offer the columns the
    // preview shows.
    const QStringList titles = m_preview->columnCount() > 0 ? [this] {
        QStringList t;
        for (int c = 0; c < m_preview->columnCount(); ++c)
            t.append(m_preview->headerData(c, Qt::Horizontal).toString());
        return t;
    }()
                                                            : QStringList();
    m_dateColumn->clear();
    // Item 0 is a placeholder, so column c is item c+1; reading() subtracts 1, which gives -1 when
    // nothing is chosen.
    m_dateColumn->addItem(tr("choose column"));
    m_dateColumn->addItems(titles);
    // In stored-values mode the value popup holds the two stored kinds and is left alone.
    if (!m_useStoredValues) {
        m_windColumn->clear();
        m_windColumn->addItem(tr("choose column"));
        m_windColumn->addItems(titles);
    }
    if (!m_table || titles.isEmpty())
        return;
    // The guesses pick the date column, the pattern, the value column and the decimal separator; a
    // pattern or separator is set only when one is guessed.
    const G::Guess guess = G::guess(*m_table, m_headerRow, titles, m_useStoredValues);
    m_dateColumn->setCurrentIndex(guess.dateItem);
    if (guess.patternItem)
        m_dateFormat->setCurrentIndex(*guess.patternItem);
    if (!m_useStoredValues)
        m_windColumn->setCurrentIndex(guess.valueItem);
    if (guess.decimalItem)
        m_decimalSep->setCurrentIndex(*guess.decimalItem);
}

void EVEnvironCorrelatorCtrl::setUseStoredValues(bool on)
{
    // The box is set only when it differs, and only after m_useStoredValues is updated, so a call
    // back from the box ends at this early return.
    if (m_useStoredValues == on)
        return;
    m_useStoredValues = on;
    if (m_storedBox->isChecked() != on)
        m_storedBox->setChecked(on);
    // Turning stored values on drops the table. The value popup then lists wind speed (item 0) and
    // temperature (item 1), which correlateWithStoredData maps to the stored kinds.
    if (on) {
        m_windColumn->clear();
        m_windColumn->addItems({tr("wind speed [m/s]"), tr("temperature [°C]")});
        m_table.reset();
        m_preview->setTable(nullptr, 0, {});
        m_tabs->setCurrentIndex(0);
    } else if (!m_rawText.isEmpty()) {
        updateTableData();
    } else {
        updateColumnChoosers();
    }
}

void EVEnvironCorrelatorCtrl::tabChanged(int index)
{
    // Refuses the analyses tab when no table can be analysed and goes back to the last tab; the
    // blocker stops m_tabs from signalling that switch back.
    if (m_tabs->widget(index) && m_tabs->widget(index)->objectName() == AnalysesTabName
        && !G::canAnalyse(m_table.get())) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_lastTab);
        alert(tr("No CSV data"),
              tr("No CSV data loaded or only too few lines in csv file. Analysis functions "
                 "are not available."),
              true);
        return;
    }
    m_lastTab = index;
}

QChar EVEnvironCorrelatorCtrl::decimalSeparator() const
{
    // Item 1 means a point; every other index, -1 included, gives a comma.
    return m_decimalSep->currentIndex() == 1 ? QLatin1Char('.') : QLatin1Char(',');
}

TableReading EVEnvironCorrelatorCtrl::reading() const
{
    TableReading r;
    r.dateColumn = m_dateColumn->currentIndex() - 1;
    // With stored values the value column is -1, since the table is not read for values.
    r.valueColumn = m_useStoredValues ? -1 : m_windColumn->currentIndex() - 1;
    r.timeInExtraColumn = m_timeInExtra->isChecked();
    r.datePattern = m_dateFormat->currentText();
    r.zone = m_zone->currentText();
    r.decimalSeparator = decimalSeparator();
    return r;
}

EC::Settings EVEnvironCorrelatorCtrl::settings() const
{
    EC::Settings s;
    // The indexes are clamped into the enum ranges, so an empty popup (-1) gives the first value.
    s.level = EC::Level(std::clamp(m_level->currentIndex(), 0, 1));
    s.basis = EC::Basis(std::clamp(m_basis->currentIndex(), 0, 1));
    // toInt gives 0 for text that is not a number.
    s.offsetMinutes = m_timeOffset->text().toInt();
    s.writeBack = EC::WriteBack(std::clamp(m_saveValues->currentIndex(), 0, 2));
    s.allKey = tr("All");
    return s;
}

void EVEnvironCorrelatorCtrl::startCorrelation()
{
    EVDocument *doc = document();
    // One run at a time: a start while a run is going does nothing.
    if (!doc || m_run->isRunning())
        return;
    const QList<ObjectId> recordings = doc->selection()->selectedRecordings();
    if (recordings.isEmpty()) {
        alert(tr("No recordings selected"),
              tr("Please select recordings for calculating a correlation."));
        return;
    }
    if (m_useStoredValues) {
        correlateWithStoredData(recordings);
        return;
    }
    // Without a table, it tells the user and falls back to the values stored in the recordings.
    if (!m_table) {
        alert(tr("No CSV was selected"),
              tr("No CSV file was selected. I will try to use values stored for each "
                 "recording."));
        correlateWithStoredData(recordings);
        return;
    }
    const TableReading tableReading = reading();
    const auto columns = m_table->columns(tableReading);
    const auto plan = EC::planTable(*m_table, *columns, tableReading, m_headerRow);
    if (!plan) {
        alert(EC::problemTitle(plan.error().code), plan.errorMessage());
        return;
    }
    // Any answer but Continue (button 0), Cancel included, stops before the run starts.
    if (plan->strangeInterval && m_services.ui) {
        Alert ask;
        ask.style = AlertStyle::Informational;
        ask.title = tr("Strange time intervals");
        ask.text = tr("The time intervals of environmental measurements are neither 5 nor 10 "
                      "minutes or there are gaps in the time series. I can continue and "
                      "assume either 5 or 10 min intervals, whatever is closer to the measured "
                      "interval.");
        ask.buttons = {tr("Continue"), tr("Cancel")};
        ask.cancelButton = 1;
        ask.window = this;
        if (m_services.ui->alert(ask) != 0)
            return;
    }
    // Saved for runFinished, which reads them after the popups may have changed.
    m_runRecordings = recordings;
    m_runSettings = settings();
    m_runStored = false;
    // The lambda runs on the worker and captures only values, never a widget.
    m_run->start([columns, plan = *plan, recordings, settings = m_runSettings](
                     const Store &store, const CancellationToken &token,
                     const GraphReader::Progress &progress) -> Result<QVariant> {
        // StoredValue::None: the recordings' activity is read and matched to the table's values,
        // not to stored ones.
        auto snapshot = CorrelationReading::read(store, recordings, settings.level,
                                                 CorrelationReading::StoredValue::None, token);
        if (!snapshot)
            return snapshot.error();
        auto answer = std::make_shared<RunAnswer>();
        answer->outcome = EC::correlate(*columns, plan, *snapshot, settings, token, progress);
        answer->colors = snapshot->colors;
        // A cancel noticed after correlate returned still marks the answer, so runFinished drops
        // it.
        answer->outcome.cancelled = answer->outcome.cancelled || token.isCancelled();
        return QVariant::fromValue(answer);
    });
}

void EVEnvironCorrelatorCtrl::correlateWithStoredData(const QList<ObjectId> &recordings)
{
    m_runRecordings = recordings;
    m_runSettings = settings();
    m_runSettings.writeBack = EC::WriteBack::Nothing;  // the values are the recordings' own
    m_runStored = true;
    // Item 0 is wind speed; any other index means temperature.
    const auto stored = m_windColumn->currentIndex() == 0
                            ? CorrelationReading::StoredValue::WindSpeed
                            : CorrelationReading::StoredValue::Temperature;
    m_run->start([recordings, stored, settings = m_runSettings](
                     const Store &store, const CancellationToken &token,
                     const GraphReader::Progress &) -> Result<QVariant> {
        auto snapshot =
            CorrelationReading::read(store, recordings, settings.level, stored, token);
        if (!snapshot)
            return snapshot.error();
        auto answer = std::make_shared<RunAnswer>();
        // Passes the computer's zone, not the zone chosen for the table.
        answer->outcome = EC::correlateWithStoredData(*snapshot, settings,
                                                      QTimeZone::systemTimeZone(), token);
        answer->colors = snapshot->colors;
        answer->outcome.cancelled = answer->outcome.cancelled || token.isCancelled();
        return QVariant::fromValue(answer);
    });
}

void EVEnvironCorrelatorCtrl::runFinished(const QVariant &value)
{
    const auto answer = value.value<std::shared_ptr<RunAnswer>>();
    // An empty value or a cancelled answer returns before anything is written or shown.
    if (!answer || answer->outcome.cancelled)
        return;
    EC::Outcome &outcome = answer->outcome;
    // The values go back only after a complete run: clearing and writing are one step.
    if (m_runSettings.writeBack != EC::WriteBack::Nothing && document()
        && document()->managedObjectContext())
        EnvironmentWriteBack::write(*document()->managedObjectContext(), m_runSettings.writeBack,
                                    m_runRecordings, outcome.written);
    // These notices concern the table only; stored runs report recordings without data in
    // showResults instead.
    if (!m_runStored) {
        if (outcome.beyondData)
            alert(tr("Activity beyond environmental data"),
                  tr("Some activity was recorded before or after sampling of environmental "
                     "data was conducted. Maybe you have not used the correct CSV file?"),
                  true);
        if (outcome.uncorrelated > 0)
            alert(tr("Gaps in environmental data"),
                  tr("There were gaps in the environmental data and %1 recordings weren't "
                     "correlated.")
                      .arg(outcome.uncorrelated),
                  true);
        if (outcome.unreadableRows > 0)
            alert(tr("Unreadable dates"),
                  tr("%1 rows of the table had a date that could not be read with the chosen "
                     "date format and were left out.")
                      .arg(outcome.unreadableRows),
                  true);
    }
    // The outcome is moved, since it is not used after this call.
    showResults(std::move(outcome), answer->colors);
}

void EVEnvironCorrelatorCtrl::showResults(EC::Outcome outcome, const QList<QColor> &colors)
{
    // The text is built before the outcome is moved into the graph; withoutData and total are read
    // first for the same reason.
    const QString text =
        EC::resultsText(outcome, m_windColumn->currentText(),
                        decimalSeparator(), tr("Sum"));
    const qsizetype withoutData = outcome.withoutData;
    // The total is the BinCount of the first counts row; with no rows it is 0.
    const qint64 total = outcome.counts.empty() ? 0 : outcome.counts.front()[EC::BinCount];
    m_graph->showResults(std::move(outcome), colors, m_windColumn->currentText(),
                         m_runSettings.basis);
    m_graph->setChartTitle(tr("Korrelation basierend auf %1 Datensätzen").arg(total));
    m_graph->open();
    if (m_runStored && withoutData > 0)
        alert(tr("Recordings without data"),
              tr("%1 recordings had no environmental data set and were ignored for the "
                 "correlation.")
                  .arg(withoutData));
    // The clipboard gets the results text after the chart is open.
    QGuiApplication::clipboard()->setText(text);
}

} // namespace tessivar
