/*
 * Uploads the selected sessions to the activity database from a window. testLocations checks each
 * distinct location of the selected sessions. If any location lacks coordinates or a habitat
 * class, a window-modal panel steps through them with Previous and Next, editing each field in its
 * own undo group, and then saves the document. fillPostArray builds the entries shown in the
 * table, and the precision and auditing pop-ups rewrite those entries. postData reads taxon
 * summaries, on the GUI thread when there are unsaved edits and on a worker otherwise;
 * sendRequests then gives ActivityUploader one request per entry, and the outcome marks sessions
 * uploaded and closes the window.
 */
#include "export/ui/EVActivityDBWindowController.h"

#include "export/ActivityUploader.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Location.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace tessivar {

namespace {

// The window may close while the summaries are read on a worker.
struct SummaryReceiver {
    // Shared between the worker task and the window; the mutex guards `window`, which the window's
    // destroyed handler sets to null.
    QMutex mutex;
    EVActivityDBWindowController *window = nullptr;
};

} // namespace

// Both the main window and the hidden location panel are built here; the panel opens only when
// testLocations finds an incomplete location.
EVActivityDBWindowController::EVActivityDBWindowController(EVDocument *document,
                                                           Services services, QWidget *parent)
    : ChildWindowController(document, parent), m_services(std::move(services))
{
    setWindowTitle(tr("Upload to Activity Database"));
    buildWindow();
    buildLocationPanel();
}

EVActivityDBWindowController::~EVActivityDBWindowController() = default;

void EVActivityDBWindowController::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *intro = new QLabel(tr("One entry per selected session is sent to the activity "
                                "database. Choose how precisely the coordinates are published "
                                "and how far the species were audited."),
                             central);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // Six columns, matching the six cells refreshTable writes per entry.
    m_table = new QTableWidget(0, 6, central);
    m_table->setHorizontalHeaderLabels({tr("File code"), tr("Location"), tr("Date"),
                                        tr("Latitude"), tr("Longitude"), tr("Habitat class")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 1);

    auto *choices = new QFormLayout;
    m_coordAccuracy = new QComboBox(central);
    // The item order must follow ActivityEntries::Precision, because the current index is cast to
    // it in fillPostArray and changeAccuracy.
    m_coordAccuracy->addItems({tr("Rough (0.1°)"), tr("Medium (0.01°)"), tr("Full")});
    m_auditing = new QComboBox(central);
    m_auditing->addItems({tr("Not audited"), tr("Partly audited"), tr("All recordings audited")});
    choices->addRow(tr("Coordinate precision:"), m_coordAccuracy);
    choices->addRow(tr("Auditing level:"), m_auditing);
    layout->addLayout(choices);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"), central);
    m_sendButton = new QPushButton(tr("Send"), central);
    m_sendButton->setDefault(true);
    // Disabled until refreshTable has at least one entry to send.
    m_sendButton->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_sendButton);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(720, 420);

    connect(m_coordAccuracy, &QComboBox::currentIndexChanged, this,
            &EVActivityDBWindowController::changeAccuracy);
    connect(m_auditing, &QComboBox::currentIndexChanged, this,
            &EVActivityDBWindowController::setAuditingLevel);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_sendButton, &QPushButton::clicked, this, &EVActivityDBWindowController::postData);
}

void EVActivityDBWindowController::buildLocationPanel()
{
    m_locationPanel = new QDialog(this);
    m_locationPanel->setWindowTitle(tr("Complete the locations"));
    m_locationPanel->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(m_locationPanel);
    auto *intro = new QLabel(tr("The activity database needs coordinates and a habitat class "
                                "for every location."),
                             m_locationPanel);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_locationName = new QLabel(m_locationPanel);
    QFont bold = m_locationName->font();
    bold.setBold(true);
    m_locationName->setFont(bold);
    layout->addWidget(m_locationName);
    auto *form = new QFormLayout;
    m_latitude = new QLineEdit(m_locationPanel);
    m_longitude = new QLineEdit(m_locationPanel);
    // The C locale makes the validator accept a dot as the decimal separator whatever the user's
    // locale.
    auto *latitudes = new QDoubleValidator(-90.0, 90.0, 8, m_latitude);
    latitudes->setLocale(QLocale::c());
    m_latitude->setValidator(latitudes);
    auto *longitudes = new QDoubleValidator(-180.0, 180.0, 8, m_longitude);
    longitudes->setLocale(QLocale::c());
    m_longitude->setValidator(longitudes);
    m_habitatClass = new QSpinBox(m_locationPanel);
    m_habitatClass->setRange(0, 99);
    // The minimum 0 shows as "Not set", and 0 is stored as no habitat class.
    m_habitatClass->setSpecialValueText(tr("Not set"));
    form->addRow(tr("Latitude:"), m_latitude);
    form->addRow(tr("Longitude:"), m_longitude);
    form->addRow(tr("Habitat class:"), m_habitatClass);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_locationsCountLabel = new QLabel(m_locationPanel);
    auto *cancel = new QPushButton(tr("Cancel"), m_locationPanel);
    auto *previous = new QPushButton(tr("Previous"), m_locationPanel);
    m_locationPanelFinishButton = new QPushButton(tr("Next"), m_locationPanel);
    m_locationPanelFinishButton->setDefault(true);
    buttons->addWidget(m_locationsCountLabel);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(previous);
    buttons->addWidget(m_locationPanelFinishButton);
    layout->addLayout(buttons);

    // The text is taken when editing ends; editLocation then writes it to the location currently
    // shown.
    connect(m_latitude, &QLineEdit::editingFinished, this, [this] {
        editLocation([text = m_latitude->text()](Location &l) { l.setLatitude(text); });
    });
    connect(m_longitude, &QLineEdit::editingFinished, this, [this] {
        editLocation([text = m_longitude->text()](Location &l) { l.setLongitude(text); });
    });
    // valueChanged also fires when showLocation fills the spin box; editLocation ignores those
    // calls while m_showing is set.
    connect(m_habitatClass, &QSpinBox::valueChanged, this, [this](int value) {
        editLocation([value](Location &l) {
            l.setHabitatClass(value == 0 ? std::nullopt : std::optional<qint64>(value));
        });
    });
    connect(m_locationPanelFinishButton, &QPushButton::clicked, this,
            &EVActivityDBWindowController::selectNextLocationToSetup);
    connect(previous, &QPushButton::clicked, this,
            &EVActivityDBWindowController::selectPrevLocationToSetup);
    connect(cancel, &QPushButton::clicked, this, [this] { endLocationSetup(false); });
    // endLocationSetup sets "ending" before hiding the panel, so a rejection during that step does
    // not end the set-up a second time.
    connect(m_locationPanel, &QDialog::rejected, this, [this] {
        if (m_locationPanel->property("ending").toBool())
            return;
        endLocationSetup(false);
    });
}

void EVActivityDBWindowController::testLocations()
{
    if (!document())
        return;
    QList<Location *> locations;
    bool incomplete = false;
    // Each location is listed once, even when several selected sessions share it.
    for (Session *session : document()->selection()->selectedSessionRecords()) {
        Location *location = session ? session->myLocation() : nullptr;
        if (!location || locations.contains(location))
            continue;
        locations << location;
        // Text that does not parse and a value of exactly 0 both count as missing: "", "abc" and "
        // 0 " are missing, while "47.5" is present.
        const auto zero = [](const QString &text) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            return !ok || value == 0.0;
        };
        if (zero(location->latitude()) || zero(location->longitude())
            || location->habitatClass().value_or(0) == 0)
            incomplete = true;
    }
    // When every location is complete, the panel is skipped and the entries are listed at once.
    if (!incomplete) {
        fillPostArray();
        return;
    }
    // Sorts by name, then by city; locations with the same name and city keep their selection
    // order.
    std::stable_sort(locations.begin(), locations.end(), [](Location *a, Location *b) {
        if (a->locationName() != b->locationName())
            return a->locationName() < b->locationName();
        return a->city() < b->city();
    });
    m_locations.clear();
    for (Location *location : std::as_const(locations))
        m_locations << location->objectId();
    // Positions are 1-based: position 1 shows m_locations[0].
    m_steps = {1, int(m_locations.size())};
    showLocation();
    m_locationPanel->setProperty("ending", false);
    m_locationPanel->open();
}

void EVActivityDBWindowController::showLocation()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    // value() returns a default ObjectId for a position out of range; when no Location comes back,
    // the fields are cleared.
    auto *location = context ? dynamic_cast<Location *>(
                                   context->objectWithId(m_locations.value(m_steps.position - 1)))
                             : nullptr;
    // Guards editLocation against the signals these setters raise, so displaying a location never
    // writes it back.
    m_showing = true;
    m_locationName->setText(location ? location->displayName() : QString());
    m_latitude->setText(location ? location->latitude() : QString());
    m_longitude->setText(location ? location->longitude() : QString());
    m_habitatClass->setValue(location ? int(location->habitatClass().value_or(0)) : 0);
    m_locationsCountLabel->setText(m_steps.label());
    m_locationPanelFinishButton->setText(m_steps.nextTitle());
    m_showing = false;
}

void EVActivityDBWindowController::editLocation(const std::function<void(Location &)> &edit)
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (m_showing || !context)
        return;
    auto *location =
        dynamic_cast<Location *>(context->objectWithId(m_locations.value(m_steps.position - 1)));
    if (!location)
        return;
    // Each field change is a separate undo step.
    context->beginUndoGroup(tr("Edit Location"));
    edit(*location);
    context->endUndoGroup();
}

void EVActivityDBWindowController::selectNextLocationToSetup()
{
    // A field still being typed in counts before moving on.
    m_locationPanelFinishButton->setFocus();
    // Once the last location is done, the set-up ends and the entries are listed.
    if (m_steps.next() == ActivityEntries::SetupSteps::Step::Finished) {
        endLocationSetup(true);
        return;
    }
    showLocation();
}

void EVActivityDBWindowController::selectPrevLocationToSetup()
{
    // At the first location there is no previous one, so Previous only beeps.
    if (m_steps.previous() == ActivityEntries::SetupSteps::Step::Refused) {
        QApplication::beep();
        return;
    }
    showLocation();
}

void EVActivityDBWindowController::endLocationSetup(bool listEntries)
{
    // Set before hide() so the rejected handler returns at once.
    m_locationPanel->setProperty("ending", true);
    m_locationPanel->hide();
    // The edits so far are kept in either case.
    if (document() && document()->managedObjectContext()->hasChanges()) {
        // A failed save is reported, but the set-up still continues or closes as requested.
        const Status saved = document()->save();
        if (!saved)
            alert(tr("The locations could not be saved"), saved.errorMessage());
    }
    // Next on the last location passes true and lists the entries; Cancel or a rejection passes
    // false and closes the window.
    if (listEntries)
        fillPostArray();
    else
        close();
}

void EVActivityDBWindowController::fillPostArray()
{
    if (!document())
        return;
    ActivityEntries::Options options;
    options.now = QDateTime::currentDateTime();
    options.precision = ActivityEntries::Precision(m_coordAccuracy->currentIndex());
    options.auditingLevel = m_auditing->currentIndex();
    if (m_services.preferences)
        options.installationIdentifier =
            ActivityEntries::installationIdentifier(*m_services.preferences);
    const ActivityEntries::Entries listed = ActivityEntries::fillPostArray(
        document()->selection()->selectedSessionRecords(), options);
    // Appended to m_entries; the skipped count is reported separately.
    m_entries << listed.entries;
    if (listed.skipped > 0)
        alert(tr("Sessions skipped"), ActivityEntries::skippedText(listed.skipped));
    refreshTable();
}

void EVActivityDBWindowController::refreshTable()
{
    // Every row is rewritten from m_entries on each call.
    m_table->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const ActivityEntries::Entry &entry = m_entries.at(row);
        const QStringList cells{entry.filecode,
                                entry.standortName,
                                entry.fields.value(QStringLiteral("datum")).toString(),
                                entry.fields.value(QStringLiteral("lat")).toString(),
                                entry.fields.value(QStringLiteral("lon")).toString(),
                                QString::number(entry.fields.value(
                                    QStringLiteral("klassifikation")).toInt())};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_table->resizeColumnToContents(0);
    m_sendButton->setEnabled(!m_entries.isEmpty());
}

void EVActivityDBWindowController::changeAccuracy(int index)
{
    // Precision changes the stored coordinates, so the table is redrawn; the auditing level is not
    // shown and needs no redraw.
    ActivityEntries::setPrecision(m_entries, ActivityEntries::Precision(index));
    refreshTable();
}

void EVActivityDBWindowController::setAuditingLevel(int index)
{
    ActivityEntries::setAuditingLevel(m_entries, index);
}

void EVActivityDBWindowController::postData()
{
    // An open progress panel means an upload is already under way.
    if (!document() || m_entries.isEmpty() || m_progressPanel)
        return;
    m_sendButton->setEnabled(false);
    m_progressPanel = new QDialog(this);
    m_progressPanel->setWindowTitle(tr("Sending"));
    m_progressPanel->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(m_progressPanel);
    layout->addWidget(new QLabel(tr("Sending the sessions' activity…"), m_progressPanel));
    m_progressBar = new QProgressBar(m_progressPanel);
    // A 0–0 range shows a busy indicator until sendRequests knows the request count.
    m_progressBar->setRange(0, 0);
    layout->addWidget(m_progressBar);
    auto *cancel = new QPushButton(tr("Cancel"), m_progressPanel);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    m_progressPanel->setFixedSize(320, 120);
    // Before the uploader exists, while the summaries are still being read, Cancel closes at once;
    // a late result then finds no progress panel and sendRequests returns.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_uploader)
            m_uploader->cancel();
        else
            finishUpload();
    });
    m_progressPanel->open();

    QList<ObjectId> sessions;
    for (const ActivityEntries::Entry &entry : std::as_const(m_entries))
        sessions << entry.session;
    ObjectContext *context = document()->managedObjectContext();
    // A context made on the store would not see unsaved edits, so they are read here,
    // synchronously.
    if (context->hasChanges()) {
        // What the user sees, unsaved edits included.
        const auto read = ActivityEntries::summaries(*context, sessions);
        if (!read) {
            alert(tr("Error preparing server request"), read.errorMessage());
            finishUpload();
            return;
        }
        sendRequests(*read);
        return;
    }
    // Saved: one query per session on a context of its own, off the GUI thread.
    auto receiver = std::make_shared<SummaryReceiver>();
    receiver->window = this;
    connect(this, &QObject::destroyed, [receiver] {
        QMutexLocker lock(&receiver->mutex);
        receiver->window = nullptr;
    });
    QThreadPool::globalInstance()->start([receiver, store = document()->store(), sessions] {
        // A private context for this thread, with undo off because nothing here is undone.
        ObjectContext background(store);
        background.setUndoRegistrationEnabled(false);
        auto read = ActivityEntries::summaries(background, sessions);
        QMutexLocker lock(&receiver->mutex);
        // The lock is held while the call is queued, so the window cannot be destroyed between the
        // check and the post; Qt drops a queued call whose context object has been deleted.
        if (EVActivityDBWindowController *window = receiver->window)
            QMetaObject::invokeMethod(
                window,
                [window, read = std::move(read)] {
                    if (!read) {
                        window->alert(tr("Error preparing server request"),
                                      read.errorMessage());
                        window->finishUpload();
                        return;
                    }
                    window->sendRequests(*read);
                },
                Qt::QueuedConnection);
    });
}

void EVActivityDBWindowController::sendRequests(
    const QList<QList<ActivityEntries::TaxonSummary>> &summaries)
{
    if (!m_progressPanel)
        return;
    QList<ActivityUploader::Request> requests;
    // Entries and summaries are paired by index, and pairing stops at the shorter list.
    for (int i = 0; i < m_entries.size() && i < summaries.size(); ++i) {
        const ActivityEntries::Entry &entry = m_entries.at(i);
        requests << ActivityUploader::Request{
            entry.session, QStringLiteral("%1 %2").arg(entry.filecode, entry.sampleDateText),
            ActivityEntries::requestBody(entry, summaries.at(i))};
    }
    m_progressBar->setRange(0, int(requests.size()));
    m_progressBar->setValue(0);
    // Without an address service, the uploader gets an empty URL.
    m_uploader = new ActivityUploader(m_services.address ? m_services.address() : QUrl(), this);
    m_uploader->setTransferTimeoutMs(m_services.transferTimeoutMs);
    m_uploader->setFinishDelayMs(m_services.finishDelayMs);
    connect(m_uploader, &ActivityUploader::progressed, m_progressBar, &QProgressBar::setValue);
    connect(m_uploader, &ActivityUploader::finished, this,
            [this](const ActivityUploader::Outcome &outcome) {
                // Sessions the server confirmed are marked even when the upload was cancelled.
                if (document()) {
                    const Status marked = ActivityUploader::markUploaded(
                        *document()->managedObjectContext(), outcome.confirmed);
                    if (!marked)
                        alert(tr("Upload problem"), marked.errorMessage());
                }
                // After a cancel, problems are not reported; the first error, if any, is placed
                // above the problem list.
                if (!outcome.cancelled && !outcome.problems.isEmpty()) {
                    QString text = ActivityUploader::problemText(outcome);
                    if (!outcome.firstError.isEmpty())
                        text = outcome.firstError + QStringLiteral("\n\n") + text;
                    alert(tr("Upload problem"), text);
                }
                finishUpload();
            });
    m_uploader->send(requests);
}

void EVActivityDBWindowController::finishUpload()
{
    // Nulling the pointer lets postData and sendRequests see that no upload is active.
    if (m_progressPanel) {
        m_progressPanel->hide();
        m_progressPanel->deleteLater();
        m_progressPanel = nullptr;
    }
    close();
}

void EVActivityDBWindowController::alert(const QString &title, const QString &text)
{
    // Without a UI service, alerts are dropped.
    if (!m_services.ui)
        return;
    Alert a;
    a.style = AlertStyle::Informational;
    a.title = title;
    a.text = text;
    a.buttons = {tr("Ok")};
    a.window = this;
    m_services.ui->alert(a);
}

} // namespace tessivar
