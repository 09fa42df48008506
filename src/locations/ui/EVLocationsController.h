#pragma once

#include "graphs/ui/EVSunGraph.h"
#include "locations/ui/CoordinateField.h"
#include "locations/ui/LocationServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QPointer>

class QComboBox;
class QDataWidgetMapper;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace tessivar {

class EVMapDisplay;
class Location;
class LocationFileCommands;
class LocationListModel;
class LocationSortProxy;

// The Locations window of one document: the list of its sites with sort and filter, the
// fields of the selected site (coordinates in decimal degrees or degrees, minutes and
// seconds), adding and deleting sites, their sun times and the map. Every edit is one step
// on the document's undo stack. Made by the "LocationsWindow" window factory, at most one
// per document; closing it rebuilds the sidebar's locations. GUI thread.
class EVLocationsController : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("LocationsWindow");

    EVLocationsController(EVDocument *document, const LocationServices &services,
                          QWidget *parent = nullptr);
    ~EVLocationsController() override;

    LocationListModel *locationsModel() const { return m_model; }
    LocationSortProxy *locationsController() const { return m_proxy; }
    QTableView *locationsTable() const { return m_table; }
    CoordinateField *latField() const { return m_latField; }
    CoordinateField *lonField() const { return m_lonField; }
    // The sun-times window once shown from here.
    EVSunGraph *sunGraph() const { return m_sunGraph; }

    // The selected locations, first selected first.
    QList<Location *> selectedLocations() const;
    // The imports, exports, the sync and the pasteboard of this window.
    LocationFileCommands *fileCommands() const { return m_fileCommands; }
    void selectLocation(const Location *location);

    // Actions.
    void setSorting(int index);
    void addLocation();
    void removeSelectedLocations();
    void showSunTimes();
    // The map with a marker at the first selected location.
    void showLocationInMap();
    // The map in pick mode: a click sets the coordinates of every selected location.
    void chooseLocationInMap();
    void setGeoDisplay();
    void setDezDisplay();
    // The map's picked point ("lon;lat") for every selected location, as one undo step.
    void setLonLat(const QString &lonLat);
    // The message line under the fields (errors of typed coordinates).
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void selectionChanged();
    void showSelectedCoordinates();
    void commitCoordinate(CoordinateField *field, int column);
    void filterChanged(bool filtered);
    int firstSelectedSourceRow() const;
    QList<int> selectedSourceRows() const;
    void updateWindowTitle();
    void openMap(bool pick);
    void addFileCommands(QLayout *buttons, QMenu *edit);
    QList<Location *> locationsInListOrder(bool selectedOnly) const;

    LocationServices m_services;
    LocationListModel *m_model = nullptr;
    LocationSortProxy *m_proxy = nullptr;
    QTableView *m_table = nullptr;
    QComboBox *m_sorting = nullptr;
    QLineEdit *m_search = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;
    QComboBox *m_country = nullptr;
    CoordinateField *m_latField = nullptr;
    CoordinateField *m_lonField = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_remove = nullptr;
    QList<QPushButton *> m_selectionButtons;
    QWidget *m_fields = nullptr;
    QWidget *m_listBox = nullptr;
    QPointer<EVSunGraph> m_sunGraph;
    QPointer<EVMapDisplay> m_map;
    LocationFileCommands *m_fileCommands = nullptr;
};

} // namespace tessivar
