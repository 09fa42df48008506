/*
 * Runs the Tessivar 2 import window. importTessivar2Database asks for the old database, builds the
 * dialog, starts reading the store on a worker, runs the dialog modally, then reports the alerts
 * and the count. Inside the dialog, Tessivar2Import does the work and signals back: storeOpened
 * fills the session model through listSessions, progress drives the bar, and finished lands in
 * importDone, which accepts or rejects. updateButtons is called again after each change of state,
 * so Import is enabled only with an open store, a selection and no copy running. While a copy
 * runs, reject cancels it instead of closing.
 */
#include "import/ui/EVImportTessivar2.h"

#include "import/DocumentListSide.h"
#include "import/Tessivar2Import.h"
#include "import/Tessivar2SessionModel.h"
#include "import/Tessivar2Store.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tessivar {

int EVImportTessivar2::importTessivar2Database(EVDocument &document, UserInterfaceService &ui,
                                               const QString &defaultStore, QWidget *window)
{
    PanelRequest request;
    request.title = tr("Locate Tessivar2 database file for import");
    request.message = request.title;
    request.nameFilters = {tr("Tessivar 2 databases (*.tvrsql)")};
    // A file path as the folder: the panel opens there with the file selected.
    if (QFileInfo::exists(defaultStore))
        request.directory = defaultStore;
    request.window = window;
    // An empty list means the user cancelled the panel; the function then answers 0 without
    // building the window.
    const QStringList chosen = ui.openPanel(request);
    if (chosen.isEmpty())
        return 0;

    // The importer lives on the stack. exec blocks until accept or reject, so the count and alerts
    // are read while it still exists. readStore is called first, so reading goes on in the
    // background while the modal loop runs.
    EVImportTessivar2 importer(document, ui, window);
    importer.readStore(chosen.first());
    importer.exec();
    const int count = importer.importCount();
    // Only an import of at least one session is reported: each alert of the copy, then the
    // summary. A count of 0 (cancel, failure, no selection) says nothing here; importDone has
    // already alerted on failure.
    if (count > 0) {
        for (const ImportAlert &alert : importer.alerts())
            ui.alert(simpleAlert(AlertStyle::Informational, alert.title, alert.text, window));
        ui.alert(simpleAlert(AlertStyle::Informational, tr("Import finished"),
                        tr("Tessivar 2 import created %1 new sessions.").arg(count), window));
    }
    return count;
}

void EVImportTessivar2::install(NeighbourServices &neighbours, UserInterfaceService &ui)
{
    // The service is captured by pointer, so it must outlive the hook. The default store path is
    // worked out again at each call, and the count is dropped.
    UserInterfaceService *service = &ui;
    neighbours.importTessivar2Database = [service](EVDocument &document, QObject *window) {
        importTessivar2Database(
            document, *service,
            Tessivar2Import::defaultStorePath(
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
            qobject_cast<QWidget *>(window));
    };
}

EVImportTessivar2::EVImportTessivar2(EVDocument &document, UserInterfaceService &ui,
                                     QWidget *parent)
    : QDialog(parent), m_document(document), m_ui(ui),
      m_listSide(std::make_unique<DocumentListSide>(document))
{
    setObjectName(QStringLiteral("EVImportTessivar2"));
    setWindowTitle(tr("Import from Tessivar 2"));
    setWindowModality(Qt::ApplicationModal);
    // The import and the model are children of the dialog and go with it; the list side is owned
    // by m_listSide and lent to the import as a raw pointer.
    m_import = new Tessivar2Import(document, m_listSide.get(), this);
    m_model = new Tessivar2SessionModel(this);
    // With an environment in the settings, dates show in its time zone and locale; without one,
    // the model keeps its own display.
    if (const auto &environment = document.settings().environment)
        m_model->setDisplay(environment->timeZone, environment->locale);

    m_fileLabel = new QLabel(this);
    m_fileLabel->setWordWrap(true);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("importSessionTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its content except location, which takes the width that is left.
    m_table->horizontalHeader()->setSectionResizeMode(Tessivar2SessionModel::LocationColumn,
                                                      QHeaderView::Stretch);
    m_table->setAlternatingRowColors(true);
    m_progressText = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setVisible(false);
    m_importButton = new QPushButton(tr("Import"), this);
    m_importButton->setObjectName(QStringLiteral("startImport"));
    m_importButton->setDefault(true);
    m_closeButton = new QPushButton(tr("Cancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progressText, 1);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_importButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fileLabel);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(720, 440);

    connect(m_importButton, &QPushButton::clicked, this, &EVImportTessivar2::startImport);
    connect(m_closeButton, &QPushButton::clicked, this, &EVImportTessivar2::reject);
    // A model reset drops the selection, so both a selection change and a reset recheck the Import
    // button.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EVImportTessivar2::updateButtons);
    connect(m_model, &QAbstractItemModel::modelReset, this, &EVImportTessivar2::updateButtons);
    connect(m_import, &Tessivar2Import::storeOpened, this, &EVImportTessivar2::storeOpened);
    connect(m_import, &Tessivar2Import::progress, this, &EVImportTessivar2::showProgress);
    connect(m_import, &Tessivar2Import::finished, this, &EVImportTessivar2::importDone);
    updateButtons();
}

EVImportTessivar2::~EVImportTessivar2() = default;

int EVImportTessivar2::importCount() const
{
    return m_import->importCount();
}

bool EVImportTessivar2::openStore(const QString &path)
{
    // Clearing first means a failed open leaves an empty list, not the sessions of an earlier
    // store.
    m_model->setSessions({});
    const Status opened = m_import->openStore(path);
    if (!opened) {
        showProblem(opened.errorMessage());
        return false;
    }
    return listSessions();
}

void EVImportTessivar2::readStore(const QString &path)
{
    m_model->setSessions({});
    m_fileLabel->setText(tr("Reading “%1”…").arg(QFileInfo(path).fileName()));
    m_import->openStoreInBackground(path);
    updateButtons();
}

void EVImportTessivar2::storeOpened(const QString &error)
{
    // An empty error string means the store opened.
    if (!error.isEmpty())
        showProblem(error);
    else
        listSessions();
    updateButtons();
}

void EVImportTessivar2::showProblem(const QString &message)
{
    m_fileLabel->setText(message);
    m_ui.alert(simpleAlert(AlertStyle::Critical, tr("Tessivar 2 database not readable"), message,
                           this));
}

bool EVImportTessivar2::listSessions()
{
    // Reading the sessions can still fail after a successful open; that failure is shown the same
    // way as a failed open.
    auto sessions = m_import->store()->sessions();
    if (!sessions) {
        showProblem(sessions.errorMessage());
        return false;
    }
    m_model->setSessions(*sessions);
    m_fileLabel->setText(tr("Sessions in “%1”: select the sessions to import.")
                             .arg(m_import->store()->sourceFileName()));
    setWindowTitle(tr("Import from Tessivar 2 – %1").arg(m_import->store()->sourceFileName()));
    return true;
}

void EVImportTessivar2::updateButtons()
{
    const bool running = m_import->isRunning();
    // store() is null until a store has opened, so Import stays disabled while reading or after a
    // failure.
    m_importButton->setEnabled(!running && m_import->store()
                               && m_table->selectionModel()->hasSelection());
    m_table->setEnabled(!running);
}

void EVImportTessivar2::startImport()
{
    // selectedRows follows the order of selection; sorting gives list order. For example, clicking
    // row 4 and then row 1 imports rows 1 and 4. primaryKeys maps these rows to the old database's
    // keys.
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    // With no selection, or when the import refuses to start, nothing changes on screen.
    if (rows.isEmpty() || !m_import->startImport(m_model->primaryKeys(rows)))
        return;
    m_closeButton->setText(tr("Cancel"));
    // The first phase is shown at once with a total of 0, so the bar is indeterminate until the
    // first progress signal.
    showProgress(Tessivar2Copy::CheckingDependencies, 0, 0);
    updateButtons();
}

void EVImportTessivar2::showProgress(const QString &text, int done, int total)
{
    // Any text other than CheckingDependencies is shown as "Importing data".
    m_progressText->setText(text == Tessivar2Copy::CheckingDependencies
                                ? tr("Checking dependencies")
                                : tr("Importing data"));
    m_progress->setVisible(true);
    // For example, done 3 of total 10 fills the bar to 30%.
    m_progress->setRange(0, total);  // 0 to 0: indeterminate
    m_progress->setValue(done);
}

void EVImportTessivar2::importDone(const Result<Tessivar2Copy::Outcome> &outcome)
{
    m_progress->setVisible(false);
    updateButtons();
    if (outcome) {
        m_alerts = outcome->alerts;
        accept();
        return;
    }
    // After a cancel the window stays open with its list, so the user can pick again or close.
    if (outcome.error().code == Tessivar2Copy::CancelledCode) {
        m_progressText->setText(tr("Import cancelled: no session was imported."));
        return;
    }
    m_progressText->clear();
    m_ui.alert(
        simpleAlert(AlertStyle::Critical, tr("Import failed"), outcome.errorMessage(), this));
    // Any other failure is alerted and closes the window, and the caller reads importCount as
    // before.
    reject();
}

void EVImportTessivar2::reject()
{
    // While a copy runs, Cancel, Escape and the close box only request a cancel; the window stays
    // until importDone receives the cancelled outcome.
    if (m_import->isRunning()) {
        m_import->cancel();
        return;
    }
    QDialog::reject();
}

} // namespace tessivar
