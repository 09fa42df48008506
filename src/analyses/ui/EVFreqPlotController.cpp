/*
 * Runs the frequency plot window: buildWindow lays out the controls and the EVFrequencyPlot, and
 * each control either recolours the plot directly or starts a new build through drawSubLayers. A
 * build takes a snapshot of the settings and the recordings to show, runs through
 * FrequencyPlotBuild while a QFutureWatcher drives the status bar progress, and buildDone hands
 * its result to the plot only if its generation is still the newest. Session selection changes
 * restart a 100 ms single-shot timer whose timeout rebuilds the time axis and then the plot;
 * clicked dots come back through pickRecordings as a recording selection in the document.
 */
#include "analyses/ui/EVFreqPlotController.h"

#include "analyses/ui/EVFrequencyPlot.h"
#include "export/ui/ChartImageSave.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Taxon.h"
#include "services/Preferences.h"
#include "sound/CallListFile.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tessivar {

namespace {

// The blur slider counts tenths of a pixel.
constexpr int BlurSteps = 10;

// Resolves ids to live records of type T in the given context, in the ids' order, skipping ids
// with no object, deleted objects and objects of another type; an empty id list gives an empty
// list.
template <typename T>
QList<T *> recordsOf(ObjectContext &context, const QList<ObjectId> &ids)
{
    QList<T *> records;
    records.reserve(ids.size());
    for (const ObjectId &id : ids) {
        const auto object = context.existingObject(id);
        if (object && !(*object)->isDeleted())
            if (auto *record = dynamic_cast<T *>(*object))
                records.append(record);
    }
    return records;
}

} // namespace

EVFreqPlotController::EVFreqPlotController(EVDocument *document, AnalysesServices services,
                                           QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(Layout);
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    // buildWindow must run before the watcher connections below, which use m_progress as receiver,
    // and before selectedSessionsChanged, which reads m_intervals.
    buildWindow();
    resize(1000, 640);
    // The colour table is filled before the first build, so snapshot can give each recording its
    // dot colours.
    createColorTable();

    // The delay collects a burst of selection changes into one rebuild: each change restarts the
    // timer and only the last one's timeout does the work.
    m_selectionDelay.setSingleShot(true);
    m_selectionDelay.setInterval(100);
    connect(&m_selectionDelay, &QTimer::timeout, this, [this] {
        // The axis comes first, because snapshot reads m_axis and m_sessionCount to place each
        // recording in time.
        setupTimesArray();
        drawSubLayers();
    });
    connect(&m_watcher, &QFutureWatcher<FrequencyPlotResult>::finished, this,
            &EVFreqPlotController::buildDone);
    connect(&m_watcher, &QFutureWatcher<FrequencyPlotResult>::progressRangeChanged,
            m_progress, &QProgressBar::setRange);
    connect(&m_watcher, &QFutureWatcher<FrequencyPlotResult>::progressValueChanged,
            m_progress, &QProgressBar::setValue);
    // Without a document or a selection the window is not told of later session changes.
    if (document && document->selection())
        connect(document->selection(), &DocumentSelection::selectedSessionsChanged, this,
                &EVFreqPlotController::selectedSessionsChanged);
    // The first build follows once the window is on screen, like after a selection change.
    selectedSessionsChanged();
}

EVFreqPlotController::~EVFreqPlotController()
{
    // A build under way finishes on its own copy of the input; nobody waits for it.
    m_watcher.cancel();
}

QString EVFreqPlotController::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - Frequency plot");
}

void EVFreqPlotController::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *controls = new QHBoxLayout;
    auto *options = new QHBoxLayout;

    m_parameter = new QComboBox(central);
    m_parameter->setObjectName(QStringLiteral("parameterSelector"));
    m_parameter->addItems(FrequencyPlotValues::parameterTitles());
    // The third value title is the one shown first.
    m_parameter->setCurrentIndex(2);
    m_color = new QComboBox(central);
    m_color->setObjectName(QStringLiteral("colorChooser"));
    m_color->addItems({tr("Black"), tr("Species colour"), tr("Genus colour")});
    m_blur = new QSlider(Qt::Horizontal, central);
    m_blur->setObjectName(QStringLiteral("blurRadius"));
    // 0 to 50 tenths, i.e. 0 to 5 px of blur; the start value of 10 is a radius of 1.0 px.
    m_blur->setRange(0, 5 * BlurSteps);
    m_blur->setValue(BlurSteps);
    m_blur->setFixedWidth(120);
    m_maxFreq = new QSpinBox(central);
    m_maxFreq->setObjectName(QStringLiteral("maxFreq"));
    m_maxFreq->setRange(10, 250);
    m_maxFreq->setSuffix(tr(" kHz"));
    const QString maxFreqKey = QStringLiteral("FrequencyPlotMaxFreq");
    // The stored top frequency is used only when preferences exist and hold the key; a stored
    // value of 0 or less falls back to DefaultMaxFreq (120), and setValue clamps any other value
    // to 10–250 kHz.
    const int maxFreq = m_services.preferences && m_services.preferences->contains(maxFreqKey)
                            ? m_services.preferences->integerValue(maxFreqKey)
                            : DefaultMaxFreq;
    m_maxFreq->setValue(maxFreq > 0 ? maxFreq : DefaultMaxFreq);
    auto *redraw = new QPushButton(tr("Redraw"), central);
    redraw->setObjectName(QStringLiteral("redraw"));
    m_showAll = new QPushButton(tr("Show All"), central);
    m_showAll->setObjectName(QStringLiteral("showAllButton"));
    // Stays disabled until the plot reports a zoom in through zoomedInChanged.
    m_showAll->setEnabled(false);
    auto *save = new QPushButton(tr("Save Image…"), central);
    save->setObjectName(QStringLiteral("saveImage"));

    m_intervals = new QCheckBox(tr("Continuous days"), central);
    m_intervals->setObjectName(QStringLiteral("intervalMenuItem"));
    m_intervals->setToolTip(tr("With several sessions: the days one after the other "
                               "instead of the nights only"));
    m_opacity = new QCheckBox(tr("A translucent dot per call"), central);
    m_opacity->setObjectName(QStringLiteral("useOpacity"));
    m_histogram = new QPushButton(tr("Histogram"), central);
    m_histogram->setObjectName(QStringLiteral("histogram"));
    m_histogram->setCheckable(true);

    controls->addWidget(new QLabel(tr("Value:"), central));
    controls->addWidget(m_parameter);
    controls->addWidget(new QLabel(tr("Colours:"), central));
    controls->addWidget(m_color);
    controls->addWidget(new QLabel(tr("Blur:"), central));
    controls->addWidget(m_blur);
    controls->addWidget(new QLabel(tr("Up to:"), central));
    controls->addWidget(m_maxFreq);
    controls->addStretch(1);
    controls->addWidget(redraw);
    controls->addWidget(m_showAll);
    controls->addWidget(save);
    options->addWidget(m_intervals);
    options->addWidget(m_opacity);
    options->addStretch(1);
    options->addWidget(m_histogram);
    layout->addLayout(controls);
    layout->addLayout(options);
    m_plot = new EVFrequencyPlot(central);
    m_plot->setObjectName(QStringLiteral("frequencyPlot"));
    // The plot is given the start value directly, because the valueChanged connection is made only
    // further down; the setValue above therefore starts no build.
    m_plot->setMaxFreq(m_maxFreq->value());
    layout->addWidget(m_plot, 1);
    setCentralWidget(central);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(false);
    // Shown by drawSubLayers and hidden again by buildDone.
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);

    // Each lambda passes its own control as sender, so redrawView can tell the colour chooser
    // apart from the controls that need a build.
    connect(m_parameter, &QComboBox::activated, this, [this] { redrawView(m_parameter); });
    connect(m_color, &QComboBox::activated, this, [this] { redrawView(m_color); });
    connect(m_blur, &QSlider::valueChanged, this, &EVFreqPlotController::changeBlur);
    connect(m_maxFreq, &QSpinBox::valueChanged, this, &EVFreqPlotController::updateMaxFreq);
    connect(redraw, &QPushButton::clicked, this, [this, redraw] { redrawView(redraw); });
    connect(m_showAll, &QPushButton::clicked, this, &EVFreqPlotController::zoomOut);
    connect(save, &QPushButton::clicked, this, &EVFreqPlotController::saveImage);
    connect(m_intervals, &QCheckBox::toggled, this, &EVFreqPlotController::setShowIntervals);
    connect(m_opacity, &QCheckBox::toggled, this, &EVFreqPlotController::setUseOpacity);
    connect(m_histogram, &QPushButton::clicked, this, &EVFreqPlotController::toggleHistoLayer);
    connect(m_plot, &EVFrequencyPlot::zoomedInChanged, m_showAll, &QPushButton::setEnabled);
    connect(m_plot, &EVFrequencyPlot::recordingsPicked, this,
            &EVFreqPlotController::pickRecordings);
}

void EVFreqPlotController::closeEvent(QCloseEvent *event)
{
    // Stopping the timer keeps a pending selection change from starting a build after the window
    // has closed.
    m_selectionDelay.stop();
    m_watcher.cancel();
    ChildWindowController::closeEvent(event);
}

void EVFreqPlotController::createColorTable()
{
    // Cleared first, so a missing context or a failed fetch leaves an empty table rather than the
    // previous one.
    m_colorTable.clear();
    EVDocument *doc = document();
    if (!doc || !doc->managedObjectContext())
        return;
    const auto taxa = doc->managedObjectContext()->fetch(FetchRequest(Taxon::EntityName));
    if (!taxa)
        return;
    QList<FrequencyPlotValues::TaxonColors> colors;
    colors.reserve(taxa->size());
    // Fetched objects that are not Taxon are skipped.
    for (ManagedObject *object : *taxa) {
        if (const auto *taxon = dynamic_cast<Taxon *>(object))
            colors.append({taxon->abbrev(), taxon->genus(), taxon->speciesColor(),
                           taxon->genusColor()});
    }
    m_colorTable = FrequencyPlotValues::createColorTable(colors);
}

void EVFreqPlotController::selectedSessionsChanged()
{
    const EVDocument *doc = document();
    const int sessions = doc ? int(doc->selectedSessions().size()) : 0;
    // With fewer than two selected sessions the box is disabled, but its checked state and
    // m_showIntervals are kept.
    m_intervals->setEnabled(sessions >= 2);
    // start restarts a running timer, so only the last of several quick changes leads to a build.
    m_selectionDelay.start();
}

void EVFreqPlotController::setupTimesArray()
{
    QList<FrequencyTimeAxis::SessionSpan> spans;
    if (EVDocument *doc = document(); doc && doc->selection()) {
        for (const Session *session : doc->selection()->selectedSessionRecords())
            spans.append({session->starttime(), session->stoptime()});
    }
    m_sessionCount = int(spans.size());
    // The previous reference date goes in with the new spans; the labels of the returned axis go
    // to the plot.
    m_axis = FrequencyTimeAxis::setupTimesArray(spans, m_axis.refDate);
    m_plot->setTimesArray(m_axis.timesArray);
}

void EVFreqPlotController::setShowIntervals(bool on)
{
    if (m_intervals->isChecked() != on)
        m_intervals->setChecked(on);  // comes back here once
    // Trace: called with true while unchecked, setChecked(true) emits toggled and re-enters; the
    // inner call finds the box checked, stores true and redraws, then the outer call finds
    // m_showIntervals already true and returns, so there is exactly one redraw.
    if (m_showIntervals == on)
        return;
    m_showIntervals = on;
    redrawView(m_intervals);
}

void EVFreqPlotController::setUseOpacity(bool on)
{
    // The same round trip as in setShowIntervals: one redraw per change.
    if (m_opacity->isChecked() != on)
        m_opacity->setChecked(on);
    if (m_useOpacity == on)
        return;
    m_useOpacity = on;
    redrawView(m_opacity);
}

// Gathers everything a build needs into one value, so the build can run without reading the window
// or the document; without a document, context or selection the input carries only the settings
// and no sources.
FrequencyPlotInput EVFreqPlotController::snapshot() const
{
    FrequencyPlotInput input;
    input.column = FrequencyPlotValues::valueColumn(m_parameter->currentIndex());
    input.maxFreq = m_plot->maxFreq();
    input.layerSize = m_plot->size();
    input.xScale = m_plot->xScale();
    input.yScale = m_plot->yScale();
    input.dotWidth = m_plot->dotWidth();
    input.useOpacity = m_useOpacity;
    input.colorChoice = m_color->currentIndex();
    EVDocument *doc = document();
    if (!doc || !doc->managedObjectContext() || !doc->selection())
        return input;
    ObjectContext &context = *doc->managedObjectContext();
    // Two or more selected recordings are plotted alone; otherwise every listed one.
    QList<ObjectId> ids = doc->selectedRecordings();
    if (ids.size() < 2)
        ids = doc->windowSide() ? doc->windowSide()->shownRecordingIds()
                                : doc->selection()->recordingSet();
    QList<Recording *> recordings = recordsOf<Recording>(context, ids);
    // Stable, so recordings with equal times keep the order of the id list.
    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const Recording *a, const Recording *b) {
                         return a->recordingTime() < b->recordingTime();
                     });
    // One folder lookup per session; an invalid location is stored as an empty string, so every
    // recording of that session gets no table path.
    QHash<const Session *, QString> folders;
    input.sources.reserve(recordings.size());
    for (const Recording *recording : std::as_const(recordings)) {
        FrequencyPlotSource source;
        source.filename = recording->filename();
        source.recording = recording->objectId();
        if (const Session *session = recording->mySession()) {
            auto folder = folders.find(session);
            if (folder == folders.end())
                folder = folders.insert(session, session->fileLocationInvalid()
                                                     ? QString()
                                                     : session->filelocation());
            if (!folder->isEmpty())
                source.tablePath = CallListFile::tablePathForSoundFile(
                    QDir(*folder).filePath(recording->filename()));
        }
        // The x position depends on the axis reference date, the session count and the continuous
        // days setting, which is why changing any of them needs a rebuild.
        source.time = FrequencyTimeAxis::timeOfRecording(
            recording->recordingTime(), m_axis.refDate, m_sessionCount, m_showIntervals);
        source.colors = FrequencyPlotValues::dotColors(m_colorTable, recording->speciesCache(),
                                                       recording->genusCache());
        input.sources.append(std::move(source));
    }
    return input;
}

void EVFreqPlotController::drawSubLayers()
{
    // A build still under way is superseded: its answer will be dropped.
    m_watcher.cancel();
    // The generation is stamped on the input and compared in buildDone, so only the newest build
    // reaches the plot; m_buildCount counts every start.
    ++m_generation;
    ++m_buildCount;
    m_building = true;
    // The old dots go at once, so no dots of the old settings stay on screen while the new build
    // runs.
    m_plot->clearDots();
    FrequencyPlotInput input = snapshot();
    input.generation = m_generation;
    // At least 0..1: with no sources a 0..0 range would turn the bar into a busy indicator.
    m_progress->setRange(0, std::max<int>(1, int(input.sources.size())));
    m_progress->setValue(0);
    m_progress->show();
    // From here the watcher follows only this future, so progress and finished come from this
    // build.
    m_watcher.setFuture(FrequencyPlotBuild::start(std::move(input)));
}

void EVFreqPlotController::buildDone()
{
    const QFuture<FrequencyPlotResult> future = m_watcher.future();
    // A cancelled build or one without a result shows nothing; m_building and the progress bar
    // stay as they are for the build that replaced it.
    if (future.isCanceled() || future.resultCount() == 0)
        return;
    FrequencyPlotResult result = future.result();
    // A result from an older generation is dropped the same way.
    if (result.generation != m_generation)
        return;
    m_plot->setResult(std::move(result));
    m_building = false;
    m_progress->hide();
    Q_EMIT buildFinished();
}

void EVFreqPlotController::redrawView(QObject *sender)
{
    // Only the colour chooser avoids a build: the dots keep their places and take new colours from
    // the sources the plot already holds.
    if (sender == m_color)
        m_plot->updateColors(m_color->currentIndex());
    else
        drawSubLayers();
}

void EVFreqPlotController::changeBlur()
{
    // Tenths to pixels: a slider value of 25 gives a radius of 2.5.
    m_plot->setBlurRadius(double(m_blur->value()) / BlurSteps);
}

void EVFreqPlotController::updateMaxFreq(int kHz)
{
    if (m_maxFreq->value() != kHz)
        m_maxFreq->setValue(kHz);  // comes back here once
    // Trace: a call with 100 while the spin box shows 120 sets the box, whose valueChanged
    // re-enters, sets the plot and builds; the outer call then finds the plot at 100 and returns,
    // so one build.
    if (m_plot->maxFreq() == kHz)
        return;
    m_plot->setMaxFreq(kHz);
    drawSubLayers();
}

void EVFreqPlotController::toggleHistoLayer()
{
    m_plot->toggleHistoLayer();
    // The checked state is taken from the plot, not from the click, so button and plot stay in
    // agreement.
    m_histogram->setChecked(m_plot->isHistogramShown());
}

void EVFreqPlotController::zoomOut()
{
    m_plot->zoomOut();
    m_showAll->setEnabled(false);
}

// The indexes refer to the sources of the result the plot currently shows; indexes outside them
// are skipped.
void EVFreqPlotController::pickRecordings(const QList<int> &recordings)
{
    EVDocument *doc = document();
    if (!doc || !doc->managedObjectContext())
        return;
    QList<ObjectId> ids;
    const QList<FrequencyPlotSource> &sources = m_plot->result().sources;
    for (const int index : recordings) {
        if (index >= 0 && index < sources.size())
            ids.append(sources[index].recording);
    }
    // Recordings deleted since the build are left out.
    QList<ObjectId> existing;
    for (const Recording *recording : recordsOf<Recording>(*doc->managedObjectContext(), ids))
        existing.append(recording->objectId());
    // The window side selects them when the document has one; otherwise the document's selection
    // is set directly.
    if (DocumentWindowSide *side = doc->windowSide())
        side->selectRecordings(existing);
    else if (doc->selection())
        doc->selection()->setSelectedRecordings(existing);
}

void EVFreqPlotController::saveImage()
{
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // The window title serves as the suggested file name.
    request.fileName = windowTitle();
    request.viewSize = m_plot->size();
    // paintPlot renders the dot layer anew at the painter's scale instead of using the on-screen
    // cache.
    request.paint = [plot = m_plot](QPainter &painter, const QSizeF &size) {
        plot->paintPlot(painter, size);
    };
    saveChartImage(request);
}

} // namespace tessivar
