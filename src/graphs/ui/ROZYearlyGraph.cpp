/*
 * Draws a year of recording activity for the selected sessions, together with the sun and moon
 * data for the sessions' place, and keeps the picture in step with the window's controls.
 * updateGraph() works out the time zone, year, sun and moon marks, sessions and run times
 * directly, then starts an asynchronous read of the recording times. readFinished() stores those
 * times, and regenerateImage() builds the raw image: night bars from the sessions, or time bins
 * from the recording times. refilter() applies invert, colour controls, colour map and blur, then
 * hands a picture to the view and the legend label. Bin width, sonagram and bar changes rebuild
 * the raw image, while colour changes only refilter it. A rectangle dragged in the view selects
 * the recordings inside it in the document.
 */
#include "graphs/ui/ROZYearlyGraph.h"

#include "export/ui/ChartImageSave.h"
#include "graphs/GraphPainting.h"
#include "graphs/YearGraphGeometry.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/EVMoonPhase.h"
#include "model/EVSunTimes.h"
#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "reports/ActivityMeasures.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "graphs/ui/YearGraphView.h"
#include "ui/ImageBlur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// The slider tags of the colour controls.
constexpr int SaturationTag = 1001;
constexpr int BrightnessTag = 1002;
constexpr int ContrastTag = 1003;

// The trimmed text must parse whole in the C locale: " 12.5 " gives 12.5, while "12,5" or a blank
// string gives no value.
std::optional<double> coordinate(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty() ? std::optional<double>(value) : std::nullopt;
}

} // namespace

ROZYearlyGraph::ROZYearlyGraph(EVDocument *document, GraphServices services, QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(NeighbourServices::YearlyGraph);
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    // As a child of this window, the read run is cancelled when the window closes.
    m_read = new GraphReadRun(document, m_services.ui, this, tr("Reading the recordings…"),
                              tr("The recordings could not be read"));
    connect(m_read, &GraphReadRun::finished, this, &ROZYearlyGraph::readFinished);
    buildWindow();
    // The current year is used until a session with a sample date is shown.
    m_year = QDate::currentDate().year();
    m_days = SunYear::daysInYear(m_year);
    resize(1100, 640);
}

ROZYearlyGraph::~ROZYearlyGraph() = default;

QString ROZYearlyGraph::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - Yearly activity");
}

void ROZYearlyGraph::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *controls = new QHBoxLayout;
    m_binWidthBox = new QComboBox(central);
    m_binWidthBox->setObjectName(QStringLiteral("binWidth"));
    // Each item stores its minutes as data, so the handler passes a width rather than an index.
    for (int minutes : YearlyActivityImage::BinWidths)
        m_binWidthBox->addItem(QString::number(minutes), minutes);
    controls->addWidget(new QLabel(tr("Bin width (min):"), central));
    controls->addWidget(m_binWidthBox);
    m_invertBox = new QCheckBox(tr("Invert"), central);
    m_invertBox->setObjectName(QStringLiteral("invertGraph"));
    m_sonagramBox = new QCheckBox(tr("Sonagram-like"), central);
    m_sonagramBox->setObjectName(QStringLiteral("sonagramLike"));
    m_barBox = new QCheckBox(tr("Recordings per night"), central);
    m_barBox->setObjectName(QStringLiteral("barGraph"));
    m_runsBox = new QCheckBox(tr("Run times"), central);
    m_runsBox->setObjectName(QStringLiteral("plotRunTimes"));
    for (QCheckBox *box : {m_invertBox, m_sonagramBox, m_barBox, m_runsBox})
        controls->addWidget(box);
    auto *colourMap = new QComboBox(central);
    colourMap->setObjectName(QStringLiteral("colorMap"));
    colourMap->addItems({tr("Heat"), tr("Green"), tr("Ember")});
    controls->addWidget(colourMap);
    const auto slider = [&](int tag, int low, int high, int value, const QString &name) {
        auto *s = new QSlider(Qt::Horizontal, central);
        s->setObjectName(name);
        s->setRange(low, high);
        s->setValue(value);
        s->setMaximumWidth(90);
        s->setToolTip(name);
        connect(s, &QSlider::valueChanged, this,
                [this, tag](int v) { changeColFilter(tag, v / 100.0); });
        controls->addWidget(s);
    };
    // Slider values are divided by 100, so saturation spans 0.0 to 2.0, brightness -1.0 to 1.0 and
    // contrast 0.25 to 4.0; the start values give 1.0, 0.0 and 1.0.
    slider(SaturationTag, 0, 200, 100, tr("Saturation"));
    slider(BrightnessTag, -100, 100, 0, tr("Brightness"));
    slider(ContrastTag, 25, 400, 100, tr("Contrast"));
    controls->addStretch(1);
    auto *save = new QPushButton(tr("Save Image…"), central);
    save->setObjectName(QStringLiteral("saveImage"));
    controls->addWidget(save);
    layout->addLayout(controls);

    m_view = new YearGraphView(central);
    layout->addWidget(m_view, 1);
    m_legend = new QLabel(central);
    m_legend->setObjectName(QStringLiteral("legendView"));
    // Scaled contents stretch whatever legend image is set to this fixed 256 by 12 box.
    m_legend->setFixedSize(256, 12);
    m_legend->setScaledContents(true);
    auto *legendRow = new QHBoxLayout;
    legendRow->addStretch(1);
    legendRow->addWidget(new QLabel(QStringLiteral("1"), central));
    legendRow->addWidget(m_legend);
    legendRow->addWidget(new QLabel(QStringLiteral(">60"), central));
    legendRow->addStretch(1);
    layout->addLayout(legendRow);
    setCentralWidget(central);

    // activated fires only for a user's choice, so setCurrentIndex() in adjustBinWidth() does not
    // call back here.
    connect(m_binWidthBox, &QComboBox::activated, this,
            [this](int index) { adjustBinWidth(m_binWidthBox->itemData(index).toInt()); });
    connect(m_invertBox, &QCheckBox::toggled, this, &ROZYearlyGraph::setInvertGraph);
    connect(m_sonagramBox, &QCheckBox::toggled, this, &ROZYearlyGraph::setSonagramLike);
    connect(m_barBox, &QCheckBox::toggled, this, &ROZYearlyGraph::setBarGraph);
    connect(m_runsBox, &QCheckBox::toggled, this, &ROZYearlyGraph::setPlotRunTimes);
    connect(colourMap, &QComboBox::activated, this, &ROZYearlyGraph::replaceColormap);
    connect(save, &QPushButton::clicked, this, &ROZYearlyGraph::saveImage);
    connect(m_view, &YearGraphView::selectionRequested, this,
            [this](const QRectF &r) { selectRecordingsIn(r); });
}

void ROZYearlyGraph::showEvent(QShowEvent *event)
{
    ChildWindowController::showEvent(event);
    // The first showing draws once; later redraws come from updateGraph() calls made elsewhere.
    if (!m_setUp) {
        m_setUp = true;
        updateGraph(nullptr);
    }
}

void ROZYearlyGraph::updateGraph(QObject *)
{
    EVDocument *doc = document();
    // Without an object context nothing is recomputed and the previous picture stays.
    if (!doc || !doc->managedObjectContext())
        return;
    DocumentSelection *selection = doc->selection();
    const QList<Session *> sessions = selection->selectedSessionRecords();
    // This default place is used when no session is selected or when the first session's
    // coordinates do not both parse.
    double latitude = SunYear::YearlyGraphLatitude;
    double longitude = SunYear::YearlyGraphLongitude;
    if (!sessions.isEmpty()) {
        const Session *first = sessions.first();
        // Without a shared environment the zone of the previous update is kept.
        if (const auto environment = first->sharedEnvironment())
            m_zone = environment->timeZone;
        const QDateTime sampledate = first->sampledate();
        // Without a sample date the year and its sun times stay as they were.
        if (sampledate.isValid()) {
            // The year is taken in the session's zone, so a sample at 23:30 UTC on 31 December
            // counts for the next year in a zone east of UTC.
            m_year = sampledate.toTimeZone(m_zone).date().year();
            m_days = SunYear::daysInYear(m_year);
        }
        if (const Location *place = first->myLocation()) {
            const auto lat = coordinate(place->latitude());
            const auto lon = coordinate(place->longitude());
            if (lat && lon) {
                latitude = *lat;
                longitude = *lon;
            }
        }
    }
    const QDate newYear(m_year, 1, 1);
    m_sunData = SunYear::sunData(EVSunTimes(m_zone), newYear, m_days, latitude, longitude);
    m_moons = SunYear::moonMarks(EVMoonPhase(m_zone), newYear, m_days);
    // Sessions are read directly from the context, while recording times go through the worker
    // below.
    m_sessions = GraphReading::yearSessions(*doc->managedObjectContext(),
                                            selection->selectedSessions(), m_zone);
    m_runs = YearlyActivityImage::runs(m_sessions, m_zone);

    const QList<ObjectId> recordings = GraphReading::recordingsToDraw(*selection);
    if (recordings.isEmpty()) {
        // Cancelling first stops a pending read from later filling the cleared times.
        m_read->cancel();
        m_times.clear();
        regenerateImage();
        if (m_services.ui) {
            m_services.ui->alert(simpleAlert(
                AlertStyle::Critical, tr("No recordings selected"),
                tr("Please select recordings that should be drawn into this graph. "
                   "With no selection an empty graph is produced."),
                this));
        }
        return;
    }
    // The ids are captured by value and the job runs on the worker's store; an error is returned
    // as the job's result so that the run shows its failure alert.
    m_read->start([recordings](const Store &store, const CancellationToken &token,
                               const GraphReader::Progress &progress) -> Result<QVariant> {
        auto times = GraphReading::recordingTimes(store, recordings, token, progress);
        if (!times)
            return times.error();
        return QVariant::fromValue(times.value());
    });
}

void ROZYearlyGraph::readFinished(const QVariant &times)
{
    m_times = times.value<QList<RecordingTime>>();
    regenerateImage();
}

void ROZYearlyGraph::regenerateImage()
{
    // Bar mode draws from the sessions and days alone; the recording times are not used.
    if (m_barGraph) {
        m_image = YearlyActivityImage::barImage(m_sessions, m_days);
    } else {
        std::vector<qint64> ms;
        ms.reserve(std::size_t(m_times.size()));
        for (const RecordingTime &t : std::as_const(m_times))
            ms.push_back(t.utcMs);
        LocalClock clock(m_zone);
        m_image = YearlyActivityImage::timeBinImage(ms, m_days, m_binWidth, m_sonagramLike,
                                                    clock);
    }
    refilter();
}

QImage ROZYearlyGraph::colourMapImage() const
{
    static const char *const names[] = {":/graphs/colormap3.png", ":/graphs/colormap3a.png",
                                        ":/graphs/colormap3b.png"};
    // The clamp keeps the index inside the three-entry table.
    return QImage(QString::fromLatin1(names[std::clamp(m_colourMap, 0, 2)]));
}

QImage ROZYearlyGraph::filtered(const QImage &source, const Look &look, const QImage &gradient)
{
    if (source.isNull())
        return {};
    // Filters apply in this order: invert, colour controls, the colour map only when neither
    // inverted nor in bar mode, and blur last when sonagram-like.
    QImage image = look.invert ? ImageFilters::invert(source) : source;
    image = ImageFilters::colourControls(image, look.controls);
    if (!look.invert && !look.bars)
        image = ImageFilters::colourMap(image, gradient);
    return look.sonagramLike ? ImageBlur::gaussian(image, look.blurRadius) : image;
}

QImage ROZYearlyGraph::filteredImage() const
{
    Look look;
    look.invert = m_invert;
    look.bars = m_barGraph;
    look.sonagramLike = m_sonagramLike;
    look.controls = m_controls;
    const QString key = QStringLiteral("blurRadius");
    // The preference is read on every filtering, so a changed radius takes effect at the next
    // refilter; without it the Look default is used.
    if (m_services.preferences && m_services.preferences->contains(key))
        look.blurRadius = m_services.preferences->value(key).toDouble();
    return filtered(m_image, look, colourMapImage());
}

QImage ROZYearlyGraph::filteredLegend() const
{
    QImage legend = ImageFilters::colourControls(QImage(QStringLiteral(":/graphs/grayscale.png")),
                                                 m_controls);
    // The legend gets the same controls and invert or map as the image, but no blur, and it is
    // mapped even in bar mode.
    return m_invert ? ImageFilters::invert(legend)
                    : ImageFilters::colourMap(legend, colourMapImage());
}

void ROZYearlyGraph::refilter()
{
    // Starting from the view's picture keeps the fields that are not set here.
    YearGraphPicture picture = m_view->picture();
    picture.year = m_year;
    picture.days = m_days;
    picture.sunData = m_sunData;
    picture.moons = m_moons;
    picture.runs = m_runs;
    picture.zone = m_zone;
    picture.sonagramLike = m_sonagramLike;
    picture.plotRunTimes = m_plotRunTimes;
    picture.image = filteredImage();
    m_view->setPicture(std::move(picture));
    m_legend->setPixmap(QPixmap::fromImage(filteredLegend()));
    Q_EMIT imageShown();
}

void ROZYearlyGraph::adjustBinWidth(int minutes)
{
    // Widths below 1 become 1; a width that is not in the list leaves the combo box as it is.
    m_binWidth = std::max(minutes, 1);
    const int index = m_binWidthBox->findData(m_binWidth);
    if (index >= 0 && index != m_binWidthBox->currentIndex())
        m_binWidthBox->setCurrentIndex(index);
    regenerateImage();
}

void ROZYearlyGraph::changeColFilter(int tag, double value)
{
    switch (tag) {
    case SaturationTag:
        m_controls.saturation = value;
        break;
    case BrightnessTag:
        m_controls.brightness = value;
        break;
    case ContrastTag:
        m_controls.contrast = value;
        break;
    default:
        // An unknown tag leaves the controls and the picture unchanged.
        return;
    }
    refilter();
}

void ROZYearlyGraph::replaceColormap(int tag)
{
    // Any tag other than 1 or 2 selects the first map.
    m_colourMap = (tag == 1 || tag == 2) ? tag : 0;
    refilter();
}

void ROZYearlyGraph::setInvertGraph(bool on)
{
    m_invert = on;
    // setChecked() emits toggled only on a change, so this does not call back into itself.
    m_invertBox->setChecked(on);
    refilter();
}

void ROZYearlyGraph::setSonagramLike(bool on)
{
    m_sonagramLike = on;
    m_sonagramBox->setChecked(on);
    regenerateImage();
}

void ROZYearlyGraph::setBarGraph(bool on)
{
    m_barGraph = on;
    m_barBox->setChecked(on);
    regenerateImage();
}

void ROZYearlyGraph::setPlotRunTimes(bool on)
{
    m_plotRunTimes = on;
    m_runsBox->setChecked(on);
    // Run times are only a paint option, so the view's picture is changed in place and repainted
    // without refiltering.
    m_view->picture().plotRunTimes = on;
    m_view->update();
}

YearGraphPicture ROZYearlyGraph::exportPicture() const
{
    YearGraphPicture picture = m_view->picture();
    // The export adds the filtered legend and its on-screen size to the view's picture.
    picture.legend = filteredLegend();
    picture.legendSize = m_legend->size();
    return picture;
}

void ROZYearlyGraph::saveImage()
{
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    request.fileName = windowTitle();
    request.viewSize = m_view->size();
    // The picture is captured by value at request time, so later changes to the window do not
    // affect the saved image.
    request.paint = [picture = exportPicture()](QPainter &painter, const QSizeF &size) {
        GraphPainting::paintYearGraph(painter, size, picture);
    };
    saveChartImage(request);
}

bool ROZYearlyGraph::selectRecordingsIn(const QRectF &viewRectangle)
{
    EVDocument *doc = document();
    // The geometry uses the current view size and day count, so it matches what is drawn.
    const YearGraphGeometry geometry(m_view->size(), m_days);
    LocalClock clock(m_zone);
    const QList<qint64> keys =
        recordingsInRectangle(m_times, viewRectangle, geometry, m_year, clock, m_zone);
    // The view is told whether the rectangle selected anything.
    if (!doc || keys.isEmpty()) {
        m_view->selectionAnswered(false);
        return false;
    }
    QList<ObjectId> ids;
    ids.reserve(keys.size());
    const QString storeId = doc->store()->uuid();
    // The keys become recording ids in this document's store.
    for (qint64 key : keys)
        ids.append(ObjectId(Recording::EntityName, key, storeId));
    // Going through the window side when there is one lets the document's windows apply the
    // selection; otherwise it is set on the selection directly.
    if (DocumentWindowSide *side = doc->windowSide())
        side->selectRecordings(ids);
    else
        doc->selection()->setSelectedRecordings(ids);
    m_view->selectionAnswered(true);
    return true;
}

} // namespace tessivar
