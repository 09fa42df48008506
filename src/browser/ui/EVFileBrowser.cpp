/*
 * Builds and drives the call browser window: a toolbar, the species pane beside a vertical split
 * with the sonagram preview over the call view. It follows the document's recording selection.
 * Each change releases the player, reloads the calls into the view's layout, asks the
 * worker-backed previewer for a new picture, and moves the heterodyne along. Preview answers come
 * back through previewReady, which sets the picture and emits previewUpdated. Zoom and call steps
 * change the layout first, then tell the view with layoutChanged and showSelection, in that order.
 */
#include "browser/ui/EVFileBrowser.h"

#include "browser/BrowserCallList.h"
#include "browser/BrowserRecordings.h"
#include "browser/SonaPreviewRequest.h"
#include "browser/EVDelayPlayer.h"
#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/EVVirtualHeterodyne.h"
#include "browser/ui/RecordingFileLinks.h"
#include "browser/ui/SonaPreviewView.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/ApplicationServices.h"
#include "services/Preferences.h"
#include "sound/RecordingCallAnalysis.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Preference keys read here: help lines on or off, preview length, and the stereo channel shown.
const QString HelpLinesKey = QStringLiteral("CallBrowserHelpLines");
const QString PreviewLengthKey = QStringLiteral("SonaPreviewLength");
const QString ActiveChannelKey = QStringLiteral("ActiveStereoChannel");

} // namespace

EVFileBrowser::EVFileBrowser(EVDocument *document, const BrowserServices &services,
                             QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(LayoutName);
    resize(1000, 560);

    buildToolbar();

    m_mainSplit = new QSplitter(Qt::Horizontal, this);
    m_mainSplit->setObjectName(QStringLiteral("mainSplit"));
    buildSpeciesList();
    m_detailSplit = new QSplitter(Qt::Vertical, m_mainSplit);
    m_detailSplit->setObjectName(QStringLiteral("detailSplit"));
    m_preview = new SonaPreviewView(m_detailSplit);
    m_callView = new EVCustomCallView(m_detailSplit);
    // The call view cannot collapse. Stretch 0 on the preview sends any extra height to the call
    // view.
    m_detailSplit->setCollapsible(1, false);
    m_detailSplit->setStretchFactor(0, 0);
    m_detailSplit->setStretchFactor(1, 1);
    m_detailSplit->setSizes({PreviewHeight, 400});
    m_mainSplit->setStretchFactor(0, 0);
    m_mainSplit->setStretchFactor(1, 1);
    m_mainSplit->setSizes({SpeciesPaneWidth, 800});
    // The panes keep the sizes the window gives them; the dividers do not move by hand.
    for (QSplitter *split : {m_mainSplit, m_detailSplit}) {
        split->setHandleWidth(1);
        for (int i = 0; i < split->count(); ++i)
            split->handle(i)->setEnabled(false);
    }
    setCentralWidget(m_mainSplit);

    // Key requests go to handleKey. A flag click passes the flag's integer value to
    // updateRecButtons, which toggles that flag; 0 is the refresh-only action.
    m_callView->setController(
        {[this](CallViewKeys::Request request, QKeyEvent *event) { handleKey(request, event); },
         [this](RecordingFlags::Flag flag) { updateRecButtons(int(flag)); }});
    // Parented to the window, so Qt deletes the previewer with it.
    m_previewer = new SonagramPreviewer(this);
    connect(m_previewer, &SonagramPreviewer::previewReady, this,
            &EVFileBrowser::previewReady);

    // Without preferences, the help lines keep the view's own default, and later preference
    // changes are not followed.
    if (m_services.preferences) {
        m_callView->setHelpLines(m_services.preferences->boolValue(HelpLinesKey));
        connect(m_services.preferences, &Preferences::valueChanged, this,
                [this](const QString &key) {
                    // Only the help-lines key matters here; every other key change is ignored.
                    if (key == HelpLinesKey)
                        m_callView->setHelpLines(m_services.preferences->boolValue(key));
                });
    }
    // Without a document, nothing follows the selection. The title is still set and the view shows
    // NotOneRecording.
    if (document) {
        DocumentSelection *selection = document->selection();
        connect(selection, &DocumentSelection::selectedRecordingsChanged, this,
                &EVFileBrowser::selectionChanged);
        connect(selection, &DocumentSelection::selectedSessionsChanged, this,
                &EVFileBrowser::updateTitle);
    }
    updateTitle();
    setCalls();
    // The preview needs the pane's width, known once the window is laid out.
    QTimer::singleShot(0, this, &EVFileBrowser::createPreview);
    // The call view receives the keys that handleKey turns into actions.
    m_callView->setFocus();
}

EVFileBrowser::~EVFileBrowser() = default;

void EVFileBrowser::buildToolbar()
{
    auto *toolbar = addToolBar(tr("Call Browser"));
    toolbar->setObjectName(QStringLiteral("browserToolbar"));
    toolbar->setMovable(false);
    auto *taxa = new QToolButton(toolbar);
    taxa->setObjectName(QStringLiteral("hideTaxa"));
    taxa->setText(tr("Species"));
    taxa->setCheckable(true);
    taxa->setChecked(true);
    toolbar->addWidget(taxa);
    // A checked button means the species pane is shown, so hideTaxa receives the inverse.
    connect(taxa, &QToolButton::toggled, this, [this](bool on) { hideTaxa(!on); });
    m_togglePreview = new QToolButton(toolbar);
    m_togglePreview->setObjectName(QStringLiteral("togglePreviewBtn"));
    m_togglePreview->setText(tr("Sonagram"));
    m_togglePreview->setCheckable(true);
    m_togglePreview->setChecked(true);
    toolbar->addWidget(m_togglePreview);
    // Bound to clicked rather than toggled, so only user clicks reach hidePreview, which reads the
    // checked state the click just set.
    connect(m_togglePreview, &QToolButton::clicked, this, &EVFileBrowser::hidePreview);
    auto *zoomPreview = new QCheckBox(tr("Tall sonagram"), toolbar);
    zoomPreview->setObjectName(QStringLiteral("sonaZoom"));
    toolbar->addWidget(zoomPreview);
    connect(zoomPreview, &QCheckBox::toggled, this, &EVFileBrowser::setSonaZoom);
    auto *frequencyLabels = new QCheckBox(tr("kHz labels"), toolbar);
    frequencyLabels->setObjectName(QStringLiteral("showFrequency"));
    frequencyLabels->setChecked(true);
    toolbar->addWidget(frequencyLabels);
    connect(frequencyLabels, &QCheckBox::toggled, this, &EVFileBrowser::setShowFrequency);
    toolbar->addSeparator();
    QAction *zoomOutAction = toolbar->addAction(tr("Zoom Out"), this, &EVFileBrowser::zoomOut);
    zoomOutAction->setObjectName(QStringLiteral("zoomOut"));
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    QAction *zoomInAction = toolbar->addAction(tr("Zoom In"), this, &EVFileBrowser::zoomIn);
    zoomInAction->setObjectName(QStringLiteral("zoomIn"));
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    toolbar->addSeparator();
    m_playButton = new QToolButton(toolbar);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_playButton->setCheckable(true);
    setPlayButtonOn(false);
    m_playButton->setToolTip(tr("Play ten times slower (N)"));
    // The click's own toggle is undone: the player decides the state.
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        // By the time clicked fires, Qt has already flipped the check. Flipping it back leaves the
        // state for startPlayer to set.
        m_playButton->setChecked(!m_playButton->isChecked());
        startPlayer();
    });
    toolbar->addWidget(m_playButton);
    auto *heterodyne = new QToolButton(toolbar);
    heterodyne->setObjectName(QStringLiteral("heterodyneButton"));
    heterodyne->setText(tr("Heterodyne"));
    heterodyne->setToolTip(tr("Listen through a virtual heterodyne detector (M)"));
    connect(heterodyne, &QToolButton::clicked, this, &EVFileBrowser::showHeterodynePopover);
    toolbar->addWidget(heterodyne);
    toolbar->addSeparator();
    toolbar->addAction(tr("Save PDF…"), this, &EVFileBrowser::savePDF)
        ->setObjectName(QStringLiteral("savePDF"));
    toolbar->addAction(tr("Save Image…"), this, &EVFileBrowser::saveImage)
        ->setObjectName(QStringLiteral("saveImage"));
    QAction *reveal = toolbar->addAction(tr("Show in File Manager"), this,
                                         &EVFileBrowser::showInFinder);
    reveal->setObjectName(QStringLiteral("showInFinder"));
    // Disabled when there is no file service to reveal files with.
    reveal->setEnabled(m_services.files != nullptr);
    m_openWith = new QToolButton(toolbar);
    m_openWith->setObjectName(QStringLiteral("openWithButton"));
    m_openWith->setText(tr("Open"));
    m_openWith->setToolTip(RecordingFileLinks::openWithTitle(m_services));
    connect(m_openWith, &QToolButton::clicked, this, &EVFileBrowser::openRecordings);
    toolbar->addWidget(m_openWith);
}

// Uses the file code only when exactly one session is selected and exactly one session record
// resolves. Example: "Survey" with code "A12" gives "Survey A12 - File browser".
QString EVFileBrowser::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    QString filecode = tr("Multiple Sessions");
    EVDocument *doc = document();
    if (doc && doc->selection()->selectedSessions().size() == 1) {
        const QList<Session *> sessions = doc->selection()->selectedSessionRecords();
        if (sessions.size() == 1)
            filecode = sessions.first()->filecode();
    }
    return displayName + QStringLiteral(" %1 - %2").arg(filecode, tr("File browser"));
}

Recording *EVFileBrowser::shownRecording() const
{
    // Null when there is no document.
    return document() ? BrowserRecordings::single(*document()->selection()) : nullptr;
}

void EVFileBrowser::updateTitle()
{
    setWindowTitle(windowTitleForDocumentDisplayName(document() ? document()->displayName()
                                                                : QString()));
}

void EVFileBrowser::beep() const
{
    m_services.refusalBeep();
}

int EVFileBrowser::activeChannel() const
{
    // 0 (the first channel) when no preferences are available.
    return m_services.preferences ? m_services.preferences->integerValue(ActiveChannelKey) : 0;
}

// The order matters. The player is released before the calls change, and the preview and
// heterodyne then follow the new selection.
void EVFileBrowser::selectionChanged()
{
    // Each player serves one recording.
    releasePlayer();
    setCalls();
    createPreview();
    followSelectionWithHeterodyne();
}

void EVFileBrowser::broughtToFront()
{
    // Coming to the front re-reads the selection in full, as a selection change would.
    selectionChanged();
}

void EVFileBrowser::setCalls()
{
    // Action 0 refreshes the flag buttons from the store for the new selection.
    updateRecButtons(0);
    CallDisplayLayout &layout = m_callView->layout();
    Recording *recording = shownRecording();
    if (!recording) {
        // The layout is emptied before the content switch, so no stale calls remain in range for a
        // paint.
        layout.setCalls({});
        m_callView->setContent(EVCustomCallView::Content::NotOneRecording);
        m_callView->layoutChanged();
        m_preview->setResultText(QString());
        return;
    }
    layout.setCalls(BrowserCallList::load(BrowserRecordings::soundPath(recording)));
    m_preview->setResultText(recording->speciesCache());
    // A recording whose call list loads empty shows the "No calls found" box.
    m_callView->setContent(layout.count() > 0 ? EVCustomCallView::Content::Calls
                                              : EVCustomCallView::Content::NoCalls);
    // Scrolls back to the start before layoutChanged resets the scroll range.
    m_callView->horizontalScrollBar()->setValue(0);
    m_callView->layoutChanged();
    // Selected once the view has settled, so that scrolling it into view sees its width.
    QTimer::singleShot(0, this, [this] { selectCallAt(0); });
}

// No picture is made unless all of these hold: one recording, a .raw or .wav file (any letter
// case), the preview pane on, and a width of at least 1 pixel.
void EVFileBrowser::createPreview()
{
    Recording *recording = shownRecording();
    const QString path = BrowserRecordings::soundPath(recording);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const double width = previewShown() ? m_preview->width() : 0.0;
    if (!recording || (suffix != QLatin1String("raw") && suffix != QLatin1String("wav"))
        || width < 1.0) {
        // Cancels any outstanding request and clears the picture.
        m_previewer->cancel();
        m_preview->setImage(QImage());
        return;
    }
    // Reset first, so a recording without session details or a sample rate leaves it empty rather
    // than keeping the previous recording's rate.
    m_sessionRate.reset();
    if (const Session *session = recording->mySession())
        if (const SessionDetails *details = session->myDetails())
            if (const auto rate = details->samplerate())
                m_sessionRate = double(*rate);
    SonagramPreviewer::Parameters p;
    p.recordingKey = recording->objectId().toString();
    p.soundPath = path;
    // The length is set only if the preference exists; otherwise the Parameters default stands.
    if (m_services.preferences && m_services.preferences->contains(PreviewLengthKey))
        p.previewLength = m_services.preferences->integerValue(PreviewLengthKey);
    p.activeChannel = activeChannel();
    p.viewWidth = width;
    m_previewer->request(p);
}

void EVFileBrowser::previewReady(std::uint64_t, const SonagramPreviewer::Preview &preview)
{
    // The scale is derived from the pane's current height, the session rate (possibly empty) and
    // the file's own rate.
    m_preview->setPixelsPerKHz(
        SonaPreviewRequest::pixelsPerKHz(m_preview->height(), m_sessionRate, preview.fileRate));
    m_preview->setImage(preview.image);
    Q_EMIT previewUpdated();
}

bool EVFileBrowser::previewShown() const
{
    return m_togglePreview->isChecked();
}

// Example: with the preview shown and a 500-pixel split, the sizes become {125, 375}. Below 125
// pixels, the call view gets 0.
void EVFileBrowser::hidePreview()
{
    const bool show = m_togglePreview->isChecked();
    m_preview->setVisible(show);
    const int total = m_detailSplit->height();
    if (show) {
        m_detailSplit->setSizes({PreviewHeight, std::max(0, total - PreviewHeight)});
        createPreview();
    } else {
        // When hidden, all of the split's height goes to the call view, and no preview is
        // requested.
        m_detailSplit->setSizes({0, total});
    }
}

void EVFileBrowser::setSonaZoom(bool on)
{
    m_sonaZoom = on;
    // The preview is drawn at twice or once its normal height.
    m_preview->setZoom(on ? 2 : 1);
}

void EVFileBrowser::setShowFrequency(bool on)
{
    m_showFrequency = on;
    m_preview->setShowFrequency(on);
}

void EVFileBrowser::zoomIn()
{
    // A false return means the layout refused the zoom step. The user gets a beep and the view is
    // left untouched.
    if (!m_callView->layout().zoomIn()) {
        beep();
        return;
    }
    // A zoom changes the display width and the call positions, so the scroll range is reset before
    // the selection is scrolled back into view.
    m_callView->layoutChanged();
    m_callView->showSelection();
}

void EVFileBrowser::zoomOut()
{
    if (!m_callView->layout().zoomOut()) {
        beep();
        return;
    }
    m_callView->layoutChanged();
    m_callView->showSelection();
}

void EVFileBrowser::selectCallAt(int index)
{
    m_callView->layout().selectCallAt(index);
    // The layout picks the call; the view then scrolls it into view and pulses its frame.
    m_callView->showSelection();
}

void EVFileBrowser::selectNextCall()
{
    // Steps from the layout's current index. How an index past either end is treated is left to
    // the layout's selectCallAt.
    selectCallAt(m_callView->layout().selectedIndex() + 1);
}

void EVFileBrowser::selectPreviousCall()
{
    selectCallAt(m_callView->layout().selectedIndex() - 1);
}

} // namespace tessivar
