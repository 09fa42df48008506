/*
 * Builds the species tree window: a control row (measure menu, probability and pie boxes, width
 * spin box, save and print buttons) above an IDTreeView. A measure change, or a burst of selection
 * changes merged by a single-shot timer, starts a worker rebuild; option and scale changes only
 * lay out the last tree again. Each rebuild gets a generation number from the computation, and
 * finished, failed and progress signals from any other generation are dropped, so only the latest
 * run reaches the view and the progress dialog. Saving and printing paint through the same layout,
 * with the tree and options captured by value.
 */
#include "taxa/ui/EVSpeciesTree.h"

#include "export/ui/ChartImageSave.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/ModelEnvironment.h"
#include "model/Session.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "taxa/IDTreePainter.h"
#include "taxa/ui/IDTreeView.h"
#include "ui/RunProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

namespace {

Q_LOGGING_CATEGORY(lcSpeciesTree, "tessivar.taxa.tree")

} // namespace

EVSpeciesTree::EVSpeciesTree(EVDocument *document, const TaxaServices &services,
                             QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(QStringLiteral("EVSpeciesTree"));
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    auto *controls = new QHBoxLayout;
    m_selector = new QComboBox(central);
    m_selector->addItems({tr("Display"), tr("Recordings"), tr("Seconds"), tr("Minutes")});
    // The combo box's own model is a QStandardItemModel, so item 0 can be disabled and stays as an
    // unselectable heading above the three measures.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_selector->model()))
        model->item(0)->setEnabled(false);
    m_selector->setCurrentIndex(1);
    m_probabilities = new QCheckBox(tr("Probabilities"), central);
    m_pies = new QCheckBox(tr("Pie charts"), central);
    m_scaleControl = new QDoubleSpinBox(central);
    m_scaleControl->setObjectName(QStringLiteral("pixelPerSpecies"));
    // The range matches the clamp in setPixelPerSpecies. Four decimals let the lower limit 1.0001
    // stay distinct from 1.
    m_scaleControl->setRange(MinPixelPerSpecies, MaxPixelPerSpecies);
    m_scaleControl->setDecimals(4);
    m_scaleControl->setSingleStep(0.05);
    // No slot is connected to valueChanged yet, so setting the starting value here causes no
    // relayout.
    m_scaleControl->setValue(double(m_options.pixelPerSpecies));
    auto *save = new QPushButton(tr("Save Image…"), central);
    auto *print = new QPushButton(tr("Print…"), central);
    controls->addWidget(m_selector);
    controls->addWidget(m_probabilities);
    controls->addWidget(m_pies);
    controls->addWidget(new QLabel(tr("Width:"), central));
    controls->addWidget(m_scaleControl);
    controls->addStretch(1);
    controls->addWidget(save);
    controls->addWidget(print);
    column->addLayout(controls);
    m_view = new IDTreeView(central);
    column->addWidget(m_view, 1);
    setCentralWidget(central);
    resize(900, 640);

    // QTimer::start restarts a running timer, so selection changes less than SelectionDelayMs
    // apart end in one timeout, which brings one caption update and one rebuild.
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(SelectionDelayMs);
    connect(m_selectionTimer, &QTimer::timeout, this, [this] {
        updateLabelString();
        startRebuild();
    });
    // activated fires only on a user choice, not on setCurrentIndex, so changeDisplayedParameter
    // resetting the menu does not call itself again.
    connect(m_selector, &QComboBox::activated, this, &EVSpeciesTree::changeDisplayedParameter);
    connect(m_probabilities, &QCheckBox::toggled, this, &EVSpeciesTree::setShowProbabilities);
    connect(m_pies, &QCheckBox::toggled, this, &EVSpeciesTree::setShowPieCharts);
    connect(m_scaleControl, &QDoubleSpinBox::valueChanged, this,
            &EVSpeciesTree::setPixelPerSpecies);
    connect(save, &QPushButton::clicked, this, &EVSpeciesTree::saveImage);
    connect(print, &QPushButton::clicked, this, &EVSpeciesTree::printDocument);
    // A resized view gets a new layout at its new size. The tree is not rebuilt.
    connect(m_view, &IDTreeView::resized, this, &EVSpeciesTree::relayout);

    if (document) {
        // The computation is a child of the window, so it is deleted with the window.
        m_computation = new IDTreeComputation(document->store(), this);
        connect(m_computation, &IDTreeComputation::finished, this,
                &EVSpeciesTree::treeFinished);
        connect(m_computation, &IDTreeComputation::failed, this, &EVSpeciesTree::runFailed);
        connect(m_computation, &IDTreeComputation::progressChanged, this,
                [this](quint64 generation, int done, int total) {
                    // Progress from an older run is ignored, so it cannot move the dialog of the
                    // current run.
                    if (generation == m_generation)
                        RunProgress::update(m_progress, done, total);
                });
        connect(document->selection(), &DocumentSelection::selectedSessionsChanged,
                m_selectionTimer, qOverload<>(&QTimer::start));
        connect(document, &EVDocument::willClose, this, [this] {
            if (m_computation)
                m_computation->cancel();
        });
        connect(document, &EVDocument::filePathChanged, this, [this, document] {
            setWindowTitle(windowTitleForDocumentDisplayName(document->displayName()));
        });
    }
    // updateLabelString already lays out once with no tree, so the window shows the caption before
    // the first worker result arrives.
    updateLabelString();
    relayout();
    startRebuild();
}

EVSpeciesTree::~EVSpeciesTree()
{
    // The worker must not answer into a window that is going.
    if (m_computation)
        m_computation->cancel();
}

QString EVSpeciesTree::windowTitleForDocumentDisplayName(const QString &displayName)
{
    // For example, "Survey" gives "Survey - Species Tree"; an empty display name gives " - Species
    // Tree".
    return displayName + tr(" - Species Tree");
}

QWidget *EVSpeciesTree::pieView() const
{
    return m_view->pieView();
}

void EVSpeciesTree::setShowProbabilities(bool on)
{
    // setChecked below emits toggled, which calls this method again. The equality guard ends that
    // echo. Only the layout changes, and nothing is rebuilt.
    if (m_options.showProbabilities == on)
        return;
    m_options.showProbabilities = on;
    m_probabilities->setChecked(on);
    relayout();
}

void EVSpeciesTree::setShowPieCharts(bool on)
{
    if (m_options.showPieCharts == on)
        return;
    m_options.showPieCharts = on;
    m_pies->setChecked(on);
    relayout();
    // The pie view is switched after the relayout, so it shows with the new layout in place.
    m_view->setPiesShown(on);
}

void EVSpeciesTree::setPixelPerSpecies(double value)
{
    // For example, 5.0 becomes 3.0 and the box is set to 3.0. The comparison is made in float, the
    // stored type, so the valueChanged echo from setValue compares equal and returns.
    const double bounded = std::clamp(value, MinPixelPerSpecies, MaxPixelPerSpecies);
    if (float(bounded) == m_options.pixelPerSpecies)
        return;
    m_options.pixelPerSpecies = float(bounded);
    m_scaleControl->setValue(bounded);
    relayout();
}

void EVSpeciesTree::updateLabelString()
{
    EVDocument *doc = document();
    // Without a document the caption is made from an empty session list.
    m_options.labelString =
        IDTreeLayout::caption(doc ? doc->selection()->selectedSessionRecords()
                                  : QList<Session *>());
    relayout();
}

void EVSpeciesTree::changeDisplayedParameter(int index)
{
    // Index 0 (the heading), -1 or anything above 3 puts the menu back on the current measure. For
    // example, 2 while the measure is 1 moves the menu to Seconds and rebuilds; choosing the
    // current measure again does not rebuild.
    if (index <= 0 || index > 3) {
        m_selector->setCurrentIndex(displayedParameter());
        return;
    }
    m_selector->setCurrentIndex(index);
    if (index == displayedParameter())
        return;
    m_options.measure = IDTreeMeasure(index);
    startRebuild();
}

void EVSpeciesTree::broughtToFront()
{
    updateLabelString();
    // A rebuild happens here only when the measure was not already Recordings.
    changeDisplayedParameter(int(IDTreeMeasure::Recordings));
}

void EVSpeciesTree::updateGraph(QObject *sender)
{
    Q_UNUSED(sender)
    startRebuild();
}

void EVSpeciesTree::startRebuild()
{
    EVDocument *doc = document();
    if (!doc || !m_computation)
        return;
    // Stopping the timer drops a pending merged rebuild that this run already covers.
    m_selectionTimer->stop();
    const QList<ObjectId> sessions = doc->selectedSessions();
    ObjectContext *context = doc->managedObjectContext();
    // The worker reads what is saved.
    if (context && context->hasChanges()) {
        // A failed save is only logged; the run still starts and reads the last saved state.
        const Status saved = doc->save();
        if (!saved)
            qCWarning(lcSpeciesTree).noquote() << saved.errorMessage();
    }
    const QList<Session *> records = doc->selection()->selectedSessionRecords();
    // The time zone comes from the first selected session's shared environment, and otherwise from
    // the system.
    const QTimeZone zone = !records.isEmpty() && records.first()->sharedEnvironment()
                               ? records.first()->sharedEnvironment()->timeZone
                               : QTimeZone::systemTimeZone();
    // The returned generation becomes the only one whose answers are accepted.
    m_generation = m_computation->start(sessions, m_options.measure, zone);
    ++m_rebuilds;
    RunProgress::begin(m_progress, this, tr("Building the identification tree…"),
                       [this] { cancelRebuild(); });
}

void EVSpeciesTree::treeFinished(quint64 generation, const IDTreeComputation::Tree &tree)
{
    // A result from any earlier generation is discarded, and the current progress dialog stays
    // open.
    if (generation != m_generation)
        return;
    endProgress();
    m_tree = tree;
    relayout();
    Q_EMIT treeShown();
}

void EVSpeciesTree::runFailed(quint64 generation, const QString &message)
{
    if (generation != m_generation)
        return;
    endProgress();
    // Without a UI service the failure ends only the progress dialog.
    if (!m_services.ui)
        return;
    m_services.ui->alert(
        simpleAlert(AlertStyle::Critical, tr("The identification tree could not be built"),
                    message, this));
}

void EVSpeciesTree::cancelRebuild()
{
    if (m_computation)
        m_computation->cancel();
    endProgress();
}

void EVSpeciesTree::endProgress()
{
    RunProgress::end(m_progress);
}

void EVSpeciesTree::relayout()
{
    // Until a tree has finished, the layout uses this shared empty tree. Every call counts toward
    // layoutCount, including the relayouts caused by options.
    static const IDTree empty;
    ++m_layouts;
    m_view->setScene(IDTreeLayout::layout(m_tree ? *m_tree : empty, QSizeF(m_view->size()),
                                          m_options));
}

ChartImageWriter::PaintFunction EVSpeciesTree::painting() const
{
    // The drawing keeps its own copy of the tree, so a rebuild meanwhile does not change it.
    return [tree = m_tree, options = m_options](QPainter &painter, const QSizeF &size) {
        // The empty tree is used when no tree had finished at the time the painting was taken.
        static const IDTree empty;
        IDTreePainter::paint(painter, IDTreeLayout::layout(tree ? *tree : empty, size, options));
    };
}

void EVSpeciesTree::saveImage()
{
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // The suggested file name is the window title, and the view's current size is offered as the
    // image size.
    request.fileName = windowTitle();
    request.viewSize = QSizeF(m_view->size());
    request.paint = painting();
    saveChartImage(request);
}

bool EVSpeciesTree::printDocument()
{
    const QSize size = m_view->size();
    // A view with no width or height has nothing to render, so false is returned and nothing is
    // printed.
    if (size.width() < 1 || size.height() < 1)
        return false;
    // What prints is the view as it shows, turned into an image.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image's pixels start undefined, so it is filled with white first to give the page an
    // opaque background.
    image.fill(Qt::white);
    {
        // The painter lives in its own block so it has finished with the image before the image is
        // captured below.
        QPainter painter(&image);
        painting()(painter, QSizeF(size));
    }
    ChartImageRequest request;
    request.window = this;
    request.fileName = windowTitle();
    request.viewSize = QSizeF(size);
    // The printed page scales the prepared image to whatever size it is given, instead of laying
    // out the tree again.
    request.paint = [image](QPainter &painter, const QSizeF &viewSize) {
        painter.drawImage(QRectF(QPointF(0, 0), viewSize), image);
    };
    return printChartImage(request, document(), [this] { Q_EMIT printReady(); });
}

} // namespace tessivar
