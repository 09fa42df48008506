/*
 * Runs the geolocation window's two actions, preview and export, around one matching step. match
 * fills m_geoRefRecs from the document's selected recordings and the chosen points, and both
 * actions then write the transect from those entries through createKMLOutput. Preview writes into
 * a temporary file whose path is kept in m_temporary; export asks for a path first and starts a
 * GeoRefWriter on the document's context only after the file is written. Failures become alerts
 * through the UserInterfaceService on m_window, and the destructor removes the temporary files
 * never handed to another program.
 */
#include "locations/geodata/GeoLocateFlow.h"

#include "locations/geodata/GeoRefRun.h"
#include "locations/geodata/GpxReader.h"
#include "locations/geodata/KmlExportAlert.h"
#include "mainwindow/document/EVDocument.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tessivar {

namespace {

// Every text here is translated in the "GeoLocateFlow" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("GeoLocateFlow", text);
}

} // namespace

GeoLocateFlow::GeoLocateFlow(EVDocument &document, UserInterfaceService &ui, Opener opener,
                             QObject *window)
    : m_document(document), m_ui(ui), m_opener(std::move(opener)), m_window(window)
{
}

GeoLocateFlow::~GeoLocateFlow()
{
    // Only paths still listed are removed, since createKMLOutput drops a path once the opener took
    // it; remove's result is not checked.
    for (const QString &path : std::as_const(m_temporary))
        QFile::remove(path);
}

void GeoLocateFlow::reportNoFile()
{
    m_ui.alert(simpleAlert(AlertStyle::Warning, tr("No GPS file selected"),
                           tr("No GPS data was selected. The geo location feature needs GPS "
                              "data to work."),
                           m_window));
}

void GeoLocateFlow::reportReadError(const GpxReadError &error)
{
    // A cancelled read is not shown to the user at all.
    if (error.cancelled)
        return;
    Alert alert = simpleAlert(AlertStyle::Warning, tr("Parsing Error!"), error.message(),
                              m_window);
    if (error.line > 0)
        alert.text = tr("%1\n\nError %2, Description: %3, Line: %4, Column: %5")
                         .arg(error.file)
                         .arg(error.code)
                         .arg(error.description)
                         .arg(error.line)
                         .arg(error.column);
    // The alert carries a single OK button.
    alert.buttons = {tr("OK")};
    m_ui.alert(alert);
}

void GeoLocateFlow::reportNoOverlap()
{
    m_ui.alert(simpleAlert(AlertStyle::Warning, tr("No time overlap"),
                           tr("Time overlap between recordings and coordinates does not exist. "
                              "Recordings can only be correlated with coordinates that overlap "
                              "in time."),
                           m_window));
}

bool GeoLocateFlow::match(const Choices &choices)
{
    // geoRefOffset turns the offset field's text into seconds; the result replaces the earlier
    // entries even when empty, so geoRefRecs always reflects the latest attempt.
    m_geoRefRecs = GeoRefRun::match(m_document.selectedRecordingRecords(), choices.points,
                                    geoRefOffset(choices.offsetText));
    return !m_geoRefRecs.isEmpty();
}

std::optional<GeoLocateFlow::Preview> GeoLocateFlow::preview(const Choices &choices)
{
    // With no selected recording or no point the caller gets none and nothing is told.
    if (m_document.selectedRecordings().isEmpty() || choices.points.empty())
        return std::nullopt;
    if (!match(choices)) {
        reportNoOverlap();
        return std::nullopt;
    }
    // An empty folder setting falls back to the system's temporary folder.
    const QString folder =
        m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    // The extension lets the desktop find a program for it when it is opened after writing.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("geopluginpreview.XXXXXX.kml")));
    // The file must outlive this QTemporaryFile: its path goes to the caller and the destructor
    // removes it.
    file.setAutoRemove(false);
    if (!file.open()) {
        m_ui.alert(kmlExportFailedAlert(
            QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()), m_window));
        return std::nullopt;
    }
    const QString path = file.fileName();
    // Closed so that createKMLOutput can write to the path by name; the path is listed first, so
    // even a failed write leaves the file to be removed later.
    file.close();
    m_temporary << path;
    if (!createKMLOutput(path, choices))
        return std::nullopt;
    // The preview carries a copy of the entries just matched.
    return Preview{path, m_geoRefRecs};
}

GeoRefWriter *GeoLocateFlow::exportKml(const Choices &choices)
{
    // Matching first, so that a run without overlap never asks for a file; the positions
    // are written only once the file exists, so a cancelled panel changes nothing.
    if (!match(choices)) {
        reportNoOverlap();
        return nullptr;
    }
    PanelRequest request;
    request.title = tr("Export KML file");
    request.message = tr("Export geo referenced recordings to a KML file.");
    request.nameFilters = {tr("KML files (*.kml)")};
    // The suggested name is the trimmed transect name or "Transect", e.g. "  Line A " gives "Line
    // A.kml".
    request.fileName = (choices.options.name.trimmed().isEmpty() ? tr("Transect")
                                                                 : choices.options.name.trimmed())
        + QStringLiteral(".kml");
    request.window = m_window;
    QString path = m_ui.savePanel(request);
    // An empty path means the panel was cancelled; nothing has been written yet.
    if (path.isEmpty())
        return nullptr;
    // The extension is kept when it is kml in any case: "run.KML" stays, "run" becomes "run.kml"
    // and "run.txt" becomes "run.txt.kml".
    if (QFileInfo(path).suffix().compare(QLatin1String("kml"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".kml");
    if (!createKMLOutput(path, choices))
        return nullptr;
    // The writer gets the entries matched above, so the stored positions agree with the file just
    // written.
    return GeoRefWriter::start(*m_document.managedObjectContext(), m_geoRefRecs);
}

bool GeoLocateFlow::createKMLOutput(const QString &path, const Choices &choices)
{
    const Status written = TransectKml::save(path, choices.options, choices.points, m_geoRefRecs);
    // On failure the Status's errorMessage goes straight into the alert and nothing is opened.
    if (!written) {
        m_ui.alert(kmlExportFailedAlert(written.errorMessage(), m_window));
        return false;
    }
    // Opening is optional and a failed open is not an error: the write still counts as success,
    // and the path stays listed for removal.
    if (choices.openAfterWriting && m_opener && m_opener(path))
        // The other program may still read it: a preview file handed over stays.
        m_temporary.removeAll(path);
    return true;
}

} // namespace tessivar
