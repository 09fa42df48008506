/*
 * Runs the nocturnal activity window of a document: the controls row, the species table and the
 * graph beside it. On first show and on each session selection change, updateSessionDisplay sets
 * the label, the shaded night and sample times and the hour range. It then calls
 * setupDataForDisplay, which reads the series on a GraphReadRun away from the widgets.
 * rebuildFinished puts the result into the model and redraws. redraw gathers all window state
 * (m_range, m_shownSettings, m_bins, m_selectedValues, the model and the check boxes) into one
 * NocturnalChartPicture for the graph, and saving, printing and table export all take that picture
 * back from the graph.
 */
#include "graphs/ui/EVNocturnalActivityController.h"

#include "base/Log.h"
#include "base/SafeFile.h"
#include "export/ui/ChartImageSave.h"
#include "graphs/NocturnalActivityTable.h"
#include "graphs/NightlySeriesModel.h"
#include "graphs/ui/EVNocturnalGraph.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "reports/ActivityReportDates.h"
#include "services/CsvSeparators.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSplitter>
#include <QSpinBox>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Preference keys for the bin width and value type, and for the remembered answers to the
// hour-range question.
const QString BinWidthKey = QStringLiteral("NocturnalBinWidth");
const QString ValueTypeKey = QStringLiteral("SelectedValueType");
const QString SuppressFixKey = QStringLiteral("NightGraphSupressFix");
const QString FixRangeKey = QStringLiteral("FixTimeRange");

// Local wall-clock time as a decimal hour, seconds dropped: 21:45 gives 21.75; an invalid time
// gives 0.
double decimalHours(const QDateTime &t)
{
    if (!t.isValid())
        return 0;
    const QTime clock = t.toLocalTime().time();
    return clock.hour() + clock.minute() / 60.0;
}

} // namespace

EVNocturnalActivityController::EVNocturnalActivityController(EVDocument *document,
                                                             GraphServices services,
                                                             QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(NeighbourServices::NocturnalActivity);
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    // Defaults are written into the preferences the first time (10 minutes, value type 1), then
    // read back and clamped so a stored 0 bin width or out-of-range type cannot reach the
    // controls.
    if (Preferences *p = m_services.preferences) {
        if (!p->contains(BinWidthKey))
            p->setValue(BinWidthKey, 10);
        if (!p->contains(ValueTypeKey))
            p->setValue(ValueTypeKey, 1);
        m_bins = std::max(1, p->value(BinWidthKey).toInt());
        m_selectedValues = std::clamp(p->value(ValueTypeKey).toInt(), 0, 2);
    }
    // The model must exist before buildWindow, which gives it to the table view.
    m_model = new NightlySeriesModel(this);
    m_read = new GraphReadRun(document, m_services.ui, this, tr("Calculating graph"),
                              tr("The graph could not be calculated"));
    connect(m_read, &GraphReadRun::finished, this,
            &EVNocturnalActivityController::rebuildFinished);
    if (document) {
        // Selection changes are ignored until the first show has loaded the data, and while the
        // window closes.
        connect(document->selection(), &DocumentSelection::selectedSessionsChanged, this,
                [this] {
                    if (m_setUp && !controllerIsClosing())
                        updateSessionDisplay();
                });
    }
    buildWindow();
    resize(1100, 600);
}

QString EVNocturnalActivityController::windowTitleForDocumentDisplayName(const QString &name)
{
    return name + tr(" - Nocturnal activity");
}

// Each control gets its initial value before its signal is connected, so building the window
// triggers no handler, no preference write and no read.
void EVNocturnalActivityController::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *controls = new QHBoxLayout;
    m_dataSelect = new QComboBox(central);
    m_dataSelect->setObjectName(QStringLiteral("dataSelect"));
    // The item index is the level passed to setSelectedData and on to NightSeriesLevel.
    m_dataSelect->addItems({tr("Species"), tr("Genus"), tr("Group")});
    m_valueSelect = new QComboBox(central);
    m_valueSelect->setObjectName(QStringLiteral("valueSelect"));
    // The item index is m_selectedValues, 0 to 2.
    m_valueSelect->addItems({tr("Sequences"), tr("Seconds"), tr("Minutes")});
    m_valueSelect->setCurrentIndex(m_selectedValues);
    m_binWidth = new QSpinBox(central);
    m_binWidth->setObjectName(QStringLiteral("binWidthSlider"));
    m_binWidth->setRange(1, 60);
    m_binWidth->setSuffix(tr(" min"));
    m_binWidth->setValue(m_bins);
    m_start = new QSpinBox(central);
    m_start->setObjectName(QStringLiteral("timeStartStepper"));
    m_stop = new QSpinBox(central);
    m_stop->setObjectName(QStringLiteral("timeStopStepper"));
    m_sunsetBox = new QCheckBox(tr("From sunset"), central);
    m_percentageBox = new QCheckBox(tr("Share of the night"), central);
    m_stackedBox = new QCheckBox(tr("Stacked"), central);
    m_nightBox = new QCheckBox(tr("Night"), central);
    m_nightBox->setObjectName(QStringLiteral("showNight"));
    m_sampleBox = new QCheckBox(tr("Sample time"), central);
    m_sampleBox->setObjectName(QStringLiteral("showSample"));
    m_nightBox->setChecked(true);
    m_sampleBox->setChecked(true);
    controls->addWidget(m_dataSelect);
    controls->addWidget(m_valueSelect);
    controls->addWidget(new QLabel(tr("Bins:"), central));
    controls->addWidget(m_binWidth);
    controls->addWidget(new QLabel(tr("From:"), central));
    controls->addWidget(m_start);
    controls->addWidget(new QLabel(tr("To:"), central));
    controls->addWidget(m_stop);
    for (QCheckBox *box : {m_sunsetBox, m_percentageBox, m_stackedBox, m_nightBox, m_sampleBox})
        controls->addWidget(box);
    controls->addStretch(1);
    auto *labelButton = new QPushButton(tr("Label…"), central);
    auto *maxButton = new QPushButton(tr("Maximum…"), central);
    auto *imageButton = new QPushButton(tr("Image…"), central);
    imageButton->setObjectName(QStringLiteral("saveImage"));
    auto *printButton = new QPushButton(tr("Print…"), central);
    printButton->setObjectName(QStringLiteral("printDocument"));
    m_exportSelect = new QComboBox(central);
    m_exportSelect->setObjectName(QStringLiteral("exportTable"));
    // Item 0 is only a label; saveToCSVFile switches back to it after each choice.
    m_exportSelect->addItems({tr("Export table"), tr("Save to file…"), tr("Copy to clipboard")});
    controls->addWidget(labelButton);
    controls->addWidget(maxButton);
    controls->addWidget(imageButton);
    controls->addWidget(printButton);
    controls->addWidget(m_exportSelect);
    connect(imageButton, &QPushButton::clicked, this, &EVNocturnalActivityController::saveImage);
    // Wrapped in a lambda so the clicked signal's bool is not passed as printDocument's callback.
    connect(printButton, &QPushButton::clicked, this, [this] { printDocument(); });
    connect(m_exportSelect, &QComboBox::activated, this,
            &EVNocturnalActivityController::saveToCSVFile);
    layout->addLayout(controls);
    connect(labelButton, &QPushButton::clicked, this,
            &EVNocturnalActivityController::showLabelPanel);
    connect(maxButton, &QPushButton::clicked, this,
            &EVNocturnalActivityController::showMaxYPanel);

    auto *split = new QSplitter(central);
    m_table = new QTableView(split);
    m_table->setObjectName(QStringLiteral("speciesTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(NightlySeriesModel::VisibleColumn, 48);
    m_table->setColumnWidth(NightlySeriesModel::ExcludedColumn, 60);
    m_table->setMinimumWidth(220);
    m_graph = new EVNocturnalGraph(split);
    split->addWidget(m_table);
    split->addWidget(m_graph);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    setCentralWidget(central);
    // Sets the hour spin boxes' ranges and values before their handlers are connected below.
    syncRangeControls();

    connect(m_dataSelect, &QComboBox::activated, this,
            &EVNocturnalActivityController::setSelectedData);
    connect(m_valueSelect, &QComboBox::activated, this,
            &EVNocturnalActivityController::setSelectedValues);
    connect(m_binWidth, &QSpinBox::valueChanged, this,
            &EVNocturnalActivityController::setBinWidth);
    // m_syncing keeps values set by syncRangeControls from flowing back; in sunset mode the box
    // shows startHour - 15, which would otherwise be stored as the start hour.
    connect(m_start, &QSpinBox::valueChanged, this, [this](int hour) {
        if (m_syncing)
            return;
        m_range.setStartHour(hour);
        redraw();
    });
    connect(m_stop, &QSpinBox::valueChanged, this, [this](int hour) {
        if (m_syncing)
            return;
        m_range.setEndHour(hour);
        redraw();
    });
    connect(m_sunsetBox, &QCheckBox::toggled, this,
            &EVNocturnalActivityController::setSunsetBased);
    connect(m_percentageBox, &QCheckBox::toggled, this,
            &EVNocturnalActivityController::setPercentageBased);
    connect(m_stackedBox, &QCheckBox::toggled, this,
            &EVNocturnalActivityController::setStapledBars);
    connect(m_nightBox, &QCheckBox::toggled, this, &EVNocturnalActivityController::redraw);
    connect(m_sampleBox, &QCheckBox::toggled, this, &EVNocturnalActivityController::redraw);
    // A click on any cell goes to toggleVisibleStatus, which lets the model decide what the column
    // means.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        toggleVisibleStatus(index.row(), index.column());
    });
}

// Clock mode offers starts 12 to 24 and ends 0 to 11; sunset and percentage modes offer -3 to -1
// and 3 to 6. Ranges are set before values, so a value outside the new range is clamped by the
// spin box.
void EVNocturnalActivityController::syncRangeControls()
{
    m_syncing = true;
    const bool sunset = m_range.base() == NightlyRange::Base::Sunset;
    const bool percentage = m_range.base() == NightlyRange::Base::Percentage;
    m_start->setRange(sunset || percentage ? -3 : 12, sunset || percentage ? -1 : 24);
    m_stop->setRange(sunset || percentage ? 3 : 0, sunset || percentage ? 6 : 11);
    // In sunset mode a stored start hour of 13 shows as -2.
    m_start->setValue(int(sunset ? m_range.startHour() - 15 : m_range.startHour()));
    m_stop->setValue(int(m_range.endHour()));
    // In percentage mode the night is scaled to its share, so hour range and bin width are
    // disabled.
    for (QWidget *w : {static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_stop),
                       static_cast<QWidget *>(m_binWidth)})
        w->setEnabled(!percentage);
    m_syncing = false;
}

void EVNocturnalActivityController::showEvent(QShowEvent *event)
{
    ChildWindowController::showEvent(event);
    // Only the first show loads the data; later shows keep what is displayed.
    if (!m_setUp) {
        m_setUp = true;
        updateSessionDisplay();
    }
}

QString EVNocturnalActivityController::autoChartLabel() const
{
    const EVDocument *doc = document();
    const QList<Session *> sessions =
        doc ? doc->selection()->selectedSessionRecords() : QList<Session *>();
    // A single session of at most 24 hours is labelled with its file code and long local sample
    // date. Any other selection, including none, gets the generic text.
    if (sessions.size() == 1) {
        const Session *s = sessions.first();
        if (s->starttime().isValid() && s->stoptime().isValid()
            && s->starttime().secsTo(s->stoptime()) <= 86400)
            return s->filecode() + QStringLiteral(", ")
                   + QLocale().toString(s->sampledate().toLocalTime().date(),
                                        QLocale::LongFormat);
    }
    return tr("Multiple sessions/nights were selected for this graph");
}

void EVNocturnalActivityController::setupDataForDisplay()
{
    EVDocument *doc = document();
    if (!doc)
        return;
    const QList<ObjectId> sessions = doc->selectedSessions();
    // With nothing selected, any running read is cancelled and the table is emptied at once
    // instead of waiting for a read.
    if (sessions.isEmpty()) {
        m_read->cancel();
        m_model->setTable({});
        redraw();
        return;
    }
    ObjectContext *context = doc->managedObjectContext();
    // Bins count from noon of each sample date.
    const Result<int> moved = normaliseSampleDates(*context, sessions);
    if (!moved)
        qCWarning(lcApp).noquote() << moved.errorMessage();
    const QList<ObjectId> recordings = doc->selection()->recordingSet();
    const auto level = NightSeriesLevel(m_selectedData);
    // The window's range base is mapped onto the reading's time base; clock time is the fallback.
    const auto base = m_range.base() == NightlyRange::Base::Percentage ? NightTimeBase::Percentage
                      : m_range.base() == NightlyRange::Base::Sunset ? NightTimeBase::Sunset
                                                                      : NightTimeBase::Clock;
    // Everything the read needs is copied here on the window's thread, and the lambda captures
    // these copies, not members, so it can run while the window changes.
    const std::optional<QStringList> memory = m_memory;
    const QList<SpeciesElement> previous = m_model->table().series;
    const int visibleBefore = m_model->visibleSpecies();
    m_read->start(
        [=](const Store &store, const CancellationToken &token,
            const GraphReader::Progress &) -> Result<QVariant> {
            auto input = GraphReading::nightlyInput(store, recordings, token);
            if (!input)
                return input.error();
            // A cancelled read yields an empty QVariant and no table.
            if (token.isCancelled())
                return QVariant();
            return QVariant::fromValue(NightlyActivityData::rebuild(
                *input, level, base, QTimeZone::systemTimeZone(), memory, previous,
                visibleBefore));
        });
}

void EVNocturnalActivityController::rebuildFinished(const QVariant &value)
{
    // The memory is kept for the next rebuild; the counts are read before the table is moved into
    // the model.
    NightlySeries table = value.value<NightlySeries>();
    m_memory = table.memory;
    const int missing = table.missingGroups;
    const int withoutSun = table.sessionsWithoutSun;
    m_model->setTable(std::move(table));
    // Row 0 is selected before redraw, so the first series is the highlighted one.
    m_table->selectRow(0);
    redraw();
    // Listeners are told before any warning about left-out groups or sessions is shown.
    Q_EMIT seriesShown();
    if (!m_services.ui)
        return;
    if (missing > 0) {
        tell(AlertStyle::Warning, tr("Missing group"),
             tr("At least one species has no group name entered and is omitted from this "
                "graph"),
             tr("OK"));
    }
    if (withoutSun > 0) {
        tell(AlertStyle::Warning, tr("Sessions without sun times"),
             tr("%n session(s) without sunset and sunrise are left out of this graph.", "",
                withoutSun),
             tr("OK"));
    }
}

void EVNocturnalActivityController::tell(AlertStyle style, const QString &title,
                                         const QString &text, const QString &button)
{
    if (!m_services.ui)
        return;
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.text = text;
    // Without a button text, alert.buttons keeps the value Alert gives it.
    if (!button.isEmpty())
        alert.buttons = {button};
    alert.window = this;
    m_services.ui->alert(alert);
}

void EVNocturnalActivityController::updateSessionDisplay()
{
    // The automatic label replaces any label typed by the user on each selection change.
    m_chartLabel = autoChartLabel();
    setupDataForDisplay();
    EVDocument *doc = document();
    const QList<Session *> sessions =
        doc ? doc->selection()->selectedSessionRecords() : QList<Session *>();
    // Both shading boxes are switched off and disabled, and the stored times are zeroed.
    if (sessions.isEmpty()) {
        // Nothing left whose night or sample time could be shaded; the hour range stays
        // for the next selection.
        m_shownSettings.sunset = m_shownSettings.sunrise = 0;
        m_shownSettings.sampleStart = m_shownSettings.sampleEnd = 0;
        m_nightBox->setChecked(false);
        m_sampleBox->setChecked(false);
        m_nightBox->setEnabled(false);
        m_sampleBox->setEnabled(false);
        redraw();
        return;
    }
    QList<NightlyRange::SessionTimes> times;
    for (const Session *s : sessions)
        times.append({s->starttime(), s->stoptime()});
    // Only a single session has one night and one sample time to shade; with several, both boxes
    // are unchecked here and disabled below.
    const bool one = sessions.size() == 1;
    if (one) {
        const Session *s = sessions.first();
        m_shownSettings.sunset = m_shownSettings.sunrise = 0;
        if (const SessionDetails *details = s->myDetails()) {
            m_shownSettings.sunset = decimalHours(details->sunset());
            m_shownSettings.sunrise = decimalHours(details->sunrise());
        }
        m_shownSettings.sampleStart = decimalHours(s->starttime());
        m_shownSettings.sampleEnd = decimalHours(s->stoptime());
    } else {
        m_nightBox->setChecked(false);
        m_sampleBox->setChecked(false);
    }
    // A night without sun times has no night shading to show.
    const SessionDetails *details = one ? sessions.first()->myDetails() : nullptr;
    const bool sunTimes = details && details->sunset().isValid() && details->sunrise().isValid();
    // The sample box keeps the user's choice, while night shading is unchecked for a session
    // lacking sunset or sunrise.
    if (one && !sunTimes)
        m_nightBox->setChecked(false);
    m_nightBox->setEnabled(one && sunTimes);
    m_sampleBox->setEnabled(one);
    // suppressFix comes from the preferences, and fixTimeRange only when an answer was stored, so
    // an unanswered question stays unset.
    NightlyRange::Answers answers;
    if (Preferences *p = m_services.preferences) {
        answers.suppressFix = p->boolValue(SuppressFixKey);
        if (p->contains(FixRangeKey))
            answers.fixTimeRange = p->boolValue(FixRangeKey);
    }
    m_range.takeSessionRange(
        NightlyRange::rangeOf(times, QTimeZone::systemTimeZone()), answers,
        [this](bool &suppress) {
            if (!m_services.ui)
                return true;
            Alert alert;
            alert.title = tr("Hour range too short");
            alert.text = tr("Some activity will not be displayed because start or end hour "
                            "are beyond the currently chosen hour range. May I fix this?");
            alert.buttons = {tr("Fix it"), tr("No")};
            alert.suppressionText = tr("Do not ask again");
            alert.suppressed = &suppress;
            alert.window = this;
            return m_services.ui->alert(alert) == 0;
        });
    // Whatever the answers hold after the call is stored: the suppression only once set, the fix
    // answer whenever present.
    if (Preferences *p = m_services.preferences) {
        if (answers.suppressFix)
            p->setValue(SuppressFixKey, true);
        if (answers.fixTimeRange)
            p->setValue(FixRangeKey, *answers.fixTimeRange);
    }
    // Spin boxes follow the range taken from the sessions before the graph is redrawn.
    syncRangeControls();
    redraw();
}

void EVNocturnalActivityController::toggleVisibleStatus(int row, int column)
{
    // When the visible column changed, the remembered visibility is dropped so the next rebuild
    // follows the table, and the first row is selected again. The graph is redrawn in every case.
    if (m_model->toggle(row, column)) {
        if (column == NightlySeriesModel::VisibleColumn) {
            // The table decides visibility from now on.
            m_memory.reset();
            m_table->selectRow(0);
        }
    }
    redraw();
}

void EVNocturnalActivityController::setSelectedData(int level)
{
    // A new level regroups the series, so the data are read again; unlike the value type it is not
    // stored in the preferences.
    m_selectedData = std::clamp(level, 0, 2);
    m_dataSelect->setCurrentIndex(m_selectedData);
    setupDataForDisplay();
}

void EVNocturnalActivityController::setSelectedValues(int values)
{
    // The value type only changes the drawing, so no read is needed.
    m_selectedValues = std::clamp(values, 0, 2);
    // The next window starts with this choice.
    if (m_services.preferences)
        m_services.preferences->setValue(ValueTypeKey, m_selectedValues);
    m_valueSelect->setCurrentIndex(m_selectedValues);
    redraw();
}

void EVNocturnalActivityController::setBinWidth(int bins)
{
    // The spin box is set only when it differs, so a valueChanged from it does not come back here.
    // A call with 0 shows and stores 1.
    m_bins = std::max(bins, 1);
    if (m_services.preferences)
        m_services.preferences->setValue(BinWidthKey, m_bins);
    if (m_binWidth->value() != m_bins)
        m_binWidth->setValue(m_bins);
    redraw();
}

void EVNocturnalActivityController::setSunsetBased(bool on)
{
    // The time base is part of the read, so the series are rebuilt. The immediate redraw shows the
    // new range with the old series until rebuildFinished redraws.
    m_range.setSunsetBased(on);
    m_sunsetBox->setChecked(on);
    syncRangeControls();
    setupDataForDisplay();
    redraw();
}

void EVNocturnalActivityController::setPercentageBased(bool on)
{
    m_range.setPercentageBased(on);
    m_percentageBox->setChecked(on);
    syncRangeControls();
    setupDataForDisplay();
    redraw();
}

void EVNocturnalActivityController::setStapledBars(bool on)
{
    // Stacking is a drawing setting only.
    m_stapled = on;
    m_stackedBox->setChecked(on);
    redraw();
}

void EVNocturnalActivityController::setChartLabel(const QString &label)
{
    m_chartLabel = label;
    redraw();
}

void EVNocturnalActivityController::setUserYMax(bool on, const QString &maximum)
{
    m_hasUserYMax = on;
    // The maximum is kept as typed text.
    m_userYMax = maximum;
    redraw();
}

void EVNocturnalActivityController::showLabelPanel()
{
    // A window-modal sheet that deletes itself on close; only an accepted text becomes the label.
    auto *sheet = new QInputDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setLabelText(tr("Chart label:"));
    sheet->setTextValue(m_chartLabel);
    connect(sheet, &QInputDialog::textValueSelected, this,
            &EVNocturnalActivityController::setChartLabel);
    sheet->open();
}

void EVNocturnalActivityController::showMaxYPanel()
{
    auto *sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto *form = new QVBoxLayout(sheet);
    auto *own = new QCheckBox(tr("Own maximum of the y axis"), sheet);
    own->setChecked(m_hasUserYMax);
    // Prefilled with the graph's current maximum, no decimals. OK applies the check box and text
    // together, Cancel neither.
    auto *value = new QLineEdit(QString::number(m_graph->maxYValue(), 'f', 0), sheet);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    form->addWidget(own);
    form->addWidget(value);
    form->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    connect(sheet, &QDialog::accepted, this,
            [this, own, value] { setUserYMax(own->isChecked(), value->text()); });
    sheet->open();
}

void EVNocturnalActivityController::saveImage()
{
    if (!m_services.ui)
        return;
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // The last component of the window's title, without an extension.
    request.fileName = QFileInfo(windowTitle()).completeBaseName();
    request.viewSize = m_graph->size();
    // The picture is captured by value, so the saved image is the chart as it was when saving
    // began, whatever redraws follow.
    const NocturnalChartPicture picture = m_graph->picture();
    request.paint = [picture](QPainter &painter, const QSizeF &size) {
        GraphPainting::paintNocturnalChart(painter, size, picture);
    };
    request.vectorPaint = [picture](QPainter &painter, const QSizeF &size) {
        NocturnalChartPicture drawing = picture;
        drawing.vectorExport = true;
        GraphPainting::paintNocturnalChart(painter, size, drawing);
    };
    bool legendWritten = false;
    // Writes a separate legend image only for raster saves whose chart hides the legend and has
    // visible species, next to the image: graph.png gives graph-legend.png.
    request.written = [&](const QString &path, const EVImageSaveOptions &options,
                          bool vectorPdf) -> Result<void> {
        if (vectorPdf || picture.showLegend || picture.settings.visibleSpecies <= 0)
            return {};
        const QSizeF legend = GraphPainting::nocturnalLegendSize(picture);
        const QFileInfo image(path);
        const QString legendPath = image.dir().filePath(image.completeBaseName()
                                                        + QStringLiteral("-legend.")
                                                        + image.suffix());
        const auto paintLegend = [picture](QPainter &painter, const QSizeF &size) {
            GraphPainting::paintNocturnalLegend(painter, size, picture);
        };
        EVImageSaveOptions legendOptions = options;
        const Result<void> written =
            ChartImageWriter::writeChart(legendPath, legendOptions, legend, false, paintLegend);
        legendWritten = written.ok();
        return written;
    };
    // The drawing is the chart's alone: the legend button is no part of it.
    saveChartImage(request);
    // The notice appears only when the legend file was written during saveChartImage.
    if (legendWritten) {
        tell(AlertStyle::Informational, tr("Legend image created"),
             tr("Created an image containing the legend to the graph at the same path and the "
                "addition of -legend to the filename."),
             tr("Ok"));
    }
}

QString EVNocturnalActivityController::tableText() const
{
    // Separators and the decimal comma come from the CSV preferences; without preferences the
    // format's defaults stay.
    NocturnalTableFormat format;
    if (Preferences *p = m_services.preferences) {
        format.columnSeparator =
            csvColumnSeparator(p->value(QStringLiteral("CSVColumnSeparator")).toInt());
        format.lineSeparator =
            csvLineSeparator(p->value(QStringLiteral("CSVLineSeparator")).toInt());
        format.decimalComma = p->boolValue(QStringLiteral("CSVDecimalSeparator"));
    }
    // The earliest valid sample date among the selected sessions is passed to the table text.
    QDateTime earliest;
    if (const EVDocument *doc = document())
        for (const Session *s : doc->selection()->selectedSessionRecords())
            if (s->sampledate().isValid() && (!earliest.isValid() || s->sampledate() < earliest))
                earliest = s->sampledate();
    // The text is made from the graph's picture, so the export matches the chart as drawn.
    const NocturnalChartPicture &picture = m_graph->picture();
    return NocturnalActivityTable::text(picture.series, picture.settings, earliest, format);
}

bool EVNocturnalActivityController::saveToCSVFile(int item)
{
    // Item 2 copies to the clipboard, item 1 asks for a file, item 0 does nothing; the combo box
    // shows its label again in each case.
    m_exportSelect->setCurrentIndex(0);
    if (item == 2) {
        QGuiApplication::clipboard()->setText(tableText());
        return true;
    }
    if (item != 1 || !m_services.ui)
        return false;
    PanelRequest panel;
    panel.title = tr("Export tabular data");
    panel.message = tr("Export data to a new file or select an existing file to overwrite.");
    panel.nameFilters = {tr("Tables (*.csv *.txt)")};
    panel.fileName = QFileInfo(windowTitle()).completeBaseName() + QStringLiteral(".csv");
    panel.window = this;
    const QString path = m_services.ui->savePanel(panel);
    if (path.isEmpty())
        return false;
    // The encoded table is written atomically; a failure is reported and returns false.
    const Status written = writeFileAtomically(path, NocturnalActivityTable::encode(tableText()));
    if (written)
        return true;
    tell(AlertStyle::Critical, tr("The table could not be saved"), written.errorMessage());
    return false;
}

bool EVNocturnalActivityController::printDocument(const std::function<void()> &ready)
{
    ChartImageRequest request;
    request.window = this;
    request.fileName = windowTitle();
    request.viewSize = m_graph->size();
    // The picture is captured by value when printing starts; `ready` is passed on to
    // printChartImage.
    request.paint = [picture = m_graph->picture()](QPainter &painter, const QSizeF &size) {
        GraphPainting::paintNocturnalChart(painter, size, picture);
    };
    return printChartImage(request, document(), ready);
}

void EVNocturnalActivityController::redraw()
{
    NocturnalChartPicture picture;
    // Shaded times come from m_shownSettings, while range, bins, values and flags are taken from
    // the window's current state.
    picture.settings = m_shownSettings;
    picture.settings.startHour = m_range.startHour();
    picture.settings.numberOfHours = m_range.numberOfHours();
    picture.settings.sunsetBased = m_range.sunsetBased();
    picture.settings.percentageBased = m_range.percentageBased();
    picture.settings.binWidth = m_bins;
    picture.settings.selectedValues = m_selectedValues;
    picture.settings.visibleSpecies = m_model->visibleSpecies();
    picture.settings.stapledBars = m_stapled;
    picture.settings.hasUserYMax = m_hasUserYMax;
    picture.settings.userYMax = m_userYMax;
    picture.series = m_model->table().series;
    const QModelIndexList rows = m_table->selectionModel()
                                     ? m_table->selectionModel()->selectedRows()
                                     : QModelIndexList();
    // With no selected row, row 0 is highlighted when the series has any.
    const int selected = rows.isEmpty() ? 0 : rows.first().row();
    if (selected < picture.series.size())
        picture.selected = picture.series.at(selected).name;
    picture.chartLabel = m_chartLabel;
    picture.showNight = m_nightBox->isChecked();
    picture.showSampleTime = m_sampleBox->isChecked();
    // Tells the graph whether any session is selected, so it can draw an empty selection
    // differently from an empty table.
    picture.sessionsSelected = document() && !document()->selectedSessions().isEmpty();
    m_graph->setPicture(std::move(picture));
}

} // namespace tessivar
