/*
 * Runs a document's temperature graph window: a line plot of the selected sessions' readings with
 * optional activity bars, or a histogram, plus CSV and image export. selectedSessions gathers
 * session facts on the GUI thread, GraphReadRun reads the readings on a worker, and readFinished
 * feeds the result through applySessions into m_data and m_histogram before redrawing. The
 * selection signals, the filter box and the constructor restart that read through setupTempArray;
 * the plot-style and activity controls only recompute from sessions already read. Zoom and pan
 * move m_shown within the full axis m_whole and rebuild only the picture.
 */
#include "graphs/ui/EVTemperatureGraph.h"

#include "export/ui/ChartImageSave.h"
#include "graphs/GraphReading.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/ModelEnvironment.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/CsvSeparators.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "ui/ChartView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// The major and minor grids share the 0.5 width and the {5, 5} pattern and differ only in colour.
ChartPicture::Grid majorGrid()
{
    return {Qt::gray, 0.5, {5, 5}};
}

ChartPicture::Grid minorGrid()
{
    return {Qt::lightGray, 0.5, {5, 5}};
}

ChartPicture basePicture()
{
    ChartPicture picture;
    // QMarginsF order is left, top, right, bottom; both the line plot and the histogram start from
    // this base.
    picture.padding = QMarginsF(45, 10, 55, 60);
    picture.xAxisAtBottom = true;
    picture.legendVisible = false;
    picture.majorGrid = majorGrid();
    picture.minorGrid = minorGrid();
    return picture;
}

} // namespace

EVTemperatureGraph::EVTemperatureGraph(EVDocument *document, GraphServices services,
                                       QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(NeighbourServices::TemperatureGraph);
    // With no document the title is just the suffix.
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    buildWindow();
    // The read run needs the widgets built above, because readFinished and the handlers below read
    // m_filter and draw into m_view.
    m_read = new GraphReadRun(document, m_services.ui, this, tr("Reading the temperatures…"),
                              tr("The temperatures could not be read"));
    connect(m_read, &GraphReadRun::finished, this, &EVTemperatureGraph::readFinished);
    if (document) {
        // The redraw right after covers a selection that leaves nothing to read; while a read is
        // running, showPlot returns early and readFinished draws later.
        connect(document->selection(), &DocumentSelection::selectedSessionsChanged, this,
                [this] {
                    if (!controllerIsClosing()) {
                        setupTempArray();
                        redraw();
                    }
                });
        // The listed recordings count only with the filter box on.
        connect(document->selection(), &DocumentSelection::recordingSetChanged, this, [this] {
            if (!controllerIsClosing() && m_filter->isChecked()) {
                setupTempArray();
                redraw();
            }
        });
    }
    // When there are selected sessions this starts the first read, and readFinished draws the
    // first picture.
    setupTempArray();
    resize(900, 560);
}

QString EVTemperatureGraph::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - Temperature graph");
}

void EVTemperatureGraph::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *controls = new QHBoxLayout;
    m_plotStyle = new QPushButton(tr("Histogram"), central);
    m_plotStyle->setObjectName(QStringLiteral("plotStyle"));
    m_activity = new QComboBox(central);
    m_activity->setObjectName(QStringLiteral("activityType"));
    m_activity->addItems({tr("bat recordings"), tr("overall recording time")});
    m_filter = new QCheckBox(tr("Listed recordings only"), central);
    m_filter->setObjectName(QStringLiteral("filteredRecsOnly"));
    auto *csv = new QPushButton(tr("Save CSV…"), central);
    csv->setObjectName(QStringLiteral("saveCSV"));
    auto *image = new QPushButton(tr("Save Image…"), central);
    image->setObjectName(QStringLiteral("saveImage"));
    controls->addWidget(m_plotStyle);
    controls->addWidget(new QLabel(tr("Activity:"), central));
    controls->addWidget(m_activity);
    controls->addWidget(m_filter);
    controls->addStretch(1);
    controls->addWidget(csv);
    controls->addWidget(image);
    layout->addLayout(controls);

    m_view = new ChartView(central);
    m_view->setObjectName(QStringLiteral("hostingView"));
    layout->addWidget(m_view, 1);
    // The label is a child of the view and lies over the chart; the resized handler keeps it
    // covering the whole view.
    m_noData = new QLabel(tr("No temperature data"), m_view);
    m_noData->setObjectName(QStringLiteral("nodataLabel"));
    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setStyleSheet(QStringLiteral("font-size: 18pt; color: gray;"));
    m_noData->hide();
    connect(m_view, &ChartView::resized, this,
            [this] { m_noData->setGeometry(m_view->rect()); });
    setCentralWidget(central);

    // The accessory of the CSV save panel: which data to write.
    m_csvAccessory = new QWidget(this);
    m_csvAccessory->setObjectName(QStringLiteral("saveAsCSVAccessory"));
    m_csvAccessory->hide();
    auto *row = new QHBoxLayout(m_csvAccessory);
    row->addWidget(new QLabel(tr("Export:"), m_csvAccessory));
    // saveCSV casts the combo index straight to TemperatureCsv::Layout, so these items must stay
    // in the enum's order.
    m_exportOptions = new QComboBox(m_csvAccessory);
    m_exportOptions->setObjectName(QStringLiteral("exportDataOptions"));
    m_exportOptions->addItems({tr("Temperature readings"), tr("Daily minimum and maximum"),
                               tr("Histogram")});
    row->addWidget(m_exportOptions);

    connect(m_plotStyle, &QPushButton::clicked, this, &EVTemperatureGraph::switchPlotStyle);
    // activated fires only on a user choice, so the setCurrentIndex call in switchActivityDisplay
    // does not call back into it.
    connect(m_activity, &QComboBox::activated, this,
            &EVTemperatureGraph::switchActivityDisplay);
    connect(m_filter, &QCheckBox::toggled, this, &EVTemperatureGraph::setFilteredRecsOnly);
    connect(csv, &QPushButton::clicked, this, &EVTemperatureGraph::saveCSV);
    connect(image, &QPushButton::clicked, this, &EVTemperatureGraph::saveImage);
    connect(m_view, &ChartView::zoomInRequested, this, &EVTemperatureGraph::zoomIn);
    connect(m_view, &ChartView::zoomOutRequested, this, &EVTemperatureGraph::zoomOut);
    connect(m_view, &ChartView::panRequested, this, &EVTemperatureGraph::pan);
}

// For each selected session, in order, this appends one details id to `details`, or an invalid
// ObjectId when the session has no details; the worker relies on that pairing to match readings to
// sessions.
QList<TemperatureSession> EVTemperatureGraph::selectedSessions(QList<ObjectId> &details)
{
    QList<TemperatureSession> sessions;
    EVDocument *doc = document();
    if (!doc || !doc->selection())
        return sessions;
    const QList<Session *> records = doc->selection()->selectedSessionRecords();
    if (records.isEmpty())
        return sessions;
    // The zone comes from the first selected session only; when that session has no environment,
    // m_zone keeps its earlier value.
    if (const auto environment = records.first()->sharedEnvironment())
        m_zone = environment->timeZone;
    // The listed recordings per session, counted once over the recording set.
    QHash<const Session *, QPair<int, double>> listed;
    // Example: two listed recordings of 30 s and 45 s in one session give listedCount 2 and
    // listedSeconds 75; a recording with no length adds 0 seconds.
    if (m_filter->isChecked()) {
        for (const Recording *recording : doc->selection()->recordingSetRecords()) {
            auto &entry = listed[recording->mySession()];
            entry.first += 1;
            entry.second += recording->length().value_or(0);
        }
    }
    for (const Session *session : records) {
        TemperatureSession s;
        s.sampleDate = session->sampledate();
        s.identifierLabel = session->identifierLabel();
        // The readings are left to the worker: reading and decoding them is the slow part.
        if (const SessionDetails *sessionDetails = session->myDetails()) {
            if (const auto v = sessionDetails->tempMin())
                s.tempMin = *v;
            if (const auto v = sessionDetails->tempMax())
                s.tempMax = *v;
            details.append(sessionDetails->objectId());
        } else {
            details.append(ObjectId());
        }
        // With the filter off, every recording of the session counts, and the listed fields stay 0
        // because `listed` is empty.
        if (!m_filter->isChecked()) {
            for (const Recording *recording : session->myRecordings()) {
                s.recordingCount += 1;
                s.recordingSeconds += recording->length().value_or(0);
            }
        }
        // QHash::value gives a (0, 0.0) pair for a session with no listed recordings.
        s.listedCount = listed.value(session).first;
        s.listedSeconds = listed.value(session).second;
        sessions.append(std::move(s));
    }
    return sessions;
}

void EVTemperatureGraph::setupTempArray()
{
    // New details get their lasting ids by the save; the worker finds them by those.
    m_read->saveFirst();
    QList<ObjectId> details;
    const QList<TemperatureSession> sessions = selectedSessions(details);
    // With no session, any read in progress is cancelled and m_sessions keeps what it had.
    if (sessions.isEmpty()) {
        m_read->cancel();
        return;
    }
    // The lambda holds its own copies of sessions and details, since it runs on the worker after
    // this method has returned.
    m_read->start([sessions, details](const Store &store, const CancellationToken &token,
                                      const GraphReader::Progress &) -> Result<QVariant> {
        auto readings = GraphReading::temperatureReadings(store, details, token);
        if (!readings)
            return readings.error();
        QList<TemperatureSession> read = sessions;
        for (qsizetype i = 0; i < read.size(); ++i) {
            const ObjectId &id = details[i];
            // Invalid or temporary ids have no stored row to look up, so those sessions stay
            // without readings.
            if (!id.isValid() || id.isTemporary())
                continue;
            // readings is keyed by primary key; i indexes sessions and details alike because
            // selectedSessions added one id per session.
            const auto found = readings->constFind(id.primaryKey());
            if (found == readings->constEnd())
                continue;
            read[i].hasRecord = true;
            read[i].readings = *found;
        }
        return QVariant::fromValue(read);
    });
}

void EVTemperatureGraph::readFinished(const QVariant &sessions)
{
    // A value that does not hold this type gives an empty list.
    m_sessions = sessions.value<QList<TemperatureSession>>();
    applySessions();
    redraw();
}

void EVTemperatureGraph::applySessions()
{
    m_data.setup(m_sessions, m_activityType, m_filter->isChecked(), m_zone);
    // m_histogram is replaced only when histogram() yields one; otherwise the last histogram
    // stays.
    if (const auto counters = TemperatureData::histogram(m_sessions))
        m_histogram = counters;
}

void EVTemperatureGraph::redraw()
{
    if (m_histoPlot)
        setupHistogram();
    else
        showPlot();
}

void EVTemperatureGraph::showPlot()
{
    // While a read runs, the old layout stays on screen; readFinished calls redraw when the read
    // ends.
    if (m_read->isRunning())
        return;
    m_noData->hide();
    const bool selected = document() && document()->selection()
                          && !document()->selection()->selectedSessions().isEmpty();
    // Empty data or no selected session shows the centred label and, when a UI service is present,
    // an informational alert.
    if (m_data.isEmpty() || !selected) {
        m_noData->setGeometry(m_view->rect());
        m_noData->show();
        m_noData->raise();
        if (m_services.ui) {
            m_services.ui->alert(simpleAlert(
                AlertStyle::Informational, tr("No temperature data"),
                tr("The selected session does not include valid temperature recordings. "
                   "Thus, no graph can be plotted."),
                this));
        }
        return;
    }
    m_layout = TemperatureChart::line(m_data, m_activityType, locale(), m_zone);
    // A new layout drops any zoom: both the full range and the shown range become the layout's x
    // axis.
    m_whole = m_shown = m_layout.x;
    m_view->setPicture(linePicture(m_layout, m_shown, m_zone));
}

void EVTemperatureGraph::setupHistogram()
{
    m_noData->hide();
    // With no histogram yet, an empty one is drawn, so the dereference below always has a value.
    if (!m_histogram)
        m_histogram = TemperatureData::Histogram{};
    m_view->setPicture(histogramPicture(TemperatureChart::histogram(
        *m_histogram, TemperatureChart::axisTitle(m_data, locale(), m_zone))));
}

ChartPicture EVTemperatureGraph::linePicture(const TemperatureChartLayout &layout,
                                             const TemperatureAxis &x, const QTimeZone &zone)
{
    ChartPicture picture = basePicture();
    picture.x = {x.location, x.length};
    picture.xMajor = x.major;
    picture.xMinorTicks = x.minorTicks;
    // The closure holds the reference time, format and zone by value, because the returned picture
    // outlives this call.
    picture.xText = [reference = layout.reference, format = layout.timeFormat,
                     zone](double seconds) {
        return TemperatureChart::timeLabel(seconds, reference, format, zone);
    };
    picture.xTitle = layout.xTitle;
    picture.y = {layout.y.location, layout.y.length};
    picture.yMajor = layout.y.major;
    picture.yMinorTicks = layout.y.minorTicks;
    picture.yTitle = tr("Temperature (°C)");
    for (const TemperatureBand &band : layout.bands)
        picture.bands.append({{double(band.start), double(band.length)}, QColor(255, 0, 0, 51)});
    // The activity bars, their right axis and the red maxima line appear only with an activity
    // scale; the blue temperature line is added in every case, last.
    if (layout.activityScale) {
        picture.rightAxis = ChartPicture::RightAxis{
            {layout.activity.location, layout.activity.length},
            layout.activity.major,
            layout.activity.minorTicks,
            layout.activityTitle};
        ChartPicture::Series bars;
        bars.name = layout.activityTitle;
        bars.color = QColor(120, 120, 120, 160);
        bars.width = TemperatureChart::BarWidth;
        bars.offset = TemperatureChart::BarOffset;
        bars.rightScale = true;
        for (const QPointF &p : layout.bars)
            bars.bars.append({p.x(), 0, p.y()});
        picture.series.append(bars);
        picture.lines.append({QStringLiteral("maxPlot"), Qt::red, 2.0, layout.maxima, false});
    }
    picture.lines.append(
        {QStringLiteral("temperaturePlot"), Qt::blue, 2.0, layout.temperatures, false});
    return picture;
}

ChartPicture EVTemperatureGraph::histogramPicture(const TemperatureHistogramLayout &layout)
{
    ChartPicture picture = basePicture();
    picture.x = {layout.x.location, layout.x.length};
    picture.xMajor = layout.x.major;
    picture.xMinorTicks = layout.x.minorTicks;
    // Histogram tick labels are shown as whole numbers.
    picture.xText = [](double t) { return QString::number(t, 'f', 0); };
    picture.xTitle = layout.xTitle;
    picture.y = {layout.y.location, layout.y.length};
    picture.yMajor = layout.y.major;
    picture.yMinorTicks = layout.y.minorTicks;
    picture.yTitle = tr("Count");
    ChartPicture::Series bars;
    bars.name = tr("Temperature histogram");
    bars.color = QColor(60, 90, 200);
    bars.width = TemperatureChart::HistogramBarWidth;
    bars.offset = TemperatureChart::HistogramBarOffset;
    for (const QPointF &p : layout.bars)
        bars.bars.append({p.x(), 0, p.y()});
    picture.series.append(bars);
    return picture;
}

void EVTemperatureGraph::switchPlotStyle()
{
    m_histoPlot = !m_histoPlot;
    // The button names the other view.
    m_plotStyle->setText(m_histoPlot ? tr("Line plot") : tr("Histogram"));
    redraw();
}

void EVTemperatureGraph::switchActivityDisplay(int activityType)
{
    // Index 1 means overall recording time; any other index means recordings.
    m_activityType = activityType == 1 ? TemperatureActivity::RecordingTime
                                       : TemperatureActivity::Recordings;
    // Keeps the combo in step when this is called from code, which activated does not report.
    if (m_activity->currentIndex() != activityType)
        m_activity->setCurrentIndex(activityType);
    // The sessions read stay; only the counts change.
    applySessions();
    redraw();
}

void EVTemperatureGraph::setFilteredRecsOnly(bool on)
{
    if (m_filter->isChecked() != on)
        m_filter->setChecked(on);  // toggled() comes back here once
    // The filter changes which recordings count, so the sessions are read again.
    setupTempArray();
    redraw();
}

void EVTemperatureGraph::zoomIn(double x1, double x2)
{
    if (m_histoPlot || m_data.isEmpty())
        return;
    // zoomed works from the whole range, not the shown one; when it yields nothing, the view stays
    // as it is.
    const auto zoomed = TemperatureChart::zoomed(m_whole, x1, x2);
    if (!zoomed)
        return;
    m_shown = *zoomed;
    m_view->setPicture(linePicture(m_layout, m_shown, m_zone));
}

void EVTemperatureGraph::zoomOut()
{
    if (m_histoPlot || m_data.isEmpty())
        return;
    m_shown = m_whole;
    m_view->setPicture(linePicture(m_layout, m_shown, m_zone));
}

void EVTemperatureGraph::pan(double dx)
{
    if (m_histoPlot || m_data.isEmpty() || dx == 0)
        return;
    // Panning shifts only the start and keeps the width. Example: showing 3600 s from 0, a dx of
    // 600 shows 600 to 4200.
    m_shown.location += dx;
    m_view->setPicture(linePicture(m_layout, m_shown, m_zone));
}

TemperatureCsv::Format EVTemperatureGraph::csvFormat() const
{
    TemperatureCsv::Format format;
    Preferences *prefs = m_services.preferences;
    // Without preferences the column separator setting is 1, the line separator setting is 0, and
    // there is no decimal comma.
    format.column = csvColumnSeparator(
        prefs ? prefs->integerValue(QStringLiteral("CSVColumnSeparator"), 1) : 1);
    format.line = csvLineSeparator(
        prefs ? prefs->integerValue(QStringLiteral("CSVLineSeparator"), 0) : 0);
    format.decimalComma = prefs && prefs->boolValue(QStringLiteral("CSVDecimalSeparator"));
    format.locale = locale();
    format.zone = m_zone;
    return format;
}

void EVTemperatureGraph::saveCSV()
{
    if (!m_services.ui)
        return;
    // The histogram layout only while the histogram is shown.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_exportOptions->model())) {
        model->item(int(TemperatureCsv::Layout::Histogram))->setEnabled(m_histoPlot);
        // An earlier histogram choice falls back to item 0, because the histogram item is now
        // disabled.
        if (!m_histoPlot
            && m_exportOptions->currentIndex() == int(TemperatureCsv::Layout::Histogram))
            m_exportOptions->setCurrentIndex(0);
    }
    PanelRequest request;
    request.title = tr("Save CSV file");
    request.fileName = windowTitle();
    request.nameFilters = {tr("CSV files (*.csv)"), tr("Text files (*.txt)")};
    request.window = this;
    request.accessory = m_csvAccessory;
    const QString path = m_services.ui->savePanel(request);
    // An empty path writes nothing.
    if (path.isEmpty())
        return;
    // The combo index maps directly to the layout, so the data written follows the accessory's
    // choice at the moment of saving.
    const auto layout = TemperatureCsv::Layout(m_exportOptions->currentIndex());
    const QString text = TemperatureCsv::text(layout, m_data, m_histogram, csvFormat());
    const int encoding = m_services.preferences
        ? m_services.preferences->integerValue(QStringLiteral("CSVEncoding"), 0)
        : 0;
    const Status written = TemperatureCsv::write(path, text, csvEncoding(encoding));
    // A failed write shows a critical alert with the write's own message; a successful write is
    // silent.
    if (!written.ok()) {
        Alert alert;
        alert.style = AlertStyle::Critical;
        alert.title = tr("The CSV file could not be written");
        alert.text = written.errorMessage();
        alert.window = this;
        m_services.ui->alert(alert);
    }
}

void EVTemperatureGraph::saveImage()
{
    ChartImageRequest request = chartViewImageRequest(*m_view);
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // As for the CSV, the suggested file name is the window title.
    request.fileName = windowTitle();
    saveChartImage(request);
}

} // namespace tessivar
