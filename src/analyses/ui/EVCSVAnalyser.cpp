/*
 * Runs three analyses on the table in the bundle that setBundle stores: time gaps, value
 * statistics for all rows and for night rows, and curtailment counts. Each entry method records
 * the first data row in m_startAt and sizes the window. Gaps and statistics fix the window at a
 * narrow size, while the curtailment graph widens it and switches to its tab. Every curtailment
 * control is wired to redrawStopGraph. That method counts only once there is a table and
 * algoGraphStartingAt has built the sun data. Problems appear as warning alerts through the ui
 * service, and nothing is shown when there is no such service.
 */
#include "analyses/ui/EVCSVAnalyser.h"

#include "analyses/environment/NightlyTable.h"
#include "analyses/environment/TableGaps.h"
#include "analyses/environment/ValueStatistics.h"
#include "analyses/ui/EVBoxPlotView.h"
#include "analyses/ui/EVWEATetherView.h"
#include "base/SafeFile.h"
#include "export/ui/ChartImageSave.h"
#include "mainwindow/document/EVDocument.h"
#include "model/EVSunTimes.h"
#include "services/CsvSeparators.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <variant>

namespace tessivar {

namespace {

// The narrow size is fixed for the gaps and statistics views. The wide pair bounds the window
// while the curtailment tab is in use.
const QSize NarrowSize(350, 465);
const QSize WideMinimum(730, 465);
const QSize WideMaximum(1400, 1200);

struct FieldRow {
    const char *caption;
    const char *all;    // object name of the all-rows field; null: none
    const char *night;  // object name of the night field; null: none
};
// This table drives the statistics grid. Each non-null name becomes a label's object name, and
// showStatistics finds the labels by these same strings, so the two must match. Average has no
// night field.
const FieldRow StatisticsRows[] = {
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Count"), "dataCount", "nightCount"},
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Maximum"), "dataMaximum", "nightMaximum"},
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Upper quartile"), "dataUpperQuart", "nightUpper"},
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Median"), "dataMedian", "nightMedian"},
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Lower quartile"), "dataLowerQuart", "nightLower"},
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Minimum"), "dataMinimum", "nightMinimum"},
    {QT_TRANSLATE_NOOP("EVCSVAnalyser", "Average"), "dataAverage", nullptr},
};

// A whole number from the start of a pop-up item's title ("+2 h" is 2).
int titleHours(const QComboBox *box)
{
    // A word that is not a number gives 0, so "until sunrise" reads as 0. "-3 h" reads as -3.
    return box->currentText().section(QLatin1Char(' '), 0, 0).toInt();
}

// A comma counts as the decimal point, so "3,5" gives 3.5. Unparseable text gives 0.
float fieldNumber(const QLineEdit *field)
{
    QString text = field->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text.toFloat();
}

QStringList csvFilters()
{
    return {EVCSVAnalyser::tr("Tables (*.csv *.txt)")};
}

} // namespace

EVCSVAnalyser::EVCSVAnalyser(EVDocument *document, AnalysesServices services, QWidget *parent)
    : QMainWindow(parent), m_document(document), m_services(services)
{
    setObjectName(Layout);
    // Closing only hides the window. It and its state are kept.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildWindow();
    // Without a document, no title is set.
    if (document)
        setWindowTitle(windowTitleForDocumentDisplayName(document->displayName()));
}

EVCSVAnalyser::~EVCSVAnalyser() = default;

QString EVCSVAnalyser::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - CSV Analysis");
}

void EVCSVAnalyser::setBundle(AnalysisBundle bundle)
{
    m_bundle = std::move(bundle);
}

void EVCSVAnalyser::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("resultsTabView"));
    m_tabs->addTab(buildGapTab(), tr("Gaps"));
    m_tabs->addTab(buildStatisticsTab(), tr("Statistics"));
    m_tabs->addTab(buildTetherTab(), tr("Curtailment"));
    layout->addWidget(m_tabs, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveImage = new QPushButton(tr("Save Image…"), central);
    m_saveImage->setObjectName(QStringLiteral("saveImageButton"));
    connect(m_saveImage, &QPushButton::clicked, this, &EVCSVAnalyser::saveImage);
    buttons->addWidget(m_saveImage);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(NarrowSize);
}

QWidget *EVCSVAnalyser::buildGapTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    // The model is parented to the window, not to the tab.
    m_gaps = new GapTableModel(this);
    m_gapTable = new QTableView(tab);
    m_gapTable->setObjectName(QStringLiteral("gapTableView"));
    m_gapTable->setModel(m_gaps);
    m_gapTable->verticalHeader()->hide();
    m_gapTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_gapTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_gapTable);
    return tab;
}

QWidget *EVCSVAnalyser::buildStatisticsTab()
{
    // This widget is the statistics tab, the root that field() searches for labels, and what
    // saveImage renders. It fills its own background so the rendered image has one.
    m_statistics = new QWidget;
    m_statistics->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_statistics);
    m_dataName = new QLabel(m_statistics);
    m_dataName->setObjectName(QStringLiteral("dataName"));
    QFont bold = m_dataName->font();
    bold.setBold(true);
    m_dataName->setFont(bold);
    m_dataName->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_dataName);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("All rows"), m_statistics), 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(tr("Night"), m_statistics), 0, 2, Qt::AlignRight);
    int row = 1;
    // Column 0 holds the caption, column 1 the all-rows value and column 2 the night value. A null
    // name leaves that cell empty. Every value starts as NoFigure.
    for (const FieldRow &r : StatisticsRows) {
        grid->addWidget(new QLabel(tr(r.caption), m_statistics), row, 0);
        for (int column : {1, 2}) {
            const char *name = column == 1 ? r.all : r.night;
            if (!name)
                continue;
            auto *value = new QLabel(ValueStatistics::NoFigure, m_statistics);
            value->setObjectName(QLatin1String(name));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(value, row, column);
        }
        ++row;
    }
    layout->addLayout(grid);

    auto *boxes = new QGridLayout;
    m_dataBox = new EVBoxPlotView(m_statistics);
    m_dataBox->setObjectName(QStringLiteral("dataBoxPlotView"));
    m_nightBox = new EVBoxPlotView(m_statistics);
    m_nightBox->setObjectName(QStringLiteral("nightBoxPlotView"));
    for (EVBoxPlotView *box : {m_dataBox, m_nightBox})
        box->setFixedWidth(70);
    boxes->addWidget(m_dataBox, 0, 0, Qt::AlignHCenter);
    boxes->addWidget(m_nightBox, 0, 1, Qt::AlignHCenter);
    boxes->addWidget(new QLabel(tr("All rows"), m_statistics), 1, 0, Qt::AlignHCenter);
    boxes->addWidget(new QLabel(tr("Night"), m_statistics), 1, 1, Qt::AlignHCenter);
    layout->addLayout(boxes, 1);
    return m_statistics;
}

QWidget *EVCSVAnalyser::buildTetherTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tetherHostView"));
    auto *layout = new QVBoxLayout(tab);

    // Default wind limits are 3.0 and 6.0. Edits count only when editing finishes.
    m_weastart = new QLineEdit(QStringLiteral("3.0"), tab);
    m_weastart->setObjectName(QStringLiteral("weastart"));
    m_tetherStart = new QLineEdit(QStringLiteral("6.0"), tab);
    m_tetherStart->setObjectName(QStringLiteral("tetherStart"));
    for (QLineEdit *field : {m_weastart, m_tetherStart}) {
        field->setMaximumWidth(50);
        connect(field, &QLineEdit::editingFinished, this, &EVCSVAnalyser::redrawStopGraph);
    }
    // The season defaults to April 1 to September 30 of the current year. Only day and month are
    // shown. The counts use dayOfYear, so the year matters only in that a leap year shifts those
    // days by one.
    const int year = QDate::currentDate().year();
    m_tetherFrom = new QDateEdit(QDate(year, 4, 1), tab);
    m_tetherFrom->setObjectName(QStringLiteral("tetherFrom"));
    m_tetherTo = new QDateEdit(QDate(year, 9, 30), tab);
    m_tetherTo->setObjectName(QStringLiteral("tetherTo"));
    for (QDateEdit *edit : {m_tetherFrom, m_tetherTo}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM."));
        connect(edit, &QDateEdit::dateChanged, this, &EVCSVAnalyser::redrawStopGraph);
    }

    m_sunsetOffset = new QComboBox(tab);
    m_sunsetOffset->setObjectName(QStringLiteral("tetherSunsetOffset"));
    // Items run from "-2 h" to "+3 h", so index 2 is "+0 h". The sunrise list runs from "-3 h" to
    // "+2 h", so index 3 is "+0 h".
    for (int h = -2; h <= 3; ++h)
        m_sunsetOffset->addItem(QString::asprintf("%+d h", h));
    m_sunsetOffset->setCurrentIndex(2);
    m_sunsetToOffset = new QComboBox(tab);
    m_sunsetToOffset->setObjectName(QStringLiteral("tetherSunsetToOffset"));
    // Index 0 means counting until sunrise. Indexes 1 to 12 are "1 h" to "12 h" after sunset.
    m_sunsetToOffset->addItem(tr("until sunrise"));
    for (int h = 1; h <= 12; ++h)
        m_sunsetToOffset->addItem(QString::asprintf("%d h", h));
    m_sunriseOffset = new QComboBox(tab);
    m_sunriseOffset->setObjectName(QStringLiteral("tetherSunriseOffset"));
    for (int h = -3; h <= 2; ++h)
        m_sunriseOffset->addItem(QString::asprintf("%+d h", h));
    m_sunriseOffset->setCurrentIndex(3);
    // Connected before the redraw connection below, so the sunrise pop-up's enabled state is
    // updated before the recount runs.
    connect(m_sunsetToOffset, &QComboBox::currentIndexChanged, this,
            &EVCSVAnalyser::adjustTetherTimeRange);
    for (QComboBox *box : {m_sunsetOffset, m_sunsetToOffset, m_sunriseOffset})
        connect(box, &QComboBox::currentIndexChanged, this, &EVCSVAnalyser::redrawStopGraph);

    auto *curve = new QPushButton(tr("Power Curve…"), tab);
    curve->setObjectName(QStringLiteral("loadPowerCurve"));
    connect(curve, &QPushButton::clicked, this, [this] { loadPowerCurve(); });
    auto *exportButton = new QPushButton(tr("Export…"), tab);
    exportButton->setObjectName(QStringLiteral("exportRawTether"));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportRawTether(); });
    // Two rows that read as sentences: the wind range and season, then the hours.
    const auto row = [&](const QList<std::variant<QString, QWidget *>> &parts) {
        auto *line = new QHBoxLayout;
        for (const auto &part : parts) {
            if (const QString *text = std::get_if<QString>(&part))
                line->addWidget(new QLabel(*text, tab));
            else if (QWidget *widget = std::get<QWidget *>(part))
                line->addWidget(widget);
            else
                line->addStretch(1);
        }
        layout->addLayout(line);
    };
    // The null is cast so the variant takes the widget alternative, which row turns into a
    // stretch.
    row({tr("Wind above"), m_weastart, tr("and below"), m_tetherStart, tr("m/s,"),
         tr("from"), m_tetherFrom, tr("to"), m_tetherTo, static_cast<QWidget *>(nullptr)});
    row({tr("From sunset"), m_sunsetOffset, tr("until"), m_sunsetToOffset, tr("sunrise"),
         m_sunriseOffset, static_cast<QWidget *>(nullptr), curve, exportButton});

    m_tetherView = new EVWEATetherView(tab);
    m_tetherView->setObjectName(QStringLiteral("weaAlgoView"));
    layout->addWidget(m_tetherView, 1);
    // The gaps and statistics narrow the window below what this tab needs; it is only
    // looked at once the curtailment check has widened it again.
    tab->setMinimumSize(1, 1);
    return tab;
}

void EVCSVAnalyser::setNarrow()
{
    // The narrow size is enlarged to the size hint if needed. Setting equal minimum and maximum
    // sizes stops the user from resizing.
    const QSize size = NarrowSize.expandedTo(minimumSizeHint());
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
}

// Resizes only when the width is not already the wide minimum. The height is kept unless it is
// below 465. Example: 350×465 becomes 730×465.
void EVCSVAnalyser::setWide()
{
    setMinimumSize(WideMinimum);
    setMaximumSize(WideMaximum);
    if (width() != WideMinimum.width())
        resize(WideMinimum.width(), std::max(height(), WideMinimum.height()));
}

void EVCSVAnalyser::tell(const QString &title, const QString &text)
{
    if (m_services.ui)
        m_services.ui->alert(simpleAlert(AlertStyle::Warning, title, text, this));
}

void EVCSVAnalyser::tellDateFormat()
{
    tell(tr("Correct date format?"),
         tr("Did you choose the correct date/time format? It seems this is not the case!"));
}

SunHoursOfDay EVCSVAnalyser::sun() const
{
    return sunHoursAt(m_sunTimes, m_bundle.site);
}

// The start row is recorded and the window narrowed even when there is no table. Gaps are still
// shown when the date format looks wrong, but the result is then false.
bool EVCSVAnalyser::timeGapsInDataStartingAt(qsizetype header)
{
    m_startAt = header;
    setNarrow();
    if (!m_bundle.hasTable())
        return false;
    const TableGaps::Result result = TableGaps::timeGaps(m_bundle.rows(), header);
    m_gaps->setGaps(result.gaps);
    if (result.dateFormatProblem)
        tellDateFormat();
    return !result.dateFormatProblem;
}

bool EVCSVAnalyser::calculateDataStatisticsForColumn(qsizetype column, qsizetype first)
{
    m_startAt = first;
    if (!m_bundle.hasTable())
        return false;
    // Works on a copy whose value column is the requested one, so m_bundle and the column used for
    // curtailment stay unchanged.
    AnalysisBundle bundle = m_bundle;
    bundle.reading.valueColumn = int(column);
    const TableStatistics statistics = ValueStatistics::compute(
        bundle.rows(), column, first, sun(), QTimeZone::systemTimeZone());
    if (statistics.dateFormatProblem) {
        tellDateFormat();
        return false;
    }
    // The window narrows only on success, unlike for gaps.
    setNarrow();
    showStatistics(statistics);
    return true;
}

void EVCSVAnalyser::showStatistics(const TableStatistics &statistics)
{
    // Figures use the table's own decimal separator.
    const QString separator = QString(m_bundle.reading.decimalSeparator);
    const auto show = [&](const char *name, const QString &text) {
        if (QLabel *label = field(QLatin1String(name)))
            label->setText(text);
    };
    const auto figures = [&](const std::optional<ValueSummary> &s, const char *count,
                             const char *max, const char *upper, const char *median,
                             const char *lower, const char *min) {
        // The member pointer picks which float of the summary to format. Without a summary every
        // field of that column shows NoFigure.
        const auto text = [&](float ValueSummary::*member) {
            return s ? ValueStatistics::figure((*s).*member, separator) : ValueStatistics::NoFigure;
        };
        show(count, s ? QString::number(s->count) : ValueStatistics::NoFigure);
        show(max, text(&ValueSummary::maximum));
        show(upper, text(&ValueSummary::upperQuartile));
        show(median, text(&ValueSummary::median));
        show(lower, text(&ValueSummary::lowerQuartile));
        show(min, text(&ValueSummary::minimum));
    };
    figures(statistics.all, "dataCount", "dataMaximum", "dataUpperQuart", "dataMedian",
            "dataLowerQuart", "dataMinimum");
    figures(statistics.night, "nightCount", "nightMaximum", "nightUpper", "nightMedian",
            "nightLower", "nightMinimum");
    // The average is shown only when the all-rows summary exists.
    show("dataAverage", statistics.all ? ValueStatistics::averageText(statistics.average)
                                       : ValueStatistics::NoFigure);
    m_dataBox->setupBoxWithQuartileData(statistics.allBox());
    m_nightBox->setupBoxWithQuartileData(statistics.nightBox());
}

// Returns null when no label has that name. show then does nothing.
QLabel *EVCSVAnalyser::field(const QString &name) const
{
    return m_statistics->findChild<QLabel *>(name);
}

std::optional<QString> EVCSVAnalyser::nightlyCSVStringForColumn(qsizetype column,
                                                                qsizetype first)
{
    m_startAt = first;
    if (!m_bundle.hasTable())
        return std::nullopt;
    AnalysisBundle bundle = m_bundle;
    bundle.reading.valueColumn = int(column);
    NightlyTable::Format format;
    // Without preferences, the format keeps its default column and line separators. With
    // preferences, a missing key reads as index 0.
    if (m_services.preferences) {
        format.columnSeparator = csvColumnSeparator(
            m_services.preferences->integerValue(QStringLiteral("CSVColumnSeparator"), 0));
        format.lineSeparator = csvLineSeparator(
            m_services.preferences->integerValue(QStringLiteral("CSVLineSeparator"), 0));
    }
    format.decimalSeparator = QString(m_bundle.reading.decimalSeparator);
    std::optional<QString> text =
        NightlyTable::text(bundle.rows(), column, first, sun(), format);
    // An empty result means a date format problem, so the date format warning is shown.
    if (!text)
        tellDateFormat();
    return text;
}

void EVCSVAnalyser::algoGraphStartingAt(qsizetype first)
{
    m_startAt = first;
    // The sun curves of the year the analysis runs in, whatever year the data are of.
    const int year = QDate::currentDate().year();
    // The sun data must exist before redrawStopGraph, which returns early without it.
    m_sunData.emplace(year, sun());
    m_tetherView->setSunData(m_sunData->days(), year);
    setWide();
    m_tabs->setCurrentIndex(TetherTab);
    redrawStopGraph();
}

CurtailmentSettings EVCSVAnalyser::curtailmentSettings() const
{
    CurtailmentSettings s;
    s.startSpeed = fieldNumber(m_weastart);
    s.limit = fieldNumber(m_tetherStart);
    s.firstDay = m_tetherFrom->date().dayOfYear();
    s.lastDay = m_tetherTo->date().dayOfYear();
    // The sunrise offset is read even while its pop-up is disabled.
    s.sunsetOffset = titleHours(m_sunsetOffset);
    s.untilSunrise = m_sunsetToOffset->currentIndex() == 0;
    s.sunriseOffset = titleHours(m_sunriseOffset);
    // Example: "4 h" gives 4 hours after sunset. "until sunrise" gives 0, and untilSunrise is set.
    s.hoursAfterSunset = s.untilSunrise ? 0 : titleHours(m_sunsetToOffset);
    return s;
}

void EVCSVAnalyser::redrawStopGraph()
{
    if (!m_bundle.hasTable() || !m_sunData)
        return;
    // Counts the bundle's own value column, not the column last passed to the statistics or
    // nightly methods.
    const qsizetype column = m_bundle.reading.valueColumn;
    m_curtailment = Curtailment::count(m_bundle.rows(), column, m_startAt,
                                       curtailmentSettings(), *m_sunData,
                                       m_powerCurve ? &*m_powerCurve : nullptr,
                                       QTimeZone::systemTimeZone());
    // The result is kept in m_curtailment, which is what exportRawTether writes.
    m_tetherView->setCells(m_curtailment.cells, m_curtailment.percentageText());
}

void EVCSVAnalyser::adjustTetherTimeRange()
{
    // The sunrise offset applies only when counting until sunrise.
    m_sunriseOffset->setEnabled(m_sunsetToOffset->currentIndex() == 0);
}

bool EVCSVAnalyser::loadPowerCurve(const QString &path)
{
    QString file = path;
    // An empty path asks through the open panel. If there is no ui service, or the panel is
    // cancelled, the result is false and the current curve stays.
    if (file.isEmpty() && m_services.ui) {
        PanelRequest request;
        request.title = tr("Power Curve");
        request.message = tr("Choose a csv file containing power output per windspeed");
        request.nameFilters = csvFilters();
        request.window = this;
        const QStringList chosen = m_services.ui->openPanel(request);
        file = chosen.value(0);
    }
    if (file.isEmpty())
        return false;
    const Result<QByteArray> bytes = readFile(file);
    if (!bytes.ok()) {
        tell(tr("Power curve not read"), bytes.errorMessage());
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(*bytes);
    // The whole file must decode as UTF-8. Otherwise an alert names the file and the result is
    // false.
    if (utf8.hasError()) {
        tell(tr("Power curve not read"),
             tr("The file “%1” is not UTF-8 text.").arg(QFileInfo(file).fileName()));
        return false;
    }
    // Replaces any earlier curve and recounts at once.
    m_powerCurve = Curtailment::parsePowerCurve(text);
    redrawStopGraph();
    return true;
}

bool EVCSVAnalyser::exportRawTether()
{
    if (!m_services.ui)
        return false;
    PanelRequest request;
    request.title = tr("Export tabular data");
    request.message = tr("Export data to a new file or select an existing file to overwrite.");
    request.nameFilters = csvFilters();
    request.fileName = QStringLiteral("curtailment.csv");
    request.window = this;
    // A cancelled panel returns an empty path, and nothing is written.
    const QString path = m_services.ui->savePanel(request);
    if (path.isEmpty())
        return false;
    // Writes the export text from the last recount, which is empty text if no recount has run.
    const Status written = writeFileAtomically(path, m_curtailment.exportText.toUtf8());
    if (!written.ok()) {
        tell(tr("Export failed"), written.errorMessage());
        return false;
    }
    return true;
}

void EVCSVAnalyser::saveImage()
{
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // Uses the title up to its last dot, e.g. "x.y - CSV Analysis" gives "x".
    request.fileName = QFileInfo(windowTitle()).completeBaseName();
    if (m_tabs->currentIndex() == StatisticsTab) {
        request.viewSize = m_statistics->size();
        QWidget *tab = m_statistics;
        request.paint = [tab](QPainter &painter, const QSizeF &size) {
            painter.save();
            // Scales the widget tree to the requested size. Example: a tab 350 wide saved 700 wide
            // is drawn at scale 2.
            painter.scale(size.width() / tab->width(), size.height() / tab->height());
            tab->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.restore();
        };
    } else if (m_tabs->currentIndex() == TetherTab) {
        request.viewSize = m_tetherView->size();
        EVWEATetherView *view = m_tetherView;
        request.paint = [view](QPainter &painter, const QSizeF &size) {
            view->paint(painter, size);
        };
    } else {
        // The gaps tab has no image, so nothing is saved.
        return;
    }
    saveChartImage(request);
}

} // namespace tessivar
