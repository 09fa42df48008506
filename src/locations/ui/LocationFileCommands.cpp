/*
 * Runs the locations' file and pasteboard commands for one document: import through a format
 * pop-up and a review sheet, CSV sync of existing locations, export as KML or as a table, and copy
 * and paste. The Window value gives the widget that parents panels and alerts, and callbacks for
 * the selected, shown and to-be-selected locations; each callback is checked before use. Import
 * takes two steps: openImportSheet reads the file into the shared row model and shows the sheet,
 * and startImportofLocations inserts the rows when the sheet asks, saves and clears them. Failures
 * become warning alerts through the UI service, and are silent when that service is absent.
 */
#include "locations/ui/LocationFileCommands.h"

#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "locations/ImportRowModel.h"
#include "locations/LocationExport.h"
#include "locations/LocationImport.h"
#include "locations/LocationPasteboard.h"
#include "locations/LocationSync.h"
#include "locations/geodata/EVKMLExporter.h"
#include "locations/geodata/KmlExportAlert.h"
#include "locations/ui/LocationImportSheet.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Location.h"
#include "operations/Pasteboards.h"
#include "services/MakerWebSite.h"
#include "services/SimpleAlert.h"
#include "store/ObjectContext.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace tessivar {

namespace {

// A pop-up under a file panel that sets the panel's file types by its item.
class FormatAccessory : public QWidget {
public:
    // Titles and filter lists are kept in the same order, so the pop-up's index selects the
    // matching file types.
    FormatAccessory(const QString &objectName, const QString &label,
                    const QList<std::pair<QString, QStringList>> &items)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(label, this));
        m_choice = new QComboBox(this);
        m_choice->setObjectName(objectName);
        for (const auto &[title, filters] : items) {
            m_choice->addItem(title);
            m_filters << filters;
        }
        layout->addWidget(m_choice, 1);
        // A change applies only when the accessory sits in a QFileDialog; in any other window it
        // does nothing.
        connect(m_choice, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (auto *panel = qobject_cast<QFileDialog *>(window()))
                panel->setNameFilters(m_filters.value(index));
        });
    }
    int index() const { return m_choice->currentIndex(); }
    // A panel with this pop-up under it, showing the first item's file types.
    PanelRequest request(const QString &title, const QString &message, QObject *window)
    {
        PanelRequest request;
        request.title = title;
        request.message = message;
        // value() gives an empty filter list for an index out of range, such as -1 when the pop-up
        // is empty.
        request.nameFilters = m_filters.value(index());
        request.accessory = this;
        request.window = window;
        return request;
    }

private:
    QComboBox *m_choice;
    QList<QStringList> m_filters;
};

} // namespace

LocationFileCommands::LocationFileCommands(EVDocument *document,
                                           const LocationServices &services, Window window,
                                           QObject *parent)
    : QObject(parent), m_document(document), m_services(services), m_window(std::move(window)),
      m_rows(new ImportRowModel(this))
{
}

void LocationFileCommands::alert(const QString &title, const QString &text) const
{
    if (m_services.ui)
        m_services.ui->alert(simpleAlert(AlertStyle::Warning, title, text, m_window.widget));
}

void LocationFileCommands::parseFailed(const QString &path, const QString &reason) const
{
    // Every parse failure ends by asking the user to send the file. With no reason given, a
    // general sentence naming the path comes first.
    const QString send = tr("Please send the file to %1.").arg(MakerWebSite::contactAddress());
    alert(tr("Error parsing geo data"),
          reason.isEmpty()
              ? tr("For some reason the geo data of “%1” could not be parsed.").arg(path)
                    + QLatin1Char(' ') + send
              : reason + QLatin1Char(' ') + send);
}

void LocationFileCommands::importLocations()
{
    if (!m_services.ui)
        return;
    FormatAccessory accessory(
        QStringLiteral("importFormat"), tr("Format:"),
        {{tr("GPS data (GPX, KML, KMZ)"), {tr("GPS data (*.gpx *.kml *.kmz)")}},
         {tr("Simple list (latitude, longitude, name)"), {tr("Lists (*.csv *.txt)")}},
         {tr("Full list (as exported)"), {tr("Lists (*.csv *.txt)")}}});
    const QStringList chosen = m_services.ui->openPanel(accessory.request(
        tr("Choose GPS data"), tr("Please select the file containing your GPS data"),
        m_window.widget));
    if (chosen.isEmpty())
        return;
    openImportSheet(chosen.constFirst(), accessory.index());
}

bool LocationFileCommands::openImportSheet(const QString &path, int format)
{
    // The format is clamped to the three pop-up items: 5 becomes 2 (full list) and -1 becomes 0
    // (GPS data).
    const auto read = LocationImport::readFile(
        path, LocationImport::Format(std::clamp(format, 0, 2)), QLocale());
    if (!read) {
        const Error &error = read.error();
        switch (error.code) {
        // A parse error gives two alerts: the reader's message with an OK button, then the request
        // to send the file.
        case LocationImport::ParseError:
            if (m_services.ui) {
                Alert sheet = simpleAlert(AlertStyle::Warning, tr("Parsing Error!"),
                                          error.message, m_window.widget);
                sheet.buttons = {tr("OK")};
                m_services.ui->alert(sheet);
            }
            parseFailed(path, QString());
            break;
        case LocationImport::KmzError:
            alert(tr("KMZ error"), error.message + QLatin1Char(' ')
                                       + tr("Please make sure the KMZ file is not damaged."));
            parseFailed(path, QString());
            break;
        // For a bad list, the reader's message becomes the reason in a single alert.
        case LocationImport::BadList:
            parseFailed(path, error.message);
            break;
        default:
            alert(tr("The file could not be read"), error.message);
            parseFailed(path, QString());
            break;
        }
        return false;
    }
    // New rows replace any earlier ones. The sheet is made once, shares m_rows and is reused by
    // later imports.
    m_rows->setRows(*read);
    if (!m_sheet) {
        m_sheet = new LocationImportSheet(m_rows, m_window.widget);
        connect(m_sheet, &LocationImportSheet::importRequested, this,
                &LocationFileCommands::startImportofLocations);
        connect(m_sheet, &QDialog::rejected, this, &LocationFileCommands::closeSheet);
    }
    m_sheet->open();
    return true;
}

void LocationFileCommands::startImportofLocations()
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    // Without a context nothing is inserted, but the sheet is still closed and the rows cleared.
    if (context) {
        const QList<Location *> inserted =
            LocationImport::insertRows(*context, m_rows->rows(), QLocale());
        const Status saved = m_document->save();
        // A failed save is reported, but the inserted locations are still selected.
        if (!saved)
            alert(tr("The database could not be saved"), saved.errorMessage());
        if (m_window.select)
            m_window.select(inserted);
    }
    closeSheet();
    m_rows->clear();
}

void LocationFileCommands::closeSheet()
{
    // Hidden, not closed, so the same sheet and its connections serve the next import.
    if (m_sheet && m_sheet->isVisible())
        m_sheet->hide();
}

void LocationFileCommands::syncCoordinates()
{
    if (!m_services.ui)
        return;
    PanelRequest request;
    request.title = tr("Choose CSV data");
    request.message = tr("Please select the file containing data to update existing locations");
    request.nameFilters = {tr("CSV files (*.csv)")};
    request.window = m_window.widget;
    const QStringList chosen = m_services.ui->openPanel(request);
    if (!chosen.isEmpty())
        syncFromFile(chosen.constFirst());
}

bool LocationFileCommands::syncFromFile(const QString &path)
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    if (!context)
        return false;
    // Each step runs only when the one before it succeeded; otherwise that error is carried
    // forward, so one alert shows the first failure.
    auto bytes = LocationImport::readCapped(path);
    auto text = bytes ? TextCodec::decodeDetected(*bytes, path) : Result<QString>(bytes.error());
    auto rows = text ? LocationSync::readSyncTable(*text, path)
                     : Result<QList<LocationSync::SyncRow>>(text.error());
    if (!rows) {
        alert(tr("The locations could not be updated"), rows.errorMessage());
        return false;
    }
    // Only the shown locations are updated, or none when there is no shown callback.
    LocationSync::applySync(*context, m_window.shown ? m_window.shown() : QList<Location *>(),
                            *rows, QLocale());
    return true;
}

void LocationFileCommands::exportLocations()
{
    if (!m_services.ui)
        return;
    FormatAccessory accessory(QStringLiteral("exportFormat"), tr("Format:"),
                              {{tr("KML"), {tr("KML files (*.kml)")}},
                               {tr("Table (CSV, text)"), {tr("Tables (*.csv *.txt)")}}});
    QString path = m_services.ui->savePanel(accessory.request(
        tr("Export locations"), tr("Export selected locations"), m_window.widget));
    if (path.isEmpty())
        return;
    // The format's suffix is added only when none was typed: "spots" becomes "spots.kml" for KML,
    // while "spots.txt" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += accessory.index() == 0 ? QStringLiteral(".kml") : QStringLiteral(".csv");
    exportToFile(path, accessory.index());
}

bool LocationFileCommands::exportToFile(const QString &path, int format)
{
    const QList<Location *> selected = m_window.selected ? m_window.selected() : QList<Location *>();
    // Format 0 writes KML; any other value writes a table.
    if (format == 0) {
        const Status written =
            EVKMLExporter::createKMLWithData(LocationExport::kmlEntries(selected), path);
        if (written)
            return true;
        // A KML failure beeps and shows the exporter's own alert; a table failure gets a general
        // alert.
        if (m_services.beep)
            m_services.beep();
        if (m_services.ui)
            m_services.ui->alert(kmlExportFailedAlert(written.errorMessage(), m_window.widget));
        return false;
    }
    const LocationExport::TableFormat tableFormat =
        m_services.tableFormat ? m_services.tableFormat() : LocationExport::TableFormat();
    auto bytes = LocationExport::tableBytes(selected, tableFormat, QLocale(), path);
    // Written atomically; a failed byte conversion skips the write and reports its error.
    const Status written = bytes ? writeFileAtomically(path, *bytes) : Status(bytes.error());
    if (written)
        return true;
    alert(tr("Export error"), written.errorMessage());
    return false;
}

bool LocationFileCommands::canCopy() const
{
    // Copy needs pasteboards, a selected callback and at least one selected location.
    return m_services.pasteboards && m_window.selected && !m_window.selected().isEmpty();
}

bool LocationFileCommands::canPaste() const
{
    return m_services.pasteboards
        && m_services.pasteboards->generalTypes().contains(LocationPasteboard::MimeType);
}

void LocationFileCommands::copy()
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    if (!context || !canCopy())
        return;
    QList<ObjectId> ids;
    for (const Location *location : m_window.selected())
        ids << location->objectId();
    // Only the ids now; the values when a reader asks, as the locations are then.
    QPointer<ObjectContext> source = context;
    // The QPointer lets a late read after the context is gone give empty bytes, as does a failed
    // payload.
    m_services.pasteboards->writeGeneral(
        {LocationPasteboard::MimeType},
        [source, ids](const QString &) {
            if (!source)
                return QByteArray();
            auto data = LocationPasteboard::payload(*source, ids);
            return data ? *data : QByteArray();
        },
        nullptr);
}

void LocationFileCommands::paste()
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    if (!context || !m_services.pasteboards)
        return;
    const QByteArray data = m_services.pasteboards->generalData(LocationPasteboard::MimeType);
    // Empty pasteboard data does nothing and shows no alert.
    if (data.isEmpty())
        return;
    auto pasted = LocationPasteboard::paste(*context, data, tr("The pasted data"));
    if (!pasted) {
        alert(tr("The locations could not be pasted"), pasted.errorMessage());
        return;
    }
    // Only after a successful paste are the pasted locations handed to the select callback.
    if (m_window.select)
        m_window.select(*pasted);
}

} // namespace tessivar
