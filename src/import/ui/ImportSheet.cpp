/*
 * Runs one import from a recorder log, from picking the log to reporting the outcome.
 * importSessionsFromLogfile finds the log on the card or through an open panel, builds the sheet,
 * lets analyseLogfile fill the session model and labels, and shows the sheet. The stacked widget
 * holds the options page (0) and the progress page (1). The Import button reaches closeSheet(1),
 * which checks the choices before startImport reads the popups into CardCopyOptions and starts a
 * CardImport. Its finished signal leads to importDone, which reports and closes. m_projects and
 * m_locations mirror their popups one item down, because item 0 is the "none" entry.
 */
#include "import/ui/ImportSheet.h"

#include "import/DocumentListSide.h"
#include "import/EVSDCardHelper.h"
#include "import/EVSWCompare.h"
#include "import/ui/ImportPopups.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "mainwindow/tables/ui/SessionCellDelegate.h"
#include "model/Location.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tessivar {
namespace {

// The session list's type images beside the type's text.
class TypeImages : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only the Type column's decoration is replaced: the image name stored under TypeImageRole is
    // turned into an icon, and every other role passes through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == ImportSessionModel::Type)
            return SessionCellDelegate::icon(
                QIdentityProxyModel::data(index, ImportSessionModel::TypeImageRole).toString());
        return QIdentityProxyModel::data(index, role);
    }
};

using ImportPopups::tell;

} // namespace

ImportSheet *ImportSheet::importSessionsFromLogfile(EVDocument &document, QWidget *window,
                                                    const ImportSheetServices &services,
                                                    bool forceIgnoreCard)
{
    QString chosen;
    bool fromCard = false;
    // A card, when present, wins over the panel unless forceIgnoreCard is set; with no card helper
    // the panel is always used.
    if (!forceIgnoreCard && services.cards && services.cards->hasSDCard()) {
        chosen = services.cards->pathToSDCard();
        fromCard = true;
    } else if (services.ui) {
        PanelRequest panel;
        panel.title = tr("Choose the log file or its folder");
        panel.fileName = LogFileReader::LogFileName;
        panel.nameFilters = {tr("Recorder logs (*.txt *.TXT)")};
        panel.chooseFilesAndDirectories = true;
        panel.window = window;
        const QStringList items = services.ui->openPanel(panel);
        if (items.isEmpty())
            return nullptr;
        chosen = items.first();
    }
    if (chosen.isEmpty())
        return nullptr;
    // The chosen item may be a file or a folder, since the panel allows both; an unresolvable item
    // is reported before any sheet exists.
    const auto logPath = LogFileReader::logFileForChosenItem(chosen);
    if (!logPath) {
        const QString title = LogFileReader::alertTitle(logPath.error());
        tell(services.ui, window, title.isEmpty() ? tr("Log file unreadable") : title,
             logPath.errorMessage());
        return nullptr;
    }
    // The sheet is built here, never shown, and discarded below if the log cannot be listed.
    auto *sheet = new ImportSheet(document, services, window);
    // The sheet deletes itself once closed, so the returned pointer must not be used after the
    // import ends or is cancelled.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Here fromCard is false, so analyseLogfile enables the box and leaves this tick in place.
    if (forceIgnoreCard)
        sheet->setNoFileCopy(true);
    if (!sheet->analyseLogfile(logPath.value(), fromCard)) {
        // analyseLogfile has already told the user why; the sheet was never shown, so it is
        // deleted directly.
        delete sheet;
        return nullptr;
    }
    // Without a parent window the sheet blocks the whole application instead.
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->show();
    return sheet;
}

ImportSheet::ImportSheet(EVDocument &document, const ImportSheetServices &services,
                         QWidget *parent)
    : QDialog(parent),
      m_document(document),
      m_services(services),
      m_model(new ImportSessionModel(this)),
      m_listSide(std::make_unique<DocumentListSide>(document))
{
    setObjectName(QStringLiteral("EVSessionImportController"));
    setWindowTitle(tr("Import Sessions"));
    // buildWidgets must come first: setupDropDowns fills popups it creates, and updateImportButton
    // reads m_target, m_noCopy and m_importButton.
    buildWidgets();
    setupDropDowns();
    updateImportButton();
}

ImportSheet::~ImportSheet() = default;

void ImportSheet::buildWidgets()
{
    // Page 0 holds the choices and page 1 the progress; startImport switches to page 1.
    m_pages = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);

    auto *options = new QWidget;
    auto *layout = new QVBoxLayout(options);
    auto *top = new QHBoxLayout;
    m_logLabel = new QLabel(options);
    m_logLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_versionLabel = new QLabel(options);
    m_versionLabel->setObjectName(QStringLiteral("evSWVersionField"));
    top->addWidget(m_logLabel, 1);
    top->addWidget(m_versionLabel);
    layout->addLayout(top);

    m_table = new QTableView(options);
    m_table->setObjectName(QStringLiteral("possibleSessions"));
    // An identity proxy keeps the table's row numbers equal to the model's, which the Select
    // marked handler relies on when it passes table rows to the model.
    auto *images = new TypeImages(m_table);
    images->setSourceModel(m_model);
    m_table->setModel(images);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setMinimumHeight(220);
    layout->addWidget(m_table, 1);

    auto *ticks = new QHBoxLayout;
    m_selectAll = new QCheckBox(tr("Select all"), options);
    m_selectMarked = new QCheckBox(tr("Select marked"), options);
    ticks->addWidget(m_selectAll);
    ticks->addWidget(m_selectMarked);
    ticks->addStretch(1);
    layout->addLayout(ticks);
    connect(m_selectAll, &QCheckBox::toggled, m_model, &ImportSessionModel::setAllImport);
    // Acts on the table rows currently selected: ticking the box ticks them, unticking it unticks
    // them; other rows keep their tick.
    connect(m_selectMarked, &QCheckBox::toggled, this, [this](bool on) {
        QList<int> rows;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            rows << index.row();
        m_model->setImport(rows, on);
    });
    // Any change of ticks re-evaluates whether the Import button's hint is needed.
    connect(m_model, &ImportSessionModel::tickedChanged, this, &ImportSheet::updateImportButton);

    auto *form = new QFormLayout;
    auto *targetRow = new QHBoxLayout;
    m_target = new QLineEdit(options);
    m_target->setObjectName(QStringLiteral("targetPath"));
    // Read-only, so the path changes only through chooseFolder or setTargetPath, each of which
    // refreshes the button hint.
    m_target->setReadOnly(true);
    m_target->setPlaceholderText(tr("No folder chosen"));
    m_chooseFolder = new QPushButton(tr("Choose…"), options);
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(m_chooseFolder);
    form->addRow(tr("Copy to:"), targetRow);
    m_subfolders = new QCheckBox(tr("One folder per session, named by its date"), options);
    m_subfolders->setChecked(true);
    form->addRow(QString(), m_subfolders);
    m_noCopy = new QCheckBox(tr("Do not copy: use the files where they are"), options);
    m_noCopy->setObjectName(QStringLiteral("noFileCopy"));
    // Stays disabled until analyseLogfile enables it for a log that is not read from a card.
    m_noCopy->setEnabled(false);
    form->addRow(QString(), m_noCopy);
    connect(m_chooseFolder, &QPushButton::clicked, this, &ImportSheet::chooseFolder);
    // Without copying, the target folder and per-session subfolders have no effect, so their
    // controls are disabled; the button hint depends on this box too.
    connect(m_noCopy, &QCheckBox::toggled, this, [this](bool on) {
        m_chooseFolder->setEnabled(!on);
        m_subfolders->setEnabled(!on);
        updateImportButton();
    });

    auto *locationRow = new QHBoxLayout;
    m_locationPopup = new QComboBox(options);
    m_locationPopup->setObjectName(QStringLiteral("locationsPopup"));
    auto *allLocations = new QPushButton(tr("All"), options);
    allLocations->setToolTip(tr("Show all locations"));
    locationRow->addWidget(m_locationPopup, 1);
    locationRow->addWidget(allLocations);
    form->addRow(tr("Location:"), locationRow);
    connect(allLocations, &QPushButton::clicked, this, &ImportSheet::showAllLocations);
    m_projectPopup = new QComboBox(options);
    m_projectPopup->setObjectName(QStringLiteral("projectPopup"));
    form->addRow(tr("Project:"), m_projectPopup);
    // activated fires only for a user's choice, not for setCurrentIndex, which is why
    // selectProject calls chooseProject itself.
    connect(m_projectPopup, &QComboBox::activated, this, &ImportSheet::chooseProject);
    m_markedPopup = new QComboBox(options);
    m_markedPopup->setObjectName(QStringLiteral("markedPopup"));
    form->addRow(tr("Flag:"), m_markedPopup);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(options);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_importButton = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    m_importButton->setDefault(true);
    // Cancel and Import share closeSheet, told apart by tag 0 and 1.
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(0); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { closeSheet(1); });
    layout->addWidget(buttons);
    m_pages->addWidget(options);

    auto *progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(progress);
    m_progressText = new QLabel(tr("Copying recordings…"), progress);
    m_progressBar = new QProgressBar(progress);
    m_progressBar->setObjectName(QStringLiteral("progressIndicator"));
    auto *stop = new QPushButton(tr("Stop"), progress);
    connect(stop, &QPushButton::clicked, this, [this] {
        // m_import is a QPointer: null before an import starts, and null again once the CardImport
        // object is deleted.
        if (m_import)
            m_import->cancel();
    });
    progressLayout->addStretch(1);
    progressLayout->addWidget(m_progressText);
    progressLayout->addWidget(m_progressBar);
    progressLayout->addWidget(stop, 0, Qt::AlignRight);
    progressLayout->addStretch(1);
    m_pages->addWidget(progress);
    resize(760, 560);
}

void ImportSheet::setupDropDowns()
{
    // The document must supply an object context; it is dereferenced unchecked.
    ObjectContext &context = *m_document.managedObjectContext();
    m_projects = ImportChoices::projectRows(context);
    ImportPopups::fillProjects(m_projectPopup, m_projects);
    ImportPopups::fillFlags(m_markedPopup, context);
    // An empty project identifier lists the locations without a project restriction, the same list
    // the All button asks for.
    fillLocations({});
}

void ImportSheet::fillLocations(const QString &projectIdentifier)
{
    ObjectContext &context = *m_document.managedObjectContext();
    const QList<LocationRow> rows = ImportChoices::locationRows(context, projectIdentifier);
    // Kept in step with the popup so that popup item n is m_locations[n - 1].
    m_locations = rows;
    ImportPopups::fillLocations(m_locationPopup, m_locations);
}

bool ImportSheet::analyseLogfile(const QString &logPath, bool fromCard)
{
    LogFileReader::Options options;
    // Log times are read in the document environment's time zone when it has one, otherwise with
    // the reader's default options.
    if (m_document.settings().environment)
        options.zone = m_document.settings().environment->timeZone;
    auto analysis = LogFileReader::analyse(logPath, options);
    if (!analysis) {
        const QString title = LogFileReader::alertTitle(analysis.error());
        // The beep accompanies only the generic title, used when the reader supplies no specific
        // one.
        if (title.isEmpty())
            QApplication::beep();
        // The message names the file and the problem.
        tell(m_services.ui, parentWidget(), title.isEmpty() ? tr("Log file unreadable") : title,
             analysis.errorMessage());
        return false;
    }
    m_analysis = analysis.value();
    // Files on a card must be copied, so for a card log "Do not copy" is unticked and disabled.
    m_fileCopyEnabled = !fromCard;
    m_noCopy->setEnabled(m_fileCopyEnabled);
    if (!m_fileCopyEnabled)
        m_noCopy->setChecked(false);
    // Both versions show two decimals: a version of 1.5 reads "1.50".
    m_logLabel->setText(tr("Log file: %1 (log version %2)")
                            .arg(QDir::toNativeSeparators(logPath))
                            .arg(double(m_analysis.logfileVersion), 0, 'f', 2));
    m_versionLabel->setText(tr("Recorder software %1").arg(double(m_analysis.evVersion), 0, 'f', 2));
    // A damaged log still lists the sessions that could be read. The alert gives the recovery
    // suggestion, a blank line, a sentence on the damaged lines, then the details.
    if (const auto &damage = m_analysis.parsed.error) {
        QStringList text{damage->recoverySuggestion, QString()};
        const int damaged = m_analysis.parsed.damagedLines;
        const QString file = QDir::toNativeSeparators(logPath);
        // For example, 1 damaged line gives "1 damaged line … was passed over", 3 give "3 damaged
        // lines … were passed over", and 0 only names the file.
        if (damaged == 1)
            text << tr("1 damaged line of “%1” was passed over.").arg(file);
        else if (damaged > 1)
            text << tr("%1 damaged lines of “%2” were passed over.").arg(damaged).arg(file);
        else
            text << tr("In “%1”:").arg(file);
        text << damage->details;
        tell(m_services.ui, parentWidget(), damage->description, text.join(u'\n'));
    }
    m_model->setRecords(m_analysis.parsed.sessions);
    m_table->resizeColumnsToContents();
    // Sessions lacking recording files are reported for information only; they stay in the list.
    if (m_analysis.sessionsWithoutFiles > 0) {
        const QStringList text =
            QStringList{LogFileReader::recordingFilesMissingText(m_analysis.sessionsWithoutFiles)}
            + m_analysis.missingFiles;
        tell(m_services.ui, parentWidget(), tr("Recording files missing"), text.join(u'\n'),
             AlertStyle::Informational);
    }

    // Black when the recorder runs the current software, red when not; the answer may
    // come a little later.
    m_versionCheck = new EVSWCompare(this);
    connect(m_versionCheck, &EVSWCompare::answered, this, &ImportSheet::showVersion);
    m_versionCheck->compare(m_analysis.evVersion,
                            m_services.hasInternet && m_services.hasInternet(),
                            m_services.makerSite);
    return true;
}

void ImportSheet::showVersion(bool current)
{
    m_versionCurrent = current;
    // An empty style sheet restores the default text colour.
    m_versionLabel->setStyleSheet(current ? QString()
                                          : QStringLiteral("color: rgb(200, 0, 0);"));
    m_versionLabel->setToolTip(current ? tr("The recorder runs the current software")
                                       : tr("Newer recorder software may be available"));
}

void ImportSheet::setTargetPath(const QString &path)
{
    m_target->setText(path);
    updateImportButton();
}

void ImportSheet::setNoFileCopy(bool on)
{
    m_noCopy->setChecked(on);
}

void ImportSheet::updateImportButton()
{
    // The button stays clickable: a click without the choices explains what is missing.
    m_importButton->setToolTip(m_model->canImport(m_target->text(), m_noCopy->isChecked())
                                   ? QString()
                                   : tr("Tick a session and choose a folder first"));
}

void ImportSheet::chooseFolder()
{
    if (!m_services.ui)
        return;
    PanelRequest panel;
    panel.title = tr("Select a folder for copying recordings to");
    panel.chooseDirectories = true;
    // The panel opens in the saved RecordingPath when preferences are available.
    if (m_services.preferences)
        panel.directory = m_services.preferences->value(QStringLiteral("RecordingPath")).toString();
    panel.window = this;
    const QStringList chosen = m_services.ui->openPanel(panel);
    // A cancelled panel leaves the current target untouched.
    if (!chosen.isEmpty())
        setTargetPath(chosen.first());
}

void ImportSheet::chooseProject(int item)
{
    const bool restrict = m_services.preferences
                          && m_services.preferences->boolValue(QStringLiteral("RestrictLocations"));
    // Narrows the location list to the chosen project only when the preference is set, the item is
    // a project row (item 3 reads m_projects[2]) and no location is chosen yet. Otherwise, with no
    // location chosen, the full list is restored; a location already chosen is never replaced.
    if (item > 0 && item <= m_projects.size() && restrict && m_locationPopup->currentIndex() <= 0)
        fillLocations(m_projects.at(item - 1).identifier);
    else if (m_locationPopup->currentIndex() <= 0)
        fillLocations({});
}

void ImportSheet::selectProject(const QString &identifier)
{
    for (int i = 0; i < m_projects.size(); ++i)
        if (!m_projects.at(i).isFolder && m_projects.at(i).identifier == identifier) {
            m_projectPopup->setCurrentIndex(i + 1);
            // Called explicitly because setCurrentIndex does not emit activated.
            chooseProject(i + 1);
            return;
        }
}

void ImportSheet::showAllLocations()
{
    const int current = m_locationPopup->currentIndex();
    // The chosen location is remembered by object id, the list is refilled, and the matching item
    // is selected again; with no match the popup stays on "No location".
    const ObjectId chosen = current > 0 ? m_locations.value(current - 1).objectId : ObjectId();
    fillLocations({});
    for (int i = 0; i < m_locations.size(); ++i)
        if (m_locations.at(i).objectId == chosen)
            m_locationPopup->setCurrentIndex(i + 1);
    // The list pops open only when the sheet is on screen.
    if (isVisible())
        m_locationPopup->showPopup();
}

void ImportSheet::reject()
{
    // Escape or Cancel during a copy only asks it to stop; the sheet closes later through
    // importDone.
    if (m_import && m_import->isRunning()) {
        m_import->cancel();
        return;
    }
    QDialog::reject();
}

void ImportSheet::closeSheet(int tag)
{
    if (tag != 1) {
        reject();
        return;
    }
    // The same test as the button hint, so a click without the needed choices explains them
    // instead of importing.
    if (!m_model->canImport(m_target->text(), m_noCopy->isChecked())) {
        tell(m_services.ui, this, tr("Import settings required"),
             tr("Please choose either a file path to copy files to or choose to not copy "
                "files if available."));
        return;
    }
    startImport();
}

void ImportSheet::startImport()
{
    CardCopyOptions options;
    options.sourcePath = m_analysis.file.sourcePath;
    options.logFile = m_analysis.file.path;
    options.logVersion = m_analysis.logVersion;
    options.targetPath = m_target->text();
    options.createSubfolders = m_subfolders->isChecked();
    options.noFileCopy = m_noCopy->isChecked();
    const int location = m_locationPopup->currentIndex();
    // Item 0, "No location", leaves options.location at its default.
    if (location > 0)
        options.location = m_locations.value(location - 1).objectId;
    const int project = m_projectPopup->currentIndex();
    // A folder never becomes the project, even if its item is current.
    if (project > 0 && !m_projects.value(project - 1).isFolder)
        options.project = m_projects.value(project - 1).objectId;
    // The flag goes as the popup item: 0 is "No flag" and item n the nth flag name.
    options.flagItem = m_markedPopup->currentIndex();

    // At least 1, because a 0..0 range turns QProgressBar into a busy indicator instead of a bar.
    m_progressBar->setRange(0, std::max(1, CardCopy::fileCount(m_model->records())));
    m_progressBar->setValue(0);
    m_pages->setCurrentIndex(1);
    // The CardImport is a child of the sheet and gets the sheet's list side as a raw pointer.
    m_import = new CardImport(m_document, m_listSide.get(), this);
    connect(m_import, &CardImport::progress, this, [this](int done, int total) {
        m_progressBar->setValue(done);
        m_progressText->setText(tr("Copying recording %1 of %2…").arg(done).arg(total));
    });
    connect(m_import, &CardImport::finished, this, &ImportSheet::importDone);
    m_import->startImport(m_model->records(), options);
}

void ImportSheet::importDone(const CardImportOutcome &outcome)
{
    // Each copy error once, until the user asks for no more of them.
    bool silenced = false;
    // Each alert offers a suppression box bound to silenced; once the user ticks it, the loop
    // stops and the remaining copy errors go unshown.
    for (const CardCopyError &error : outcome.copy.errors) {
        if (silenced || !m_services.ui)
            break;
        Alert alert;
        // An error with an empty target is shown as a refused recording rather than a failed copy.
        alert.title = error.target.isEmpty() ? tr("A recording was refused")
                                             : tr("A file could not be copied");
        alert.text = error.message;
        alert.window = this;
        alert.suppressionText = tr("Do not show this message again during this import");
        alert.suppressed = &silenced;
        m_services.ui->alert(alert);
    }
    // After the copy errors come, in order: the stop reason, the sessions left out, the session
    // alerts, and any failure to save.
    if (outcome.copy.stopped())
        tell(m_services.ui, this, outcome.copy.stopTitle, outcome.copy.stopText);
    if (!outcome.copy.leftOut.isEmpty())
        tell(m_services.ui, this, tr("Sessions not imported"), outcome.copy.leftOutText());
    for (const ImportAlert &alert : outcome.sessions.alerts)
        tell(m_services.ui, this, alert.title, alert.text);
    if (outcome.sessions.saveError)
        tell(m_services.ui, this, tr("Import not saved"), outcome.sessions.saveError->message,
             AlertStyle::Critical);
    // Listeners get the outcome while the sheet still exists; accept() then closes it, and
    // WA_DeleteOnClose deletes it.
    Q_EMIT importFinished(outcome);
    accept();
}

} // namespace tessivar
