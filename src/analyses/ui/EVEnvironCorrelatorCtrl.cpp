#include "analyses/ui/EVEnvironCorrelatorCtrl.h"

#include "analyses/environment/CorrelationReading.h"
#include "analyses/environment/EnvironmentFile.h"
#include "analyses/environment/EnvironmentGuesses.h"
#include "analyses/environment/EnvironmentPreviewModel.h"
#include "analyses/environment/EnvironmentWriteBack.h"
#include "analyses/ui/CorrelationGraphPanel.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/DocumentSelection.h"
#include "mainwindow/DocumentWindowSide.h"
#include "services/SimpleAlert.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

namespace EC = EnvironmentCorrelation;
namespace G = EnvironmentGuesses;

namespace {

// What the worker answers: the counts and the colours of their keys.
struct RunAnswer {
    EC::Outcome outcome;
    QList<QColor> colors;
};

// Fewer selected recordings than this give unreliable results.
constexpr int FewRecordings = 40;
constexpr int TableTab = 1;
const QString AnalysesTab = QStringLiteral("csvAnalyse");

} // namespace
} // namespace tessivar

Q_DECLARE_METATYPE(std::shared_ptr<tessivar::RunAnswer>)

namespace tessivar {

EVEnvironCorrelatorCtrl::EVEnvironCorrelatorCtrl(EVDocument *document, AnalysesServices services,
                                                 QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(QStringLiteral("EVEnvironCorrelatorCtrl"));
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

void EVEnvironCorrelatorCtrl::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *fileRow = new QHBoxLayout;
    auto *load = new QPushButton(tr("Load CSV File…"), central);
    connect(load, &QPushButton::clicked, this, &EVEnvironCorrelatorCtrl::loadCSVFile);
    fileRow->addWidget(load);
    m_fileName = new QLineEdit(central);
    m_fileName->setObjectName(QStringLiteral("fileNameField"));
    m_fileName->setReadOnly(true);
    m_fileName->setPlaceholderText(tr("No environment table loaded"));
    fileRow->addWidget(m_fileName, 1);
    layout->addLayout(fileRow);

    m_tabs = new QTabWidget(central);
    auto *stored = new QWidget(m_tabs);
    auto *storedLayout = new QVBoxLayout(stored);
    m_storedBox = new QCheckBox(tr("Use the values stored in the recordings"), stored);
    connect(m_storedBox, &QCheckBox::toggled, this, &EVEnvironCorrelatorCtrl::setUseStoredValues);
    storedLayout->addWidget(m_storedBox);
    auto *storedText = new QLabel(
        tr("Without a table the wind speed or temperature stored with each recording is "
           "counted, in 10-minute intervals."),
        stored);
    storedText->setWordWrap(true);
    storedLayout->addWidget(storedText);
    storedLayout->addStretch(1);
    m_tabs->addTab(stored, tr("Source"));
    m_tabs->addTab(buildTableTab(), tr("Table"));
    QWidget *analyses = buildAnalysesTab();
    analyses->setObjectName(AnalysesTab);
    m_tabs->addTab(analyses, tr("Analyses"));
    connect(m_tabs, &QTabWidget::currentChanged, this, &EVEnvironCorrelatorCtrl::tabChanged);
    layout->addWidget(m_tabs, 1);

    auto *columns = new QGridLayout;
    m_dateColumn = new QComboBox(central);
    m_windColumn = new QComboBox(central);
    m_dateFormat = new QComboBox(central);
    m_dateFormat->addItems(G::datePatterns());
    m_dateFormat->setCurrentIndex(2);
    m_zone = new QComboBox(central);
    m_zone->addItems(G::zoneTitles());
    m_zone->setCurrentText(
        G::zoneTitle(QDateTime::currentDateTime().offsetFromUtc()));
    m_timeInExtra = new QCheckBox(tr("Time in the next column"), central);
    m_timeOffset = new QLineEdit(QStringLiteral("0"), central);
    m_timeOffset->setValidator(new QIntValidator(-100000, 100000, m_timeOffset));
    m_level = new QComboBox(central);
    m_level->addItems({tr("per species"), tr("per group")});
    m_basis = new QComboBox(central);
    m_basis->addItems({tr("10 minute intervals with activity"), tr("recordings")});
    m_saveValues = new QComboBox(central);
    m_saveValues->addItems({tr("write nothing"), tr("write wind speed into the recordings"),
                            tr("write temperature into the recordings")});
    int row = 0;
    const auto add = [&](const QString &label, QWidget *widget, int column) {
        columns->addWidget(new QLabel(label, central), row, column * 2);
        columns->addWidget(widget, row, column * 2 + 1);
    };
    add(tr("Date/time column:"), m_dateColumn, 0);
    add(tr("Data column:"), m_windColumn, 1);
    ++row;
    add(tr("Date format:"), m_dateFormat, 0);
    add(tr("Time zone:"), m_zone, 1);
    ++row;
    columns->addWidget(m_timeInExtra, row, 1);
    add(tr("Time offset (min):"), m_timeOffset, 1);
    ++row;
    add(tr("Results:"), m_level, 0);
    add(tr("Activity:"), m_basis, 1);
    ++row;
    add(tr("Values:"), m_saveValues, 0);
    auto *correlate = new QPushButton(tr("Correlate"), central);
    correlate->setObjectName(QStringLiteral("correlateButton"));
    correlate->setDefault(true);
    connect(correlate, &QPushButton::clicked, this, &EVEnvironCorrelatorCtrl::startCorrelation);
    columns->addWidget(correlate, row, 3);
    layout->addLayout(columns);
    setCentralWidget(central);
    resize(860, 680);
    updateColumnChoosers();
}

QWidget *EVEnvironCorrelatorCtrl::buildTableTab()
{
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(tab);
    auto *settings = new QHBoxLayout;
    m_encoding = new QComboBox(tab);
    for (const auto &[name, number] : EnvironmentFile::availableEncodings())
        m_encoding->addItem(name, number);
    connect(m_encoding, &QComboBox::activated, this, &EVEnvironCorrelatorCtrl::changeFileEncoding);
    m_lineEnding = new QComboBox(tab);
    m_lineEnding->addItems({tr("LF"), tr("CR+LF"), tr("CR")});
    connect(m_lineEnding, &QComboBox::activated, this, [this] {
        QTimer::singleShot(100, this, &EVEnvironCorrelatorCtrl::updateTableData);
    });
    m_fieldSep = new QComboBox(tab);
    m_fieldSep->addItems({QStringLiteral(";"), QStringLiteral(","), tr("Tab")});
    connect(m_fieldSep, &QComboBox::activated, this, &EVEnvironCorrelatorCtrl::updateTableData);
    m_decimalSep = new QComboBox(tab);
    m_decimalSep->addItems({QStringLiteral(","), QStringLiteral(".")});
    m_startingLine = new QLineEdit(QStringLiteral("1"), tab);
    m_startingLine->setMaximumWidth(60);
    connect(m_startingLine, &QLineEdit::editingFinished, this,
            &EVEnvironCorrelatorCtrl::updateTableData);
    for (auto [label, widget] : std::initializer_list<std::pair<QString, QWidget *>>{
             {tr("Encoding:"), m_encoding},
             {tr("Lines:"), m_lineEnding},
             {tr("Fields:"), m_fieldSep},
             {tr("Decimal:"), m_decimalSep},
             {tr("Starting line:"), m_startingLine}}) {
        settings->addWidget(new QLabel(label, tab));
        settings->addWidget(widget);
    }
    settings->addStretch(1);
    layout->addLayout(settings);
    m_previewText = new QPlainTextEdit(tab);
    m_previewText->setReadOnly(true);
    m_previewText->setMaximumHeight(110);
    m_previewText->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_previewText);
    m_preview = new EnvironmentPreviewModel(this);
    m_previewTable = new QTableView(tab);
    m_previewTable->setModel(m_preview);
    m_previewTable->horizontalHeader()->setMinimumSectionSize(20);
    m_previewTable->horizontalHeader()->setDefaultSectionSize(110);
    m_previewTable->verticalHeader()->setDefaultSectionSize(20);
    QFont small = m_previewTable->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_previewTable->setFont(small);
    layout->addWidget(m_previewTable, 1);
    return tab;
}

QWidget *EVEnvironCorrelatorCtrl::buildAnalysesTab()
{
    // The analyses of the table itself come with their own windows; until then their
    // buttons are shown disabled.
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(tab);
    for (const QString &title : {tr("Gaps in the Time Series"), tr("Nightly Table…"),
                                 tr("Statistics and Box Plots"), tr("Curtailment View"),
                                 tr("Wind Plausibility")}) {
        auto *button = new QPushButton(title, tab);
        button->setEnabled(false);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return tab;
}

void EVEnvironCorrelatorCtrl::showEvent(QShowEvent *event)
{
    ChildWindowController::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        QTimer::singleShot(0, this, &EVEnvironCorrelatorCtrl::windowDidLoad);
    }
}

void EVEnvironCorrelatorCtrl::alert(const QString &title, const QString &text,
                                    bool informational)
{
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
    if (paths.isEmpty() || !EnvironmentFile::canPick(paths.first(), false))
        return;
    loadFile(paths.first());
}

void EVEnvironCorrelatorCtrl::loadFile(const QString &path)
{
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
    m_encoding->setCurrentIndex(m_encoding->findData(int(text->encoding)));
    m_previewText->setPlainText(EnvironmentFile::previewText(m_rawText));
    m_lineEnding->setCurrentIndex(int(G::lineEndingOf(m_rawText)));
    updateTableData();
}

void EVEnvironCorrelatorCtrl::changeFileEncoding()
{
    const auto encoding = TextCodec::fromNumber(
        EnvironmentFile::numberFromEncodingName(m_encoding->currentText()));
    auto text = encoding ? EnvironmentFile::read(m_fileName->text(), *encoding)
                         : Result<QString>(Error(QString()));
    // A failed read leaves no text; the table build then says there is not enough data.
    m_rawText = text ? *text : QString();
    if (!m_rawText.isEmpty())
        m_previewText->setPlainText(EnvironmentFile::previewText(m_rawText));
    updateTableData();
}

void EVEnvironCorrelatorCtrl::updateTableData()
{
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
    const QChar separator = m_fieldSep->currentIndex() <= 1
                                ? m_fieldSep->currentText().at(0)
                                : QLatin1Char('\t');
    auto table = EnvironmentTable::split(
        m_rawText, EnvironmentTable::LineEnding(m_lineEnding->currentIndex()), separator);
    if (table->rowCount() <= 1) {
        notEnough();
        return;
    }
    const auto header = G::headerRow(m_startingLine->text(), table->rowCount());
    if (!header) {
        // Without a header row there is no table to read: nothing is previewed or run.
        m_table.reset();
        m_preview->setTable(nullptr, 0, {});
        updateColumnChoosers();
        alert(tr("Starting line"), header.errorMessage());
        return;
    }
    m_table = table;
    m_headerRow = *header;
    const G::Columns columns = G::columnTitles(*m_table, m_headerRow);
    m_preview->setTable(m_table, m_headerRow, columns.titles);
    updateColumnChoosers();
    if (!m_useStoredValues)
        m_tabs->setCurrentIndex(TableTab);
    if (columns.tooWide)
        alert(tr("Too many columns"),
              tr("Too many columns in the CSV file. To avoid UI stalling only the first 40 "
                 "columns are displayed. Maybe something went wrong with the CSV import?"));
    if (m_table->rowCount() < 30)
        alert(tr("Limited data"),
              tr("The data file contained less than 30 data rows. This seems not much, maybe "
                 "you chose the wrong file?"),
              true);
}

void EVEnvironCorrelatorCtrl::updateColumnChoosers()
{
    const QStringList titles = m_preview->columnCount() > 0 ? [this] {
        QStringList t;
        for (int c = 0; c < m_preview->columnCount(); ++c)
            t.append(m_preview->headerData(c, Qt::Horizontal).toString());
        return t;
    }()
                                                            : QStringList();
    m_dateColumn->clear();
    m_dateColumn->addItem(tr("choose column"));
    m_dateColumn->addItems(titles);
    if (!m_useStoredValues) {
        m_windColumn->clear();
        m_windColumn->addItem(tr("choose column"));
        m_windColumn->addItems(titles);
    }
    if (!m_table || titles.isEmpty())
        return;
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
    if (m_useStoredValues == on)
        return;
    m_useStoredValues = on;
    if (m_storedBox->isChecked() != on)
        m_storedBox->setChecked(on);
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
    if (m_tabs->widget(index) && m_tabs->widget(index)->objectName() == AnalysesTab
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
    return m_decimalSep->currentIndex() == 1 ? QLatin1Char('.') : QLatin1Char(',');
}

TableReading EVEnvironCorrelatorCtrl::reading() const
{
    TableReading r;
    r.dateColumn = m_dateColumn->currentIndex() - 1;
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
    s.level = EC::Level(std::clamp(m_level->currentIndex(), 0, 1));
    s.basis = EC::Basis(std::clamp(m_basis->currentIndex(), 0, 1));
    s.offsetMinutes = m_timeOffset->text().toInt();
    s.writeBack = EC::WriteBack(std::clamp(m_saveValues->currentIndex(), 0, 2));
    s.allKey = tr("All");
    return s;
}

void EVEnvironCorrelatorCtrl::startCorrelation()
{
    EVDocument *doc = document();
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
    m_runRecordings = recordings;
    m_runSettings = settings();
    m_runStored = false;
    m_run->start([columns, plan = *plan, recordings, settings = m_runSettings](
                     const Store &store, const CancellationToken &token,
                     const GraphReader::Progress &progress) -> Result<QVariant> {
        auto snapshot = CorrelationReading::read(store, recordings, settings.level,
                                                 CorrelationReading::StoredValue::None, token);
        if (!snapshot)
            return snapshot.error();
        auto answer = std::make_shared<RunAnswer>();
        answer->outcome = EC::correlate(*columns, plan, *snapshot, settings, token, progress);
        answer->colors = snapshot->colors;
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
    if (!answer || answer->outcome.cancelled)
        return;
    EC::Outcome &outcome = answer->outcome;
    // The values go back only after a complete run: clearing and writing are one step.
    if (m_runSettings.writeBack != EC::WriteBack::Nothing && document()
        && document()->managedObjectContext())
        EnvironmentWriteBack::write(*document()->managedObjectContext(), m_runSettings.writeBack,
                                    m_runRecordings, outcome.written);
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
    showResults(std::move(outcome), answer->colors);
}

void EVEnvironCorrelatorCtrl::showResults(EC::Outcome outcome, const QList<QColor> &colors)
{
    const QString text =
        EC::resultsText(outcome, m_windColumn->currentText(),
                        decimalSeparator(), tr("Sum"));
    const qsizetype withoutData = outcome.withoutData;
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
    QGuiApplication::clipboard()->setText(text);
}

} // namespace tessivar
