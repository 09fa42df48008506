/*
 * Builds the environment correlation window: a file row, three tabs (Source, Table, Analyses) and
 * a grid of column, date, time and output settings, and connects each control to a slot of
 * EVEnvironCorrelatorCtrl. Loading a file, the table's reading settings and the Correlate button
 * all call slots that live elsewhere in the class. The preview table shows an
 * EnvironmentPreviewModel owned by the window. The two tab builders parent their pages to m_tabs,
 * so buildWindow must create m_tabs before it calls them, and updateColumnChoosers runs last, once
 * every chooser exists.
 */
#include "analyses/environment/EnvironmentFile.h"
#include "analyses/environment/EnvironmentGuesses.h"
#include "analyses/environment/EnvironmentPreviewModel.h"
#include "analyses/ui/EVEnvironCorrelatorCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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

// The widgets of the environment correlation window and what each control calls.

namespace tessivar {

namespace G = EnvironmentGuesses;

// Every widget is a child of one central widget, so Qt deletes them with the window; the fields
// set here (m_fileName, m_tabs, the choosers) are read later by the connected slots.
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

    // Created before buildTableTab and buildAnalysesTab, which both use m_tabs as the parent of
    // their pages.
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
    analyses->setObjectName(AnalysesTabName);
    m_tabs->addTab(analyses, tr("Analyses"));
    // tabChanged receives the index of the newly shown page on each switch.
    connect(m_tabs, &QTabWidget::currentChanged, this, &EVEnvironCorrelatorCtrl::tabChanged);
    layout->addWidget(m_tabs, 1);

    auto *columns = new QGridLayout;
    m_dateColumn = new QComboBox(central);
    m_windColumn = new QComboBox(central);
    m_dateFormat = new QComboBox(central);
    // The patterns come from EnvironmentGuesses; the third one is preselected.
    m_dateFormat->addItems(G::datePatterns());
    m_dateFormat->setCurrentIndex(2);
    m_zone = new QComboBox(central);
    m_zone->addItems(G::zoneTitles());
    // G::zoneTitle is given this machine's current offset from UTC in seconds; if no entry carries
    // the returned title, setCurrentText leaves the first entry selected.
    m_zone->setCurrentText(
        G::zoneTitle(QDateTime::currentDateTime().offsetFromUtc()));
    m_timeInExtra = new QCheckBox(tr("Time in the next column"), central);
    m_timeOffset = new QLineEdit(QStringLiteral("0"), central);
    // Whole minutes from -100000 to 100000; the validator is parented to the field and is deleted
    // with it.
    m_timeOffset->setValidator(new QIntValidator(-100000, 100000, m_timeOffset));
    m_level = new QComboBox(central);
    m_level->addItems({tr("per species"), tr("per group")});
    m_basis = new QComboBox(central);
    m_basis->addItems({tr("10 minute intervals with activity"), tr("recordings")});
    m_saveValues = new QComboBox(central);
    m_saveValues->addItems({tr("write nothing"), tr("write wind speed into the recordings"),
                            tr("write temperature into the recordings")});
    int row = 0;
    // Each row holds two label/widget pairs: pair 0 uses grid columns 0 and 1, pair 1 uses grid
    // columns 2 and 3; row is captured by reference, so each ++row below moves the following pairs
    // down.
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
    // The checkbox has no label of its own and sits in grid column 1, under the date format
    // chooser, on the same row as the time offset pair.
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
    // The button takes grid column 3 of the last row, beside the Values pair.
    columns->addWidget(correlate, row, 3);
    layout->addLayout(columns);
    setCentralWidget(central);
    resize(860, 680);
    // Runs only after the date and data column choosers above exist.
    updateColumnChoosers();
}

// Builds the Table page: a row of reading settings, a raw text preview and a table over the
// preview model; encoding, line ending, field separator and starting line changes each lead to a
// new reading of the file.
QWidget *EVEnvironCorrelatorCtrl::buildTableTab()
{
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(tab);
    auto *settings = new QHBoxLayout;
    m_encoding = new QComboBox(tab);
    // Each entry keeps the encoding's number as item data next to its display name.
    for (const auto &[name, number] : EnvironmentFile::availableEncodings())
        m_encoding->addItem(name, number);
    connect(m_encoding, &QComboBox::activated, this, &EVEnvironCorrelatorCtrl::changeFileEncoding);
    m_lineEnding = new QComboBox(tab);
    m_lineEnding->addItems({tr("LF"), tr("CR+LF"), tr("CR")});
    connect(m_lineEnding, &QComboBox::activated, this, [this] {
        // The reload follows 100 ms later; with this as context object, Qt drops the timer call if
        // the window is gone by then.
        QTimer::singleShot(100, this, &EVEnvironCorrelatorCtrl::updateTableData);
    });
    m_fieldSep = new QComboBox(tab);
    m_fieldSep->addItems({QStringLiteral(";"), QStringLiteral(","), tr("Tab")});
    connect(m_fieldSep, &QComboBox::activated, this, &EVEnvironCorrelatorCtrl::updateTableData);
    m_decimalSep = new QComboBox(tab);
    m_decimalSep->addItems({QStringLiteral(","), QStringLiteral(".")});
    m_startingLine = new QLineEdit(QStringLiteral("1"), tab);
    m_startingLine->setMaximumWidth(60);
    // editingFinished fires on Enter or when the field loses focus, so typing alone does not
    // reload.
    connect(m_startingLine, &QLineEdit::editingFinished, this,
            &EVEnvironCorrelatorCtrl::updateTableData);
    // Each label is placed directly before its control in the one settings row.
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
    // The model is parented to the window rather than to the page.
    m_preview = new EnvironmentPreviewModel(this);
    m_previewTable = new QTableView(tab);
    m_previewTable->setModel(m_preview);
    m_previewTable->horizontalHeader()->setMinimumSectionSize(20);
    m_previewTable->horizontalHeader()->setDefaultSectionSize(110);
    m_previewTable->verticalHeader()->setDefaultSectionSize(20);
    QFont small = m_previewTable->font();
    // The table font is 90 % of its default point size, e.g. 10 pt becomes 9 pt.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_previewTable->setFont(small);
    layout->addWidget(m_previewTable, 1);
    return tab;
}

QWidget *EVEnvironCorrelatorCtrl::buildAnalysesTab()
{
    // The analyses of the table itself, each handed the table and its reading.
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(tab);
    // Each title pairs with the HandOffAction handOff receives; the list order is the order of the
    // buttons on the page.
    const QList<std::pair<QString, HandOffAction>> actions = {
        {tr("Gaps in the Time Series"), HandOffAction::Gaps},
        {tr("Nightly Table…"), HandOffAction::NightlyTable},
        {tr("Statistics and Box Plots"), HandOffAction::Statistics},
        {tr("Curtailment View"), HandOffAction::Tether},
        {tr("Wind Plausibility"), HandOffAction::Plausibility}};
    for (const auto &[title, action] : actions) {
        auto *button = new QPushButton(title, tab);
        // The action is copied into the lambda, so every button keeps its own value after the loop
        // ends.
        connect(button, &QPushButton::clicked, this, [this, a = action] { handOff(a); });
        // m_handOffButtons keeps the buttons in the same order as the list above.
        m_handOffButtons.append(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return tab;
}

} // namespace tessivar
