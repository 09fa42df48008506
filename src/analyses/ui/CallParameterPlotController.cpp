/*
 * Draws a scatter plot of two chosen call parameters over the calls of the source recordings, with
 * dots coloured plainly or by species, genus or group. updateGraph resolves the recording ids,
 * gathers their sources and passes the table read to a GraphReadRun; readFinished stores the
 * result and shows its whole range. Zoom, pan and scale change the shown ranges m_shownX and
 * m_shownY, and each change rebuilds the chart through redraw, which asks picture to build it from
 * its arguments. Selecting a dot labels it, fills the side panel and selects its recording in the
 * document window.
 */
#include "analyses/ui/CallParameterPlotController.h"

#include "export/ui/ChartImageSave.h"
#include "export/ui/EVCSVSaveController.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "model/ColorArchive.h"
#include "model/Recording.h"
#include "services/CsvSeparators.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "ui/ChartView.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

// Every dot is drawn half transparent, so that dense clusters show their density.
constexpr int DotAlpha = 128;

// Labels with as many fraction digits as the step needs.
std::function<QString(double)> numberText(double step)
{
    // Digits come from the step's decimal exponent: 0.05 gives floor(-1.30) = -2, so 2 digits; 5
    // gives 0 digits. The tiny addition keeps a logarithm that falls just below a whole number
    // from adding a digit.
    const int digits = step > 0 ? std::max(0, int(-std::floor(std::log10(step) + 1e-9))) : 0;
    return [digits](double v) {
        // Ticks found by adding steps carry tiny errors; -0 would read oddly.
        const double rounded = std::abs(v) < 1e-9 ? 0.0 : v;
        return QString::number(rounded, 'f', digits);
    };
}

QRgb dotColor(const QByteArray &stored, const QString &what)
{
    // Black is used when nothing is stored, when the stored value cannot be read, or when it reads
    // as an invalid colour.
    QColor color = Qt::black;
    if (!stored.isEmpty()) {
        const Result<QColor> read = ColorArchive::readColor(stored, what);
        if (read && read->isValid())
            color = *read;
    }
    color.setAlpha(DotAlpha);
    return color.rgba();
}

} // namespace

CallParameterPlotController::CallParameterPlotController(EVDocument *document,
                                                         AnalysesServices services,
                                                         QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    // The object name is the layout key under which windows of this kind are found.
    setObjectName(Layout);
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    buildWindow();
    // All table reads go through this one runner, and its result arrives in readFinished.
    m_read = new GraphReadRun(document, m_services.ui, this, tr("Reading the call tables…"),
                              tr("The call tables could not be read"));
    // The tables are files beside the recordings: the document need not be saved first.
    m_read->setSavesFirst(false);
    connect(m_read, &GraphReadRun::finished, this, &CallParameterPlotController::readFinished);
    // Draws the empty data's bounds until the first read finishes.
    showWhole();
    resize(960, 620);
}

QString CallParameterPlotController::windowTitleForDocumentDisplayName(
    const QString &displayName)
{
    return displayName + tr(" - Call Parameters");
}

void CallParameterPlotController::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *controls = new QHBoxLayout;
    m_xPopup = new QComboBox(central);
    m_xPopup->setObjectName(QStringLiteral("xAxisValuePopup"));
    m_yPopup = new QComboBox(central);
    m_yPopup->setObjectName(QStringLiteral("yAxisValuePopup"));
    for (QComboBox *popup : {m_xPopup, m_yPopup}) {
        popup->clear();
        popup->addItems(CallParameterData::parameterNames());
        popup->setMaxVisibleItems(20);
    }
    // Starting axes before any read; a change to either popup starts a new read.
    m_xPopup->setCurrentIndex(CallParameterData::DefaultX);
    m_yPopup->setCurrentIndex(CallParameterData::DefaultY);
    m_colorPopup = new QComboBox(central);
    m_colorPopup->setObjectName(QStringLiteral("colorPopup"));
    // The order of these entries gives the indexes 0 to 3 that picture switches on.
    m_colorPopup->addItems({tr("Plain"), tr("Species colour"), tr("Genus colour"),
                            tr("Group colour")});
    m_size = new QDoubleSpinBox(central);
    m_size->setObjectName(QStringLiteral("symbolSize"));
    m_size->setRange(1, 20);
    m_size->setSingleStep(0.5);
    // The box starts at the stored size, which is then kept in step with it through
    // updateSymbolSize.
    m_size->setValue(m_symbolSize);
    auto *image = new QPushButton(tr("Save Image…"), central);
    image->setObjectName(QStringLiteral("saveImage"));
    auto *csv = new QPushButton(tr("Export Data…"), central);
    csv->setObjectName(QStringLiteral("saveCSV"));
    controls->addWidget(new QLabel(tr("X:"), central));
    controls->addWidget(m_xPopup);
    controls->addWidget(new QLabel(tr("Y:"), central));
    controls->addWidget(m_yPopup);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(tr("Colour:"), central));
    controls->addWidget(m_colorPopup);
    controls->addWidget(new QLabel(tr("Symbol size:"), central));
    controls->addWidget(m_size);
    controls->addStretch(1);
    controls->addWidget(image);
    controls->addWidget(csv);
    layout->addLayout(controls);

    auto *splitter = m_splitter = new QSplitter(Qt::Horizontal, central);
    m_view = new ChartView(splitter);
    m_view->setObjectName(QStringLiteral("hostingView"));
    // The chart reports pans in both directions, which pan applies to both shown ranges.
    m_view->setTwoAxisMode(true);
    m_drawer = new QWidget(splitter);
    m_drawer->setObjectName(QStringLiteral("infoDrawer"));
    auto *form = new QFormLayout(m_drawer);
    m_drawerFilename = new QLineEdit(m_drawer);
    m_drawerFilename->setObjectName(QStringLiteral("drawerFilename"));
    m_drawerSpecies = new QLineEdit(m_drawer);
    m_drawerSpecies->setObjectName(QStringLiteral("drawerSpeciesCache"));
    m_drawerGenus = new QLineEdit(m_drawer);
    m_drawerGenus->setObjectName(QStringLiteral("drawerGenusCache"));
    for (QLineEdit *field : {m_drawerFilename, m_drawerSpecies, m_drawerGenus})
        field->setReadOnly(true);
    form->addRow(tr("File:"), m_drawerFilename);
    form->addRow(tr("Species:"), m_drawerSpecies);
    form->addRow(tr("Genera:"), m_drawerGenus);
    // The side panel stays hidden until a dot is first selected.
    m_drawer->hide();
    splitter->addWidget(m_view);
    splitter->addWidget(m_drawer);
    // Only the chart grows when the window is resized.
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    // A new X or Y is applied by reading the tables again.
    connect(m_xPopup, &QComboBox::activated, this, [this] { updateGraph(); });
    connect(m_yPopup, &QComboBox::activated, this, [this] { updateGraph(); });
    connect(m_colorPopup, &QComboBox::activated, this, &CallParameterPlotController::switchColor);
    connect(m_size, &QDoubleSpinBox::valueChanged, this,
            &CallParameterPlotController::updateSymbolSize);
    connect(image, &QPushButton::clicked, this, &CallParameterPlotController::saveImage);
    connect(csv, &QPushButton::clicked, this, &CallParameterPlotController::saveCSV);
    connect(m_view, &ChartView::zoomBoxRequested, this, &CallParameterPlotController::zoomIn);
    connect(m_view, &ChartView::zoomOutRequested, this, &CallParameterPlotController::zoomOut);
    connect(m_view, &ChartView::panBothRequested, this, &CallParameterPlotController::pan);
    connect(m_view, &ChartView::scaleRequested, this, &CallParameterPlotController::scale);
    connect(m_view, &ChartView::pointPressed, this, &CallParameterPlotController::selectPoint);
}

void CallParameterPlotController::setSourceRecordings(const QList<ObjectId> &recordings)
{
    m_sourceRecordings = recordings;
}

void CallParameterPlotController::updateGraph(QObject *)
{
    clearCallLabel();
    QList<Recording *> recordings;
    // Ids whose object no longer exists or is not a Recording are skipped.
    if (EVDocument *doc = document(); doc && doc->managedObjectContext()) {
        ObjectContext &context = *doc->managedObjectContext();
        for (const ObjectId &id : m_sourceRecordings) {
            const auto object = context.existingObject(id);
            if (object)
                if (auto *recording = dynamic_cast<Recording *>(*object))
                    recordings.append(recording);
        }
    }
    const QList<CallParameterSource> sources = CallParameterData::gather(recordings);
    const int x = m_xPopup->currentIndex();
    const int y = m_yPopup->currentIndex();
    // The read gets copies of the sources and of both indexes, so changing a popup while it runs
    // does not change this read.
    m_read->start([sources, x, y](const Store &, const CancellationToken &token,
                                  const GraphReader::Progress &progress) -> Result<QVariant> {
        return QVariant::fromValue(CallParameterData::read(sources, x, y, token, progress));
    });
}

void CallParameterPlotController::readFinished(const QVariant &value)
{
    m_data = value.value<CallParameterData>();
    // The old selection is an index into the previous points, so it is cleared.
    m_selected = -1;
    showWhole();
    // An empty result is reported only when a user interface service is present; the empty chart
    // is drawn either way.
    if (m_data.isEmpty() && m_services.ui) {
        m_services.ui->alert(simpleAlert(
            AlertStyle::Informational, tr("No calls available"),
            tr("The selected recordings either contained no calls or the measurement files "
               "(csv) couldn't be located."),
            this));
    }
}

void CallParameterPlotController::showWhole()
{
    const CallParameterBounds &b = m_data.bounds();
    // A range is a location plus a length, so the maxima are turned into spans.
    m_shownX = {b.minX, double(b.maxX) - b.minX};
    m_shownY = {b.minY, double(b.maxY) - b.minY};
    redraw();
}

void CallParameterPlotController::redraw()
{
    m_view->setPicture(picture(m_data, m_shownX, m_shownY, m_colorPopup->currentIndex(),
                               m_symbolSize, m_selected));
}

ChartPicture CallParameterPlotController::picture(const CallParameterData &data,
                                                  ChartPicture::Range x, ChartPicture::Range y,
                                                  int colorChoice, double symbolSize,
                                                  int selected)
{
    ChartPicture picture;
    picture.padding = QMarginsF(50, 10, 25, 45);
    picture.x = x;
    picture.y = y;
    picture.xAxisAtBottom = true;
    picture.legendVisible = false;
    picture.majorGrid = ChartPicture::Grid{Qt::gray, 0.5, {5, 5}};
    picture.minorGrid = ChartPicture::Grid{Qt::lightGray, 0.5, {5, 5}};
    // The major step comes from the shown span alone, so zooming in gives finer ticks and more
    // label digits.
    picture.xMajor = ChartPainter::niceStep(x.length);
    picture.xMinorTicks = 1;
    picture.xText = numberText(picture.xMajor);
    picture.yMajor = ChartPainter::niceStep(y.length);
    // Whole numbers as long as the steps are whole; a small range (a slope in kHz per ms)
    // would otherwise repeat the same label at every tick.
    picture.yText = numberText(picture.yMajor);
    picture.xTitle = data.xTitle();
    picture.yTitle = data.yTitle();

    // One colour per recording, read once for all its calls.
    QList<QRgb> sourceColors;
    // Colours are indexed like the sources, and each point looks its colour up by its source
    // index.
    sourceColors.reserve(data.sources().size());
    for (const CallParameterSource &source : data.sources()) {
        switch (colorChoice) {
        case 1:
            sourceColors.append(dotColor(source.speciesColor, source.file));
            break;
        case 2:
            sourceColors.append(dotColor(source.genusColor, source.file));
            break;
        case 3:
            sourceColors.append(dotColor(source.groupColor, source.file));
            break;
        default:
            sourceColors.append(dotColor({}, {}));
        }
    }
    ChartPicture::Points points;
    points.size = symbolSize;
    points.positions.reserve(data.points().size());
    points.colors.reserve(data.points().size());
    for (const CallParameterPoint &p : data.points()) {
        points.positions.append({p.x, p.y});
        // A source index outside the list gives colour 0, which is fully transparent.
        points.colors.append(sourceColors.value(p.source));
    }
    picture.points = std::move(points);
    // A selection outside the current points draws no label.
    if (selected >= 0 && selected < data.points().size()) {
        const CallParameterPoint &p = data.points()[selected];
        ChartPicture::Note label;
        label.at = {p.x, p.y};
        label.text = data.sourceOf(p).file;
        picture.notes.append(label);
    }
    return picture;
}

void CallParameterPlotController::updateSymbolSize(double size)
{
    m_symbolSize = size;
    if (m_size->value() != size)
        m_size->setValue(size);  // comes back here once
    redraw();
}

void CallParameterPlotController::switchColor()
{
    redraw();
}

void CallParameterPlotController::zoomIn(const QRectF &box)
{
    // The negated tests also reject NaN sizes.
    if (!(box.width() > 0) || !(box.height() > 0))
        return;
    m_shownX = {box.left(), box.width()};
    m_shownY = {box.top(), box.height()};
    redraw();
}

void CallParameterPlotController::zoomOut()
{
    // The new range is widened from the data's bounds and not from the range now shown.
    const CallParameterBounds b = CallParameterData::zoomedOut(m_data.bounds());
    m_shownX = {b.minX, double(b.maxX) - b.minX};
    m_shownY = {b.minY, double(b.maxY) - b.minY};
    redraw();
}

void CallParameterPlotController::pan(const QPointF &delta)
{
    // The delta is added in the axes' own units.
    m_shownX.location += delta.x();
    m_shownY.location += delta.y();
    redraw();
}

void CallParameterPlotController::scale(double factor, const QPointF &centre)
{
    if (!(factor > 0))
        return;
    // The centre point stays where it is: location 0, length 10, centre 5 and factor 0.5 give
    // location 2.5 and length 5, which shows 2.5 to 7.5.
    m_shownX.location = centre.x() + (m_shownX.location - centre.x()) * factor;
    m_shownX.length *= factor;
    m_shownY.location = centre.y() + (m_shownY.location - centre.y()) * factor;
    m_shownY.length *= factor;
    redraw();
}

void CallParameterPlotController::clearCallLabel()
{
    // Redraws only when a label was actually shown.
    if (m_selected < 0)
        return;
    m_selected = -1;
    redraw();
}

void CallParameterPlotController::selectPoint(int index)
{
    // A press away from every dot clears the label and the panel fields, but only when something
    // was selected.
    if (index < 0 || index >= m_data.points().size()) {
        if (m_selected >= 0) {
            clearCallLabel();
            for (QLineEdit *field : {m_drawerFilename, m_drawerSpecies, m_drawerGenus})
                field->clear();
        }
        return;
    }
    m_selected = index;
    redraw();
    const CallParameterSource &source = m_data.sourceOf(m_data.points()[index]);
    if (m_drawer->isHidden()) {
        // The side panel opens beside the chart, which gives up the room for it.
        m_drawer->show();
        const int panel = std::max(m_drawer->sizeHint().width(), 240);
        // Example: a splitter 960 wide with a panel of 240 gives 720 for the chart.
        m_splitter->setSizes({std::max(0, m_splitter->width() - panel), panel});
    }
    m_drawerFilename->setText(source.file);
    m_drawerSpecies->setText(source.speciesCache);
    m_drawerGenus->setText(source.genusCache);
    // Only a recording the document still holds is selected; a deleted one leaves the
    // document window's selection as it is.
    EVDocument *doc = document();
    // Without a document, an object context or a window side, only the plot and the panel change.
    if (!doc || !doc->managedObjectContext() || !doc->windowSide())
        return;
    const auto object = doc->managedObjectContext()->existingObject(source.recording);
    if (!object || !dynamic_cast<Recording *>(*object) || (*object)->isDeleted())
        return;
    doc->windowSide()->selectRecordings({source.recording});
}

void CallParameterPlotController::saveImage()
{
    ChartImageRequest request = chartViewImageRequest(*m_view);
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // The window title becomes the suggested file name.
    request.fileName = windowTitle();
    saveChartImage(request);
}

void CallParameterPlotController::saveCSV()
{
    if (!m_services.ui)
        return;
    // A missing preferences object means a decimal point.
    const bool decimalComma =
        m_services.preferences
        && m_services.preferences->boolValue(QStringLiteral("CSVDecimalSeparator"));
    switch (EVCSVSaveController::askDestination(
        *m_services.ui,
        tr("Save the plot data to a CSV file or send a copy to the clipboard?"), this)) {
    case EVCSVSaveController::File: {
        EVCSVSaveController save(*m_services.ui, m_services.preferences);
        // The file path uses the export array, while the clipboard gets a single string built with
        // the separator below.
        save.saveToFileFromData(m_data.exportArray(decimalComma), this);
        break;
    }
    case EVCSVSaveController::Clipboard: {
        // The application's column separator; an absent preference means ",".
        const QString separator = csvColumnSeparator(
            m_services.preferences
                ? m_services.preferences->integerValue(QStringLiteral("CSVColumnSeparator"), 0)
                : 0);
        QGuiApplication::clipboard()->setText(m_data.exportString(separator, decimalComma));
        break;
    }
    case EVCSVSaveController::Cancel:
        break;
    }
}

} // namespace tessivar
