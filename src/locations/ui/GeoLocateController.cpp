/*
 * Builds and runs the geolocation window. The constructor makes the model, the flow (only when
 * there is both a document and a UI service) and the worker runner, then lays out the outline and
 * the form. The first show queues askForFile, which hands the chosen path to readFile. The
 * worker's result comes back through fileRead, which fills the model and enables the export.
 * selectionChanged keeps the status line and the Preview button in step with both the outline's
 * selection and the document's selected recordings. choices gathers the form into one value, which
 * previewMapAction and createKMLFile pass to the flow.
 */
#include "locations/ui/GeoLocateController.h"

#include "base/LatestRun.h"
#include "locations/MapScript.h"
#include "locations/geodata/GeoRefRun.h"
#include "locations/geodata/GeoTreeModel.h"
#include "locations/ui/EVMapDisplay.h"
#include "locations/ui/LocationHooks.h"
#include "mainwindow/document/DocumentSelection.h"
#include "services/UserInterfaceService.h"
#include "ui/RunProgress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Points that carry a position show the "GeoValueTransformer" image beside their name.
class PositionIconProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only the Name column's decoration is replaced. The icon is made from the source row's
    // PositionRole value, so the proxy keeps no state of its own. Every other role and column
    // passes through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == GeoTreeModel::Name)
            return LocationHooks::geoValueImage(
                QIdentityProxyModel::data(index, GeoTreeModel::PositionRole));
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

GeoLocateController::GeoLocateController(EVDocument *document, const LocationServices &services,
                                         QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(Layout);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("%1 - GeoLocate").arg(document ? document->displayName() : QString()));
    m_model = new GeoTreeModel(this);
    // When the services give no file opener, the flow gets one that opens the path as a local file
    // URL with the desktop's default program.
    GeoLocateFlow::Opener opener = m_services.openFile;
    if (!opener)
        opener = [](const QString &path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
    // Without a document or a UI service, m_flow stays null. previewMapAction and createKMLFile
    // then return at once, and flow() must not be called.
    if (document && m_services.ui)
        m_flow = std::make_unique<GeoLocateFlow>(*document, *m_services.ui, std::move(opener),
                                                 this);
    // This must exist before buildWindow: buildWindow calls selectionChanged, which asks isReading
    // and so dereferences m_reading.
    m_reading = new LatestRun(this);
    // Worker progress goes to the progress sheet as done of total; the leading quint64 is ignored.
    connect(m_reading, &LatestRun::progressChanged, this,
            [this](quint64, int done, int total) {
                RunProgress::update(m_progressSheet, done, total);
            });
    buildWindow();
    if (document)
        connect(document->selection(), &DocumentSelection::selectedRecordingsChanged, this,
                &GeoLocateController::selectionChanged);
    resize(760, 640);
}

GeoLocateController::~GeoLocateController()
{
    // Ends a progress sheet that is still open, for example when the window is deleted during a
    // read.
    RunProgress::end(m_progressSheet);
}

bool GeoLocateController::isReading() const
{
    return m_reading->isRunning();
}

void GeoLocateController::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    m_outline = new QTreeView(central);
    m_outline->setObjectName(QStringLiteral("gpsOutline"));
    // The view shows proxy indexes, so selections must be mapped back to the model before use;
    // choices does this.
    m_proxy = new PositionIconProxy(this);
    m_proxy->setSourceModel(m_model);
    m_outline->setModel(m_proxy);
    m_outline->setUniformRowHeights(true);
    m_outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outline->setAlternatingRowColors(true);
    m_outline->header()->setStretchLastSection(true);
    m_outline->setColumnWidth(GeoTreeModel::Name, 200);
    m_outline->setColumnWidth(GeoTreeModel::Time, 160);
    m_outline->setColumnWidth(GeoTreeModel::Latitude, 100);
    m_outline->setColumnWidth(GeoTreeModel::Longitude, 100);
    layout->addWidget(m_outline, 1);

    auto *form = new QFormLayout;
    m_timeDiff = new QLineEdit(central);
    m_timeDiff->setObjectName(QStringLiteral("timeDiff"));
    m_timeDiff->setText(QStringLiteral("0"));
    m_timeDiff->setMaximumWidth(120);
    m_timeDiff->setToolTip(tr("Seconds to add to the recordings' times to reach the GPS "
                              "clock; whole seconds"));
    form->addRow(tr("Time difference (s):"), m_timeDiff);
    m_transectName = new QLineEdit(central);
    m_transectName->setObjectName(QStringLiteral("transectName"));
    form->addRow(tr("Transect name:"), m_transectName);
    m_transectDesc = new QPlainTextEdit(central);
    m_transectDesc->setObjectName(QStringLiteral("transectDesc"));
    m_transectDesc->setFixedHeight(60);
    form->addRow(tr("Description:"), m_transectDesc);
    auto *options = new QHBoxLayout;
    m_addElevation = new QCheckBox(tr("Add elevation"), central);
    m_addElevation->setObjectName(QStringLiteral("addElevation"));
    // Stays disabled until fileRead finds elevation in the file.
    m_addElevation->setEnabled(false);
    m_tesselate = new QCheckBox(tr("Tessellate"), central);
    m_tesselate->setObjectName(QStringLiteral("tesselate"));
    m_openAfterWriting = new QCheckBox(tr("Open after writing"), central);
    m_openAfterWriting->setObjectName(QStringLiteral("openAfterWriting"));
    m_openAfterWriting->setToolTip(
        tr("Opens the written KML file with the desktop's program for KML files"));
    options->addWidget(m_addElevation);
    options->addWidget(m_tesselate);
    options->addWidget(m_openAfterWriting);
    options->addStretch();
    form->addRow(QString(), options);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    m_status = new QLabel(central);
    m_status->setObjectName(QStringLiteral("statusLine"));
    buttons->addWidget(m_status, 1);
    m_preview = new QPushButton(tr("Preview…"), central);
    m_preview->setObjectName(QStringLiteral("previewMap"));
    m_export = new QPushButton(tr("Export KML…"), central);
    m_export->setObjectName(QStringLiteral("createKMLFile"));
    m_export->setDefault(true);
    buttons->addWidget(m_preview);
    buttons->addWidget(m_export);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(m_preview, &QPushButton::clicked, this, &GeoLocateController::previewMapAction);
    connect(m_export, &QPushButton::clicked, this, &GeoLocateController::createKMLFile);
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GeoLocateController::selectionChanged);
    // The first call only disables Preview; m_path is still empty, so the status line stays blank.
    selectionChanged();
}

void GeoLocateController::showEvent(QShowEvent *event)
{
    ChildWindowController::showEvent(event);
    // m_asked makes the panel appear only on the first show. readFile also sets it, so a window
    // given a path before it shows never asks.
    if (!m_asked) {
        m_asked = true;
        // Once the window is on screen, so that the panel can be its sheet.
        QTimer::singleShot(0, this, &GeoLocateController::askForFile);
    }
}

void GeoLocateController::askForFile()
{
    // Also returns when a path has arrived between the show and this queued call, or when there is
    // no UI service to show a panel.
    if (!m_path.isEmpty() || !m_services.ui)
        return;
    PanelRequest request;
    request.title = tr("Choose a GPS file");
    request.nameFilters = {tr("GPS files (*.gpx)"), tr("All files (*)")};
    request.window = this;
    const QStringList chosen = m_services.ui->openPanel(request);
    // A cancelled panel is reported through the flow and closes the window, which WA_DeleteOnClose
    // then deletes.
    if (chosen.isEmpty()) {
        if (m_flow)
            m_flow->reportNoFile();
        close();
        return;
    }
    raise();
    activateWindow();
    readFile(chosen.first());
}

void GeoLocateController::readFile(const QString &path)
{
    // A second read while one runs is dropped, not queued, and the first path stays current.
    if (isReading())
        return;
    m_asked = true;
    m_path = path;
    setWindowFilePath(path);
    m_status->setText(tr("Reading %1…").arg(QFileInfo(path).fileName()));
    m_preview->setEnabled(false);
    m_export->setEnabled(false);
    // The sheet's cancel only cancels the worker; fileRead or the destructor ends the sheet.
    RunProgress::begin(m_progressSheet, this,
                       tr("Reading %1…").arg(QFileInfo(path).fileName()),
                       [this] { m_reading->cancel(); });
    m_reading->start<std::shared_ptr<GpxReadResult>>(
        [path](const CancellationToken &token, const LatestRun::Progress &progress) {
            // Starting at -1 makes the first value, even 0, get sent. Example: total 2,000,000 and
            // done 3,000 gives 1; done 3,500 gives 1 again and is skipped. A total of 0 always
            // reports 0.
            int reported = -1;
            return std::make_shared<GpxReadResult>(GpxReader::readFile(
                path, token, [&](qint64 done, qint64 total) {
                    // In thousandths, each told once.
                    const int permille = total > 0 ? int(done * 1000 / total) : 0;
                    if (permille != reported)
                        progress(reported = permille, 1000);
                }));
        },
        [this](quint64, std::shared_ptr<GpxReadResult> read) { fileRead(read); });
}

void GeoLocateController::fileRead(const std::shared_ptr<GpxReadResult> &read)
{
    RunProgress::end(m_progressSheet);
    // With no result the progress sheet is already gone, but Preview and Export stay disabled.
    if (!read)
        return;
    // The error is copied before the contents are moved out. The model is filled even when an
    // error is set, and the error is reported after that.
    const std::optional<GpxReadError> error = read->error;
    m_model->setContents(std::move(read->contents));
    m_outline->expandToDepth(1);
    m_addElevation->setEnabled(m_model->hasElevation());
    // Unticks the box when the new file has no elevation, so an earlier file's choice does not
    // carry over.
    if (!m_model->hasElevation())
        m_addElevation->setChecked(false);
    m_export->setEnabled(true);
    selectionChanged();
    if (error && m_flow)
        m_flow->reportReadError(*error);
}

void GeoLocateController::selectionChanged()
{
    // Guarded because selectedRows is asked through a selection model that may be absent.
    const qsizetype selected =
        m_outline->selectionModel() ? m_outline->selectionModel()->selectedRows().size() : 0;
    const qsizetype recordings = document() ? document()->selectedRecordings().size() : 0;
    // While reading, or before any file, the status line keeps what it had, such as the "Reading…"
    // text.
    if (!isReading() && !m_path.isEmpty())
        m_status->setText(tr("%1 of %2 points selected, %3 recordings")
                              .arg(selected)
                              .arg(m_model->pointCount())
                              .arg(recordings));
    // A preview needs points and recordings; the export says when nothing overlaps.
    m_preview->setEnabled(!isReading() && selected > 0 && recordings > 0);
}

GeoLocateFlow::Choices GeoLocateController::choices() const
{
    GeoLocateFlow::Choices choices;
    // Rows from the selection are proxy indexes; they are mapped to the model, which decides which
    // points are usable.
    QModelIndexList selected;
    for (const QModelIndex &row : m_outline->selectionModel()->selectedRows())
        selected << m_proxy->mapToSource(row);
    choices.points = m_model->usablePoints(selected);
    choices.offsetText = m_timeDiff->text();
    choices.options.name = m_transectName->text();
    choices.options.description = m_transectDesc->toPlainText();
    choices.options.tessellate = m_tesselate->isChecked();
    // Elevation is asked for only when the box is ticked and the current model has elevation.
    choices.options.withElevation = m_model->hasElevation() && m_addElevation->isChecked();
    choices.openAfterWriting = m_openAfterWriting->isChecked();
    return choices;
}

void GeoLocateController::previewMapAction()
{
    if (!m_flow)
        return;
    const GeoLocateFlow::Choices chosen = choices();
    const auto preview = m_flow->preview(chosen);
    // When the flow gives no preview, no sheet is opened.
    if (!preview)
        return;
    // Only one preview sheet exists at a time; an older one is closed first.
    closeSheet();
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mapPreviewWindow"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(tr("Map Preview"));
    auto *layout = new QVBoxLayout(sheet);
    // The sheet's page says itself when tiles cannot be loaded; no alert over the sheet.
    LocationServices mapServices = m_services;
    // Only the copy loses these two checks; this window's own services are unchanged.
    mapServices.internetReachable = nullptr;
    mapServices.noInternetAlert = nullptr;
    auto *map = new EVMapDisplay(nullptr, mapServices, sheet);
    // Makes the map an embedded widget inside the sheet rather than a window of its own.
    map->setWindowFlags(Qt::Widget);
    layout->addWidget(map, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    connect(buttons, &QDialogButtonBox::rejected, this, &GeoLocateController::closeSheet);
    layout->addWidget(buttons);
    sheet->resize(820, 640);
    m_sheet = sheet;
    m_sheetMap = map;

    // Centred on the first chosen point first; the track then follows, as the page draws
    // it only once it has loaded.
    const GeoObject *first = chosen.points.front();
    // runScript waits for the page to load, so the centre is set before the markers and the track.
    map->runScript(MapScript::setCenter(first->latitude, first->longitude));
    QList<MapScript::Marker> markers;
    for (const GeoRefEntry &entry : preview->entries)
        markers.append({entry.latitude, entry.longitude});
    map->showMarkers(markers);
    const QString path = preview->path;
    // With the map as the context object, the call is dropped if the sheet and its map are
    // destroyed within the 500 ms.
    QTimer::singleShot(500, map, [this, map, path] {
        if (!map->showTrack(path))
            m_status->setText(tr("The transect is too large to be drawn in the preview."));
    });
    // Shows the sheet window-modal and returns at once; the Close button goes through closeSheet.
    sheet->open();
}

void GeoLocateController::closeSheet()
{
    // The QPointer is null when the sheet has already deleted itself on close. Clearing both
    // members is what previewSheet and previewMap report as no sheet.
    if (m_sheet)
        m_sheet->close();
    m_sheet = nullptr;
    m_sheetMap = nullptr;
}

void GeoLocateController::createKMLFile()
{
    if (!m_flow)
        return;
    GeoRefWriter *writer = m_flow->exportKml(choices());
    // With no writer, the status line keeps its text and nothing is connected.
    if (!writer)
        return;
    m_status->setText(tr("Writing positions…"));
    connect(writer, &GeoRefWriter::progress, this, [this](qsizetype done, qsizetype total) {
        m_status->setText(tr("Writing positions… %1 of %2").arg(done).arg(total));
    });
    connect(writer, &GeoRefWriter::finished, this, &GeoLocateController::writingFinished);
}

void GeoLocateController::writingFinished(qsizetype written)
{
    // %n chooses the singular or plural text from the written count.
    m_status->setText(tr("Positions written to %n recording(s).", nullptr, int(written)));
}

void GeoLocateController::closeEvent(QCloseEvent *event)
{
    // Cancels the read and closes the sheet before the base class handles the close.
    m_reading->cancel();
    closeSheet();
    ChildWindowController::closeEvent(event);
}

} // namespace tessivar
