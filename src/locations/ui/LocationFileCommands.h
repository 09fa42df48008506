#pragma once

#include "locations/ui/LocationImportSheet.h"
#include "locations/ui/LocationServices.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QComboBox;
class QWidget;

namespace tessivar {

class EVDocument;
class ImportRowModel;
class Location;

// The Locations window's file and pasteboard commands: importing a location list through
// the import sheet, the coordinate sync, exporting the selected locations as KML or a
// table, and copying and pasting them. Each store change is one undo step of the
// document. Owned by the Locations window; GUI thread.
class LocationFileCommands : public QObject {
    Q_OBJECT
public:
    struct Window {
        QWidget *widget = nullptr;                         // the sheets' and alerts' parent
        std::function<QList<Location *>()> selected;       // in the list's order
        std::function<QList<Location *>()> shown;          // after the list's filter
        std::function<void(const QList<Location *> &)> select;
    };

    LocationFileCommands(EVDocument *document, const LocationServices &services, Window window,
                         QObject *parent = nullptr);

    // Open panel with the format pop-up, reading, then the import sheet (or the alerts).
    void importLocations();
    // Reads `path` as the format of the pop-up item `format`; true when the sheet opened.
    bool openImportSheet(const QString &path, int format);
    // The sheet's "Import": the ticked rows as new locations, one undo step and one save.
    void startImportofLocations();
    void closeSheet();
    void syncCoordinates();
    // Applies the sync table at `path` to the shown locations; false after an alert.
    bool syncFromFile(const QString &path);
    void exportLocations();
    // Writes the selected locations: `format` 0 KML, 1 table; false after an alert.
    bool exportToFile(const QString &path, int format);
    void copy();
    void paste();
    bool canCopy() const;
    bool canPaste() const;

    ImportRowModel *importRows() const { return m_rows; }
    LocationImportSheet *importSheet() const { return m_sheet; }

private:
    void alert(const QString &title, const QString &text) const;
    void parseFailed(const QString &path, const QString &reason) const;

    QPointer<EVDocument> m_document;
    LocationServices m_services;
    Window m_window;
    ImportRowModel *m_rows;
    QPointer<LocationImportSheet> m_sheet;
};

} // namespace tessivar
