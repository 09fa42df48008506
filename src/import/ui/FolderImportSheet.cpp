/*
 * Drives the recorder folder import. The static entry asks for folders, then shows a self-deleting
 * sheet with two pages: the first picks project, location and flag, the second shows progress.
 * Projects and locations are row lists read from the document's object context and shown in
 * pop-ups whose item 0 is no row, so pop-up index i is row i − 1. startImport creates an
 * EVFolderRecorderImport and passes it choices(); its finished signal reaches importDone, which
 * reports, emits importFinished and closes. installFolderImportCommand wires this to the document
 * window's hook, taking the project from the sidebar selection.
 */
#include "import/ui/FolderImportSheet.h"

#include "import/DocumentListSide.h"
#include "import/ui/ImportPopups.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tessivar {

using ImportPopups::tell;

FolderImportSheet *FolderImportSheet::importSessionsFromFolderRecorder(
    EVDocument &document, QWidget *window, const ImportSheetServices &services,
    const QString &sidebarProject)
{
    // Without a user interface service no folder panel can be asked for, so nothing opens.
    if (!services.ui)
        return nullptr;
    PanelRequest panel;
    panel.title = tr("Recorder folder import");
    panel.message = tr("Please choose folders containing recorder recordings and xml files.");
    panel.chooseDirectories = true;
    panel.allowsMultipleSelection = true;
    panel.window = window;
    const QStringList folders = services.ui->openPanel(panel);
    if (folders.isEmpty())
        return nullptr;
    // The sheet deletes itself when closed; the caller does not own the returned pointer and
    // should not keep it past that.
    auto *sheet = new FolderImportSheet(document, services, folders, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (!sidebarProject.isEmpty())
        sheet->selectProject(sidebarProject);
    // With a window the sheet is modal to that window only; without one, to the whole application.
    // show returns at once, unlike exec.
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->show();
    return sheet;
}

FolderImportSheet::FolderImportSheet(EVDocument &document, const ImportSheetServices &services,
                                     QStringList folders, QWidget *parent)
    : QDialog(parent),
      m_document(document),
      m_services(services),
      m_folders(std::move(folders)),
      m_listSide(std::make_unique<DocumentListSide>(document))
{
    setObjectName(QStringLiteral("EVFolderRecorderImport"));
    setWindowTitle(tr("Recorder folder import"));
    buildWidgets();
    // The pop-ups exist only after buildWidgets, so they are filled here; the first location list
    // is unrestricted.
    ObjectContext &context = *m_document.managedObjectContext();
    m_projects = ImportChoices::projectRows(context);
    ImportPopups::fillProjects(m_projectPopup, m_projects);
    ImportPopups::fillFlags(m_markedPopup, context);
    m_locations = ImportChoices::locationRows(context);
    ImportPopups::fillLocations(m_locationPopup, m_locations);
}

FolderImportSheet::~FolderImportSheet() = default;

void FolderImportSheet::buildWidgets()
{
    m_pages = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);

    auto *options = new QWidget;
    auto *layout = new QVBoxLayout(options);
    auto *intro = new QLabel(tr("Each chosen folder becomes one session with these values "
                                "(folders chosen: %1).")
                                 .arg(m_folders.size()),
                             options);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    m_projectPopup = new QComboBox(options);
    m_projectPopup->setObjectName(QStringLiteral("projectPopup"));
    // activated fires only on a user's choice, not on setCurrentIndex, which is why selectProject
    // calls chooseProject itself.
    connect(m_projectPopup, &QComboBox::activated, this, &FolderImportSheet::chooseProject);
    form->addRow(tr("Project:"), m_projectPopup);
    m_locationPopup = new QComboBox(options);
    m_locationPopup->setObjectName(QStringLiteral("locationsPopup"));
    form->addRow(tr("Location:"), m_locationPopup);
    m_markedPopup = new QComboBox(options);
    m_markedPopup->setObjectName(QStringLiteral("markedPopup"));
    form->addRow(tr("Flag:"), m_markedPopup);
    layout->addLayout(form);
    layout->addStretch(1);
    auto *buttons = new QDialogButtonBox(options);
    QPushButton *start = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    start->setObjectName(QStringLiteral("startImport"));
    start->setDefault(true);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelImport"));
    connect(start, &QPushButton::clicked, this, &FolderImportSheet::startImport);
    connect(cancel, &QPushButton::clicked, this, &FolderImportSheet::reject);
    layout->addWidget(buttons);
    // Page 0 holds the options and page 1 the progress; startImport switches to page 1.
    m_pages->addWidget(options);

    auto *progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(progress);
    m_progressText = new QLabel(tr("Importing recorder folders"), progress);
    m_progressBar = new QProgressBar(progress);
    m_progressBar->setObjectName(QStringLiteral("importProgress"));
    m_stop = new QPushButton(tr("Cancel"), progress);
    m_stop->setObjectName(QStringLiteral("stopImport"));
    connect(m_stop, &QPushButton::clicked, this, &FolderImportSheet::reject);
    progressLayout->addWidget(m_progressText);
    progressLayout->addWidget(m_progressBar);
    progressLayout->addWidget(m_stop, 0, Qt::AlignRight);
    progressLayout->addStretch(1);
    m_pages->addWidget(progress);
    resize(420, 200);
}

void FolderImportSheet::selectProject(const QString &identifier)
{
    // i + 1 skips the pop-up's first item. Folder rows are skipped, so a folder identifier, like
    // an unknown one, leaves the choice unchanged.
    for (int i = 0; i < m_projects.size(); ++i)
        if (!m_projects.at(i).isFolder && m_projects.at(i).identifier == identifier) {
            m_projectPopup->setCurrentIndex(i + 1);
            chooseProject(i + 1);
            return;
        }
}

void FolderImportSheet::chooseProject(int item)
{
    // Without preferences the restriction counts as off.
    const bool restrict = m_services.preferences
                          && m_services.preferences->boolValue(QStringLiteral("RestrictLocations"));
    const bool project = item > 0 && item <= m_projects.size()
                         && !m_projects.at(item - 1).isFolder;
    const int current = m_locationPopup->currentIndex();
    // The current location is kept by object id, so it can be chosen again after the list is
    // rebuilt.
    const ObjectId chosen = current > 0 ? m_locations.value(current - 1).objectId : ObjectId();
    // Only a first choice narrows the list; an empty narrowed list is widened at once, so
    // the user never faces no location.
    const bool narrow = project && restrict && !chosen.isValid();
    // An empty identifier lists every location. For example, with RestrictLocations on and no
    // location chosen, picking project P lists only P's locations; once a location is chosen, a
    // later project pick lists all of them again.
    m_locations = ImportChoices::locationRows(
        *m_document.managedObjectContext(),
        narrow ? m_projects.at(item - 1).identifier : QString());
    ImportPopups::fillLocations(m_locationPopup, m_locations);
    // The earlier location is chosen again if it is still listed; otherwise the pop-up keeps what
    // fillLocations set.
    for (int i = 0; i < m_locations.size(); ++i)
        if (m_locations.at(i).objectId == chosen)
            m_locationPopup->setCurrentIndex(i + 1);
}

FolderImportChoices FolderImportSheet::choices() const
{
    FolderImportChoices choices;
    const int location = m_locationPopup->currentIndex();
    // Item 0 leaves the location unset; value() gives a default row for an index out of range.
    if (location > 0)
        choices.location = m_locations.value(location - 1).objectId;
    const int project = m_projectPopup->currentIndex();
    // A folder row is not a project, so choosing one leaves the project unset.
    if (project > 0 && !m_projects.value(project - 1).isFolder)
        choices.project = m_projects.value(project - 1).objectId;
    choices.flag = ImportPopups::flagOfItem(m_markedPopup->currentIndex());
    return choices;
}

void FolderImportSheet::startImport()
{
    // Once an import object exists, another click does nothing; the import is a child of the
    // sheet.
    if (m_import)
        return;
    // One step per folder: with 3 folders, a progress of 2 reads "2 of 3".
    m_progressBar->setRange(0, int(m_folders.size()));
    m_progressBar->setValue(0);
    m_pages->setCurrentIndex(1);
    m_import = new EVFolderRecorderImport(m_document, m_listSide.get(), this);
    connect(m_import, &EVFolderRecorderImport::progress, this, [this](int done, int total) {
        m_progressBar->setValue(done);
        m_progressText->setText(tr("Importing recorder folders: %1 of %2").arg(done).arg(total));
    });
    connect(m_import, &EVFolderRecorderImport::finished, this, &FolderImportSheet::importDone);
    // The choices are read once, here; later pop-up changes do not reach the running import.
    m_import->start(m_folders, choices());
}

void FolderImportSheet::reject()
{
    // During an import, the first close only asks it to stop and disables Cancel; the sheet stays
    // until finished arrives and importDone closes it.
    if (isImporting()) {
        m_import->cancel();
        m_stop->setEnabled(false);
        m_progressText->setText(tr("Stopping after the current folder…"));
        return;
    }
    QDialog::reject();
}

void FolderImportSheet::importDone(const FolderImportOutcome &outcome)
{
    // Each alert of the run is shown, then a failed save as a critical alert.
    for (const ImportAlert &alert : outcome.alerts)
        tell(m_services.ui, this, alert.title, alert.text);
    if (outcome.saveError)
        tell(m_services.ui, this, tr("Import not saved"), outcome.saveError->message,
             AlertStyle::Critical);
    // Emitted before accept, which closes the sheet and so starts its deletion.
    Q_EMIT importFinished(outcome);
    accept();
}

void installFolderImportCommand(NeighbourServices &neighbours,
                                const ImportSheetServices &services)
{
    // The services struct is copied into the hook, but the pointers inside it must still outlive
    // it.
    neighbours.importFolderRecorder = [services](EVDocument &document, QObject *window) {
        QString sidebarProject;
        // One project chosen in the sidebar is the import's project.
        if (auto *documentWindow = qobject_cast<EVDocumentWindow *>(window)) {
            const QModelIndexList groups = documentWindow->groupSelection()->selectedIndexes();
            // Only a single selected group counts; with none or several, the sheet opens without a
            // preselected project.
            if (groups.size() == 1)
                sidebarProject = groups.first().data(SidebarTreeModel::IdentifierRole).toString();
        }
        FolderImportSheet::importSessionsFromFolderRecorder(
            document, qobject_cast<QWidget *>(window), services, sidebarProject);
    };
}

} // namespace tessivar
