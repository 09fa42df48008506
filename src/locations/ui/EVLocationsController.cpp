/*
 * Builds and runs the Locations window: a sortable, filterable table of the document's locations
 * over a form with the selected location's fields. The table and a QDataWidgetMapper both view the
 * sort proxy, so every proxy row is mapped to a source row before the model is asked for a
 * Location. Most fields go through the mapper. The two coordinate fields are filled by
 * showSelectedCoordinates and written by commitCoordinate, which shows the model's error in the
 * status line. selectionChanged drives the form, the buttons that need a selection, and an open
 * sun-times window. Map, sun-times and file commands each act on the first selected location or on
 * the selection.
 */
#include "locations/ui/EVLocationsController.h"
#include "locations/ui/EVMapDisplay.h"
#include "locations/ui/LocationFileCommands.h"

#include "graphs/ui/EVSunGraph.h"
#include "graphs/ui/GraphHooks.h"
#include "locations/DegreeFloatConverter.h"
#include "locations/LocationListModel.h"
#include "locations/LocationSortProxy.h"
#include "mainwindow/document/DocumentLocationGroups.h"
#include "model/Location.h"

#include <QAction>
#include <QComboBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

namespace tessivar {

EVLocationsController::EVLocationsController(EVDocument *document,
                                             const LocationServices &services, QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(Layout);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a document the model gets a null context.
    m_model = new LocationListModel(document ? document->managedObjectContext() : nullptr, this);
    m_proxy = new LocationSortProxy(this);
    m_proxy->setSourceModel(m_model);
    buildWindow();
    updateWindowTitle();
    // The window is built and titled before its first resize.
    resize(900, 620);
}

EVLocationsController::~EVLocationsController() = default;

void EVLocationsController::updateWindowTitle()
{
    setWindowTitle(tr("%1 - Locations").arg(document() ? document()->displayName() : QString()));
}

void EVLocationsController::buildWindow()
{
    QMenu *edit = addUndoEditMenu();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Sort by:"), central));
    m_sorting = new QComboBox(central);
    m_sorting->setObjectName(QStringLiteral("setSorting"));
    m_sorting->addItems({tr("Name, Town"), tr("Town, Name"), tr("Number of Sessions")});
    bar->addWidget(m_sorting);
    bar->addStretch();
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Filter"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(240);
    bar->addWidget(m_search);
    layout->addLayout(bar);

    // The list sits in a tinted box: reddish while filtered.
    m_listBox = new QWidget(central);
    m_listBox->setObjectName(QStringLiteral("boxBackground"));
    m_listBox->setAutoFillBackground(true);
    auto *boxLayout = new QVBoxLayout(m_listBox);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    m_table = new QTableView(m_listBox);
    m_table->setObjectName(QStringLiteral("locationsTable"));
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Only six columns are visible; hidden columns stay in the proxy, so the mapper can still
    // reach them by column number.
    for (int c = 0; c < LocationListModel::ColumnCount; ++c) {
        const bool shown = c == LocationListModel::LocationName || c == LocationListModel::City
            || c == LocationListModel::Country || c == LocationListModel::Latitude
            || c == LocationListModel::Longitude || c == LocationListModel::SessionCount;
        m_table->setColumnHidden(c, !shown);
    }
    m_table->setColumnWidth(LocationListModel::LocationName, 200);
    m_table->setColumnWidth(LocationListModel::City, 150);
    m_table->setColumnWidth(LocationListModel::Country, 130);
    boxLayout->addWidget(m_table);
    layout->addWidget(m_listBox, 1);
    // Sets the unfiltered tint before the proxy has emitted any filterChanged.
    filterChanged(false);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(tr("+"), central);
    add->setObjectName(QStringLiteral("addLocation"));
    add->setToolTip(tr("Add a location"));
    m_remove = new QPushButton(tr("−"), central);
    m_remove->setObjectName(QStringLiteral("removeLocation"));
    m_remove->setToolTip(tr("Delete the selected locations"));
    auto *sun = new QPushButton(tr("Sun Times"), central);
    sun->setObjectName(QStringLiteral("showSunTimes"));
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto *showMap = new QPushButton(tr("Show in Map"), central);
    showMap->setObjectName(QStringLiteral("showLocationInMap"));
    auto *pickMap = new QPushButton(tr("Choose in Map…"), central);
    pickMap->setObjectName(QStringLiteral("chooseLocationInMap"));
    buttons->addWidget(showMap);
    buttons->addWidget(pickMap);
    buttons->addWidget(sun);
    // These buttons are enabled only while a row is selected; addFileCommands later appends Export
    // to this list.
    m_selectionButtons = {m_remove, showMap, pickMap, sun};
    connect(showMap, &QPushButton::clicked, this, &EVLocationsController::showLocationInMap);
    connect(pickMap, &QPushButton::clicked, this, &EVLocationsController::chooseLocationInMap);
    layout->addLayout(buttons);
    auto *fileButtons = new QHBoxLayout;
    // addFileCommands parents its buttons to m_listBox->parentWidget(), so it must run after
    // m_listBox exists.
    addFileCommands(fileButtons, edit);
    layout->addLayout(fileButtons);

    m_fields = new QWidget(central);
    auto *form = new QFormLayout(m_fields);
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_proxy);
    // With AutoSubmit, a mapped widget writes its value to the model as soon as it loses focus.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // Each text field is named after its column's attribute and mapped to that proxy column.
    const auto textField = [&](int column, const QString &label) {
        auto *field = new QLineEdit(m_fields);
        field->setObjectName(LocationListModel::attributeOf(column));
        m_mapper->addMapping(field, column);
        form->addRow(label, field);
        return field;
    };
    textField(LocationListModel::LocationName, tr("Name:"));
    textField(LocationListModel::City, tr("Town:"));
    textField(LocationListModel::Region, tr("County:"));
    textField(LocationListModel::GeoRange, tr("Natural region:"));
    m_country = new QComboBox(m_fields);
    m_country->setObjectName(QStringLiteral("country"));
    // The country box is editable, so names that are not in the list can be typed.
    m_country->setEditable(true);
    m_country->addItems(LocationListModel::countryNames(
        document() ? document()->countryCodesByName() : QVariantMap()));
    // Maps the currentText property, so a typed country name is submitted rather than a list
    // index.
    m_mapper->addMapping(m_country, LocationListModel::Country, "currentText");
    form->addRow(tr("Country:"), m_country);

    auto *coordinates = new QHBoxLayout;
    // The coordinate fields are not mapped: their display depends on the chosen format, and their
    // text is parsed and checked by commitCoordinate.
    m_latField = new CoordinateField(m_fields);
    m_latField->setObjectName(QStringLiteral("latField"));
    m_lonField = new CoordinateField(m_fields);
    m_lonField->setObjectName(QStringLiteral("lonField"));
    coordinates->addWidget(new QLabel(tr("Latitude:"), m_fields));
    coordinates->addWidget(m_latField);
    coordinates->addWidget(new QLabel(tr("Longitude:"), m_fields));
    coordinates->addWidget(m_lonField);
    form->addRow(QString(), coordinates);

    textField(LocationListModel::Habitat, tr("Habitat:"));
    auto *habitatClass = new QSpinBox(m_fields);
    habitatClass->setObjectName(QStringLiteral("habitatClass"));
    habitatClass->setRange(0, 99);
    m_mapper->addMapping(habitatClass, LocationListModel::HabitatClass);
    form->addRow(tr("Habitat class:"), habitatClass);
    textField(LocationListModel::Structure, tr("Structure:"));
    textField(LocationListModel::Comment, tr("Comment:"));
    layout->addWidget(m_fields);

    m_status = new QLabel(central);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setStyleSheet(QStringLiteral("color: #a01010"));
    layout->addWidget(m_status);
    setCentralWidget(central);

    connect(m_sorting, &QComboBox::currentIndexChanged, this,
            &EVLocationsController::setSorting);
    connect(m_search, &QLineEdit::textChanged, m_proxy, &LocationSortProxy::setSearchText);
    connect(m_proxy, &LocationSortProxy::filterChanged, this,
            &EVLocationsController::filterChanged);
    connect(add, &QPushButton::clicked, this, &EVLocationsController::addLocation);
    connect(m_remove, &QPushButton::clicked, this,
            &EVLocationsController::removeSelectedLocations);
    connect(sun, &QPushButton::clicked, this, &EVLocationsController::showSunTimes);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EVLocationsController::selectionChanged);
    // A model reset can remove the selected rows without emitting selectionChanged, so the form is
    // refreshed here as well.
    connect(m_proxy, &QAbstractItemModel::modelReset, this,
            &EVLocationsController::selectionChanged);
    // Any change to the data, undo included, redraws the coordinate fields, because the mapper
    // does not manage them.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            &EVLocationsController::showSelectedCoordinates);
    connect(m_latField, &QLineEdit::editingFinished, this,
            [this] { commitCoordinate(m_latField, LocationListModel::Latitude); });
    connect(m_lonField, &QLineEdit::editingFinished, this,
            [this] { commitCoordinate(m_lonField, LocationListModel::Longitude); });
    // Choosing a format in either field's menu switches both fields.
    for (CoordinateField *field : {m_latField, m_lonField})
        connect(field, &CoordinateField::formatChosen, this,
                [this](CoordinateField::Format format) {
                    if (format == CoordinateField::Format::Degrees)
                        setGeoDisplay();
                    else
                        setDezDisplay();
                });
    // Sets the starting state: no selection, so the fields and the selection buttons are disabled.
    selectionChanged();
}

void EVLocationsController::addFileCommands(QLayout *buttons, QMenu *edit)
{
    LocationFileCommands::Window window;
    window.widget = this;
    // selected keeps list order, unlike selectedLocations, which puts the first-selected location
    // first.
    window.selected = [this] { return locationsInListOrder(true); };
    window.shown = [this] { return locationsInListOrder(false); };
    window.select = [this](const QList<Location *> &locations) {
        // Only the first of several locations given is selected.
        if (!locations.isEmpty())
            selectLocation(locations.constFirst());
    };
    m_fileCommands = new LocationFileCommands(document(), m_services, window, this);

    // Generic slot parameter, so one helper connects any LocationFileCommands member to a new
    // button.
    const auto button = [&](const QString &title, const char *name, auto slot) {
        auto *b = new QPushButton(title, m_listBox->parentWidget());
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, m_fileCommands, slot);
        buttons->addWidget(b);
        return b;
    };
    button(tr("Import…"), "importLocations", &LocationFileCommands::importLocations);
    button(tr("Sync Coordinates…"), "syncCoordinates", &LocationFileCommands::syncCoordinates);
    // Exporting needs a selected location.
    m_selectionButtons << button(tr("Export…"), "exportLocations",
                                 &LocationFileCommands::exportLocations);
    // A stretch can be added only when the layout is a box layout; other layouts get none.
    if (auto *box = qobject_cast<QBoxLayout *>(buttons))
        box->addStretch();

    edit->addSeparator();
    QAction *copy = edit->addAction(tr("Copy"), m_fileCommands, &LocationFileCommands::copy);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction *paste = edit->addAction(tr("Paste"), m_fileCommands, &LocationFileCommands::paste);
    paste->setObjectName(QStringLiteral("paste"));
    paste->setShortcut(QKeySequence::Paste);
    // Enabled by what can be done: checked when the menu opens, the selection changes or
    // the clipboard (which the application's pasteboard writes) changes.
    const auto update = [this, copy, paste] {
        copy->setEnabled(m_fileCommands->canCopy());
        paste->setEnabled(m_fileCommands->canPaste());
    };
    connect(edit, &QMenu::aboutToShow, this, update);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, update);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, update);
    update();
}

QList<Location *> EVLocationsController::locationsInListOrder(bool selectedOnly) const
{
    QList<Location *> result;
    // Walks proxy rows, so the result follows the current sort and leaves out rows the filter
    // hides.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        if (selectedOnly && !m_table->selectionModel()->isRowSelected(row))
            continue;
        // Column 0 maps the proxy row to its source row; rows without a Location are skipped.
        if (Location *location = m_model->locationAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row()))
            result.append(location);
    }
    return result;
}

void EVLocationsController::filterChanged(bool filtered)
{
    QPalette palette = m_listBox->palette();
    palette.setColor(QPalette::Window, LocationSortProxy::backgroundTint(filtered));
    m_listBox->setPalette(palette);
}

void EVLocationsController::setSorting(int index)
{
    m_proxy->setSorting(index);
    // Brings the combo box in line when setSorting is called directly; when the combo box itself
    // triggered the call the index already matches, so nothing is re-emitted. Indexes outside the
    // combo box's range change only the proxy.
    if (m_sorting->currentIndex() != index && index >= 0 && index < m_sorting->count())
        m_sorting->setCurrentIndex(index);
}

QList<int> EVLocationsController::selectedSourceRows() const
{
    QList<int> rows;
    // selectedRows returns proxy indexes, one per fully selected row.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(m_proxy->mapToSource(index).row());
    // The current row is the first selected.
    const int current = firstSelectedSourceRow();
    // Example: selected source rows [2, 5, 7] with current row 5 become [5, 2, 7]. When the
    // current row is -1 or not in the list, removeOne fails and the order stays as it is.
    if (rows.removeOne(current))
        rows.prepend(current);
    return rows;
}

int EVLocationsController::firstSelectedSourceRow() const
{
    // The current index counts only when its row is also selected; otherwise the first entry of
    // selectedRows is used, or -1 when nothing is selected.
    const QModelIndex current = m_table->selectionModel()->currentIndex();
    if (current.isValid() && m_table->selectionModel()->isRowSelected(current.row()))
        return m_proxy->mapToSource(current).row();
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_proxy->mapToSource(rows.first()).row();
}

QList<Location *> EVLocationsController::selectedLocations() const
{
    QList<Location *> result;
    for (int row : selectedSourceRows())
        if (Location *location = m_model->locationAt(row))
            result.append(location);
    return result;
}

void EVLocationsController::selectLocation(const Location *location)
{
    // A null location, or one the model has no row for, gives -1 and an invalid index.
    const int row = location ? m_model->rowOf(location->objectId()) : -1;
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, 0));
    // A location hidden by the filter also maps to an invalid proxy index, and the selection is
    // then cleared.
    if (!index.isValid()) {
        m_table->clearSelection();
        return;
    }
    // Makes the row the only selection and the current index, so firstSelectedSourceRow reports
    // it.
    m_table->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void EVLocationsController::selectionChanged()
{
    const int sourceRow = firstSelectedSourceRow();
    const bool any = sourceRow >= 0;
    m_fields->setEnabled(any);
    // Deleting, the map and the sun times need a selected location.
    for (QPushButton *button : m_selectionButtons)
        button->setEnabled(any);
    m_status->clear();
    if (any) {
        // The mapper and the table work in proxy rows, so the source row is mapped back.
        const QModelIndex proxyIndex = m_proxy->mapFromSource(m_model->index(sourceRow, 0));
        m_mapper->setCurrentIndex(proxyIndex.row());
        m_table->scrollTo(proxyIndex);
    } else {
        // Index -1 detaches the mapper from any row; the editable country box is emptied
        // separately.
        m_mapper->setCurrentIndex(-1);
        m_country->setCurrentIndex(-1);
    }
    // The coordinate fields are refreshed in both branches because the mapper does not fill them.
    showSelectedCoordinates();
    // An open sun-times window follows the selection; this window stays in front.
    if (any && m_sunGraph && m_sunGraph->isVisible()) {
        showSunTimes();
        activateWindow();
        raise();
    }
}

void EVLocationsController::showSelectedCoordinates()
{
    // With no selection the row is -1; whenever locationAt yields null, both fields are emptied.
    const Location *location = m_model->locationAt(firstSelectedSourceRow());
    m_latField->setStoredValue(location ? location->latitude() : QString());
    m_lonField->setStoredValue(location ? location->longitude() : QString());
}

void EVLocationsController::commitCoordinate(CoordinateField *field, int column)
{
    const int row = firstSelectedSourceRow();
    if (row < 0)
        return;
    const Location *location = m_model->locationAt(row);
    // Unchanged text writes nothing.
    CoordinateField probe;
    probe.setFormat(field->format());
    probe.setStoredValue(column == LocationListModel::Latitude ? location->latitude()
                                                               : location->longitude());
    if (probe.text() == field->text())
        return;
    // The model parses the typed text. A failure with an error message shows it and keeps the
    // typed text. A failure without a message falls through like a success.
    if (!m_model->setData(m_model->index(row, column), field->text())
        && !m_model->lastError().isEmpty()) {
        m_status->setText(m_model->lastError());
        return;
    }
    m_status->clear();
    // Redraws the stored value in the current format, which replaces the typed text with the
    // model's value.
    showSelectedCoordinates();
}

QString EVLocationsController::statusText() const
{
    return m_status->text();
}

void EVLocationsController::addLocation()
{
    // The new row is selected so the form edits the new location straight away.
    const int row = m_model->addLocation();
    if (Location *location = m_model->locationAt(row))
        selectLocation(location);
}

void EVLocationsController::removeSelectedLocations()
{
    // Source rows are passed with the current row first.
    m_model->deleteLocations(selectedSourceRows());
    if (!m_model->lastError().isEmpty())
        m_status->setText(m_model->lastError());
}

void EVLocationsController::showSunTimes()
{
    const QList<Location *> selected = selectedLocations();
    if (selected.isEmpty() || !document())
        return;
    const Location *location = selected.first();
    // Empty or non-numeric coordinate text becomes nullopt instead of a number.
    const auto number = [](const QString &text) -> std::optional<double> {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    };
    // m_sunGraph is a QPointer, so it turns null once that window is destroyed.
    m_sunGraph = tessivar::showSunTimes(*document(), number(location->latitude()),
                                        number(location->longitude()),
                                        location->displayName());
}

void EVLocationsController::showLocationInMap()
{
    openMap(false);
}

void EVLocationsController::chooseLocationInMap()
{
    openMap(true);
}

void EVLocationsController::openMap(bool pick)
{
    const QList<Location *> selected = selectedLocations();
    if (selected.isEmpty() || !document())
        return;
    const Location *location = selected.first();
    // open closes any map this document already has, so each call makes a fresh window.
    m_map = EVMapDisplay::open(*document(), m_services);
    if (pick) {
        // In pick mode, a point picked on the map is passed to setLonLat for every selected
        // location.
        m_map->setDelegate([this](const QString &lonLat) { setLonLat(lonLat); });
        m_map->setSetLocation(true);
        const QString search = LocationListModel::searchText(*location);
        // A location without a latitude but with place text starts a place search instead of
        // showing a marker; the return skips the marker.
        if (location->latitude().isEmpty() && !search.isEmpty()) {
            m_map->setCity(search);
            return;
        }
    }
    // A missing coordinate falls back to 49.0 (no user position is known here).
    const auto number = [](const QString &text) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? v : 49.0;
    };
    m_map->showMarkers({{number(location->latitude()), number(location->longitude())}});
}

void EVLocationsController::setGeoDisplay()
{
    m_latField->setFormat(CoordinateField::Format::Degrees);
    m_lonField->setFormat(CoordinateField::Format::Degrees);
}

void EVLocationsController::setDezDisplay()
{
    m_latField->setFormat(CoordinateField::Format::Decimal);
    m_lonField->setFormat(CoordinateField::Format::Decimal);
}

void EVLocationsController::setLonLat(const QString &lonLat)
{
    // Anything but two numbers within range is ignored.
    m_model->setLonLat(selectedSourceRows(), lonLat);
}

void EVLocationsController::closeEvent(QCloseEvent *event)
{
    // Writes a mapped field still being edited before the window goes.
    m_mapper->submit();
    if (m_sunGraph)
        m_sunGraph->close();
    if (m_map)
        m_map->setDelegate(nullptr);
    if (document()) {
        // Failures are logged by the rebuild; the window closes regardless.
        (void)LocationGroups::updateLocationsInSidebar(*document(), m_services.preferences);
    }
    // The base class runs last, after the sidebar has been rebuilt.
    ChildWindowController::closeEvent(event);
}

} // namespace tessivar
