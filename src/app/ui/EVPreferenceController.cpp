/*
 * Runs the preferences window: seven panes in a stacked widget, switched by checkable toolbar
 * actions, with most controls bound through m_binder and a few read and written by hand.
 * showWindow refreshes both kinds and then fills the quick-key grid after a delay. The grid lists
 * "Delete All" followed by the taxa of the front database; when no database is open, it uses a
 * scratch store built in a temporary folder from the chosen or built-in species list. That scratch
 * store is dropped when the species list changes and when the window closes, so the next fill
 * rebuilds it. Backups are listed from the backup folder and restored through a dialog that asks
 * for a folder and a name.
 */
#include "app/ui/EVPreferenceController.h"

#include "app/PreferenceForm.h"
#include "mainwindow/document/InitialTaxa.h"
#include "model/InitialSpeciesList.h"
#include "model/ModelSchema.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "ui/BackupTableCell.h"
#include "ui/WindowPlacement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace tessivar {

namespace {

// Preference keys of the controls that this file reads and writes itself rather than through the
// binder.
const QString kLabelNames = QStringLiteral("uiLabelNames");
const QString kQuickKeys = QStringLiteral("QuickKeys");
const QString kCsvEncoding = QStringLiteral("CSVEncoding");
const QString kThreshold = QStringLiteral("zfthreshold");
const QString kLocationSort = QStringLiteral("LocationSortOrder");
const QString kRecordingPath = QStringLiteral("RecordingPath");
const QString kSpeciesList = QStringLiteral("PathToInitialSpeciesList");
// Always the first entry of every quick-key pop-up, ahead of any taxa.
const QString kDeleteAll = QStringLiteral("Delete All");
// The key the identification hand-off reads; a plain path, absent while none is chosen.
const QString kIdentificationProgram = QStringLiteral("IdentificationProgram");

} // namespace

// Builds all seven panes during construction and opens on General; the window stays hidden until
// showWindow.
EVPreferenceController::EVPreferenceController(Services services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services)),
      m_binder(m_services.preferences), m_backups(m_services.backupFolder),
      m_toolbar(new QToolBar(tr("Panes"), this)), m_paneActions(new QActionGroup(this)),
      m_stack(new QStackedWidget(this))
{
    // Only these two services are required. documentTaxa, updateFlagsInOpenDocs and revealFile are
    // each checked before use, and an empty builtInSpeciesList falls back to the built-in path.
    Q_ASSERT(m_services.preferences && m_services.ui);
    setObjectName(QStringLiteral("EVPreferences"));
    m_toolbar->setObjectName(QStringLiteral("prefsToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(28, 28));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setCentralWidget(m_stack);

    addPane(General, tr("General"), QStringLiteral("computer"), buildGeneralPane());
    addPane(Advanced, tr("Advanced"), QStringLiteral("detail"), buildAdvancedPane());
    addPane(Keyboard, tr("Keyboard"), QStringLiteral("keyboard"), buildKeyboardPane());
    addPane(Export, tr("Export"), QStringLiteral("save"), buildExportPane());
    addPane(Display, tr("Display"), QStringLiteral("display"), buildDisplayPane());
    addPane(Template, tr("Template"), QStringLiteral("template"), buildTemplatePane());
    addPane(Backup, tr("Backup"), QStringLiteral("backup"), buildBackupPane());
    switchView(General);
}

EVPreferenceController::~EVPreferenceController() = default;

void EVPreferenceController::addPane(int tag, const QString &title, const QString &icon,
                                     QWidget *pane)
{
    // An icon name missing from this table gives a default-constructed StandardPixmap.
    static const QHash<QString, QStyle::StandardPixmap> icons{
        {QStringLiteral("computer"), QStyle::SP_ComputerIcon},
        {QStringLiteral("detail"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("keyboard"), QStyle::SP_FileDialogListView},
        {QStringLiteral("save"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("display"), QStyle::SP_DesktopIcon},
        {QStringLiteral("template"), QStyle::SP_FileIcon},
        {QStringLiteral("backup"), QStyle::SP_DriveHDIcon},
    };
    // For example, the title "General" gives the object name "generalPrefsView".
    pane->setObjectName(title.toLower() + QStringLiteral("PrefsView"));
    m_panes.insert(tag, pane);
    m_titles.insert(tag, title);
    m_stack->addWidget(pane);
    QAction *action = m_toolbar->addAction(style()->standardIcon(icons.value(icon)), title);
    action->setObjectName(title);
    action->setCheckable(true);
    // The tag is stored on the action so that switchView can find and check the matching button;
    // an exclusive QActionGroup keeps just one checked.
    action->setData(tag);
    m_paneActions->addAction(action);
    connect(action, &QAction::triggered, this, [this, tag] { switchView(tag); });
}

QWidget *EVPreferenceController::pane(int tag) const
{
    // Returns nullptr for a tag that was never added.
    return m_panes.value(tag);
}

void EVPreferenceController::showWindow()
{
    // The bound controls are refreshed before the hand-wired ones, and the window always reopens
    // on General whatever pane was last shown.
    m_binder.refresh();
    readSpecialControls();
    switchView(General);
    show();
    raise();
    activateWindow();
    // The pop-ups fill a moment later: asking the front database for its taxa can take a
    // little while, and the window should be there first.
    QTimer::singleShot(m_services.quickKeyFillDelayMs, this, &EVPreferenceController::fillKeyGrid);
}

// Each QSignalBlocker stops setCurrentIndex from firing the control's change signal, so showing
// stored values does not write them straight back.
void EVPreferenceController::readSpecialControls()
{
    Preferences *preferences = m_services.preferences;
    // A stored encoding with no matching item leaves the combo box as it was.
    if (const auto item = PreferenceForm::encodingItemForValue(
            preferences->integerValue(kCsvEncoding, 0))) {
        const QSignalBlocker block(m_encodings);
        m_encodings->setCurrentIndex(*item);
    }
    const QStringList names = preferences->value(kLabelNames).toStringList();
    // The fields are filled only when the stored list has exactly one name per field; otherwise
    // they keep their current text.
    if (names.size() == m_labels.size())
        for (int i = 0; i < m_labels.size(); ++i)
            m_labels[i]->setText(names[i]);
    {
        const QSignalBlocker block(m_threshold);
        m_threshold->setCurrentIndex(
            PreferenceForm::thresholdItemForValue(preferences->floatValue(kThreshold)));
    }
    {
        const QSignalBlocker block(m_locationSort);
        m_locationSort->setCurrentIndex(
            PreferenceForm::locationSortItem(preferences->sortDescriptors(kLocationSort)));
    }
    updatePathLabels();
    updateBackups();
}

void EVPreferenceController::switchView(int tag)
{
    QWidget *view = m_panes.value(tag);
    // An unknown tag is ignored and leaves the current pane in place.
    if (!view)
        return;
    // The backup list is re-read each time its pane is shown, so files made meanwhile appear.
    if (tag == Backup)
        updateBackups();
    m_currentTag = tag;
    setWindowTitle(tr("Preferences - %1").arg(m_titles.value(tag)));
    for (QAction *action : m_paneActions->actions())
        if (action->data().toInt() == tag)
            action->setChecked(true);
    setFrameForView(view);
}

void EVPreferenceController::setFrameForView(QWidget *view)
{
    // Hidden panes ask for no room, so a small pane gets a small window.
    for (QWidget *pane : std::as_const(m_panes))
        pane->setSizePolicy(pane == view ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            pane == view ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Adjusting the view first and then the stack makes the size hints below reflect only the
    // visible pane.
    m_stack->setCurrentWidget(view);
    view->adjustSize();
    m_stack->adjustSize();
    // The window takes the pane's size below the toolbar and keeps its top edge.
    const QPoint topLeft = geometry().topLeft();
    const QSize pane = view->sizeHint().expandedTo(view->minimumSizeHint());
    // The window is at least as wide as the toolbar, so every pane button stays visible even when
    // a pane is narrow.
    const int width = std::max(pane.width(), m_toolbar->sizeHint().width());
    resize(width, pane.height() + m_toolbar->sizeHint().height());
    if (isVisible()) {
        // move() places the frame, while the saved point belongs to the client area, so the frame
        // is shifted by however far the client area's corner moved; the window is then pulled back
        // onto the screen.
        move(frameGeometry().topLeft() + (topLeft - geometry().topLeft()));
        WindowPlacement::fitOnScreen(this);
    }
}

void EVPreferenceController::updateLabelDefaults()
{
    QStringList names;
    for (const QLineEdit *field : std::as_const(m_labels))
        names.append(field->text());
    // Reset before saving, so a later close does not write the same names again.
    m_labelsEdited = false;
    m_services.preferences->setValue(kLabelNames, names);
    // Open databases get the new names only when main supplied this callback.
    if (m_services.updateFlagsInOpenDocs)
        m_services.updateFlagsInOpenDocs(names);
}

QComboBox *EVPreferenceController::keyCell(int row, int column) const
{
    // Cells are stored column by column: row 2 of column 1 is at index QuickKeyRows + 2. Indexes
    // outside the grid give nullptr.
    return m_keyCells.value(PreferenceForm::QuickKeyRows * column + row);
}

QStringList EVPreferenceController::keyTitles()
{
    // The flag stays true unless the names come from an open database.
    m_keyboardNoDocument = true;
    QStringList titles{kDeleteAll};
    if (m_services.documentTaxa) {
        if (const auto taxa = m_services.documentTaxa()) {
            m_keyboardNoDocument = false;
            return titles + *taxa;
        }
    }
    // The scratch context is built once and then reused until dropLocalContext discards it.
    if (!m_localContext && !makeLocalContext())
        return titles;
    FetchRequest request(QStringLiteral("Taxon"));
    request.sortDescriptors = {{QStringLiteral("genus"), true}};
    const auto rows = m_localContext->fetchValues(request, {QStringLiteral("abbrev")});
    if (!rows.ok()) {
        // A read error shows an alert, and the pop-ups then offer only "Delete All".
        presentError(tr("Species list not read"), rows.errorMessage());
        return titles;
    }
    for (const QVariantList &row : rows.value())
        titles.append(row.value(0).toString());
    return titles;
}

bool EVPreferenceController::makeLocalContext()
{
    // Every failure path drops whatever was already built, so the next call starts again from an
    // empty state.
    const auto fail = [this](const QString &message) {
        dropLocalContext();
        presentError(tr("Species list not read"), message);
        return false;
    };
    // The temporary folder is deleted along with its store file when this pointer is reset.
    m_localFolder = std::make_unique<QTemporaryDir>();
    if (!m_localFolder->isValid())
        return fail(tr("No scratch folder for the species list: %1")
                        .arg(m_localFolder->errorString()));
    auto store = ModelSchema::openStore(m_localFolder->filePath(QStringLiteral("Taxa.tvr3sql")));
    if (!store.ok())
        return fail(store.errorMessage());
    m_localStore = store.value();
    m_localContext = std::make_unique<ObjectContext>(m_localStore);
    const QString builtIn = m_services.builtInSpeciesList.isEmpty()
                                ? InitialSpeciesList::builtInPath()
                                : m_services.builtInSpeciesList;
    // InitialTaxa::loadList receives both the chosen path and the built-in path and decides which
    // one to read.
    const auto list = InitialTaxa::loadList(m_services.preferences->pathValue(kSpeciesList),
                                            builtIn);
    if (!list.ok())
        return fail(list.errorMessage());
    if (const auto inserted = InitialTaxa::insertTaxa(*m_localContext, list.value());
        !inserted.ok())
        return fail(inserted.errorMessage());
    if (const Status saved = m_localContext->save(); !saved)
        return fail(saved.errorMessage());
    return true;
}

// Torn down in order: the context first, since it uses the store, and the store before the folder
// that holds its file.
void EVPreferenceController::dropLocalContext()
{
    m_localContext.reset();
    m_localStore.reset();
    m_localFolder.reset();
}

void EVPreferenceController::fillKeyGrid()
{
    const QStringList titles = keyTitles();
    // With no stored quick keys the map is empty, so findText returns -1 and every cell shows no
    // selection.
    const QuickKeyMap keys = m_services.preferences->quickKeys().value_or(QuickKeyMap());
    for (int column = 0; column < PreferenceForm::QuickKeyColumns; ++column) {
        for (int row = 0; row < PreferenceForm::QuickKeyRows; ++row) {
            QComboBox *cell = keyCell(row, column);
            // Blocking signals keeps the clear and the refill from triggering selectKeyBinding,
            // which would overwrite stored bindings.
            const QSignalBlocker block(cell);
            cell->clear();
            cell->addItems(titles);
            const QString name = keys.value(PreferenceForm::quickKeyForCell(row, column));
            cell->setCurrentIndex(cell->findText(name));
        }
    }
}

void EVPreferenceController::selectKeyBinding(int row, int column)
{
    QComboBox *cell = keyCell(row, column);
    // A missing cell or an empty selection writes nothing.
    if (!cell || cell->currentIndex() < 0)
        return;
    // Reads the whole map, changes this one key and writes the map back, so the other bindings
    // survive.
    QuickKeyMap keys = m_services.preferences->quickKeys().value_or(QuickKeyMap());
    keys.insert(PreferenceForm::quickKeyForCell(row, column), cell->currentText());
    m_services.preferences->setQuickKeys(keys);
}

void EVPreferenceController::chooseEncoding(int item)
{
    m_services.preferences->setValue(kCsvEncoding, PreferenceForm::encodingValueForItem(item));
}

void EVPreferenceController::toggleFriendlyThreshold(int item)
{
    // The value is parsed from the item's text, and text that does not parse writes nothing.
    const auto value = PreferenceForm::thresholdValueForTitle(m_threshold->itemText(item));
    if (value)
        m_services.preferences->setValue(kThreshold, *value);
}

void EVPreferenceController::updateLocSort(int item)
{
    m_services.preferences->setSortDescriptors(kLocationSort,
                                               PreferenceForm::locationSortForItem(item));
}

void EVPreferenceController::chooseFilePath()
{
    PanelRequest request;
    request.title = tr("Select a default folder for recordings");
    request.directory = m_services.preferences->pathValue(kRecordingPath);
    request.chooseDirectories = true;
    request.window = this;
    const QStringList chosen = m_services.ui->openPanel(request);
    if (chosen.isEmpty())
        return;
    // Stored as an absolute path.
    m_services.preferences->setValue(kRecordingPath, QDir(chosen.first()).absolutePath());
    updatePathLabels();
}

void EVPreferenceController::chooseSpeciesFile()
{
    PanelRequest request;
    request.title = tr("Select a PLIST file as default source for species lists in new "
                       "documents");
    const QString current = m_services.preferences->pathValue(kSpeciesList);
    if (!current.isEmpty()) {
        request.directory = QFileInfo(current).absolutePath();
        request.fileName = QFileInfo(current).fileName();
    }
    request.nameFilters = {tr("Property lists (*.plist)")};
    request.window = this;
    const QStringList chosen = m_services.ui->openPanel(request);
    if (chosen.isEmpty())
        return;
    m_services.preferences->setValue(kSpeciesList, QFileInfo(chosen.first()).absoluteFilePath());
    // The next grid fill then rebuilds the scratch store from the newly chosen list.
    dropLocalContext();
    updatePathLabels();
}

void EVPreferenceController::clearSpeciesFilePath()
{
    m_services.preferences->remove(kSpeciesList);
    dropLocalContext();
    updatePathLabels();
}

void EVPreferenceController::updatePathLabels()
{
    const QString folder = m_services.preferences->pathValue(kRecordingPath);
    m_recordingPath->setText(QDir::toNativeSeparators(folder));
    const QString list = m_services.preferences->pathValue(kSpeciesList);
    // An empty path means no list was chosen, which is shown as the built-in list.
    m_speciesFile->setText(list.isEmpty() ? tr("Built-in species list")
                                          : QDir::toNativeSeparators(list));
    const QString program = m_services.preferences->value(kIdentificationProgram).toString();
    m_identificationProgram->setText(program);
    // The start of a long path says more than its end, which the tool tip shows whole.
    m_identificationProgram->setCursorPosition(0);
    m_identificationProgram->setToolTip(program);
}

void EVPreferenceController::chooseIdentificationProgram()
{
    PanelRequest request;
    request.title = tr("Choose the program that identifies species from call-measurement "
                       "tables");
    const QString current = m_services.preferences->value(kIdentificationProgram).toString();
    if (!current.isEmpty()) {
        request.directory = QFileInfo(current).absolutePath();
        request.fileName = QFileInfo(current).fileName();
    }
    request.window = this;
    const QStringList chosen = m_services.ui->openPanel(request);
    if (!chosen.isEmpty())
        setIdentificationProgram(QFileInfo(chosen.first()).absoluteFilePath());
}

bool EVPreferenceController::setIdentificationProgram(const QString &path)
{
    const QString trimmed = path.trimmed();
    // An empty or whitespace-only path removes the key, and the label then shows no program.
    if (trimmed.isEmpty()) {
        m_services.preferences->remove(kIdentificationProgram);
        updatePathLabels();
        return true;
    }
    const QString problem = PreferenceForm::programProblem(trimmed);
    if (!problem.isEmpty()) {
        // The labels are refreshed before the alert, so the field goes back to the stored program
        // instead of keeping the rejected text.
        updatePathLabels();
        presentError(tr("Identification program not set"), problem);
        return false;
    }
    m_services.preferences->setValue(kIdentificationProgram, trimmed);
    updatePathLabels();
    return true;
}

void EVPreferenceController::updateBackups()
{
    // The returned value reports whether the list changed; an unchanged list leaves the model
    // untouched and keeps the selection.
    const auto changed = m_backups.update();
    if (!changed.ok()) {
        presentError(tr("Backups not listed"), changed.errorMessage());
        return;
    }
    if (!changed.value())
        return;
    m_backupModel->clear();
    for (const BackupEntry &entry : m_backups.entries()) {
        auto *item = new QStandardItem(entry.fileName);
        item->setData(entry.filePath, BackupTableCell::PathRole);
        item->setData(entry.fileDate, BackupTableCell::DateRole);
        item->setData(entry.fileSize, BackupTableCell::SizeRole);
        item->setToolTip(QDir::toNativeSeparators(entry.filePath));
        m_backupModel->appendRow(item);
    }
    updateBackupButtons();
}

void EVPreferenceController::updateBackupButtons()
{
    // The table may have no selection model yet, in which case nothing counts as selected.
    const int selected = m_backupTable->selectionModel()
                             ? int(m_backupTable->selectionModel()->selectedRows().size())
                             : 0;
    // Restoring needs exactly one selected row.
    m_restoreButton->setEnabled(selected == 1);
    m_revealBackupButton->setEnabled(bool(m_services.revealFile));
}

void EVPreferenceController::showBackupInFinder()
{
    if (!m_services.revealFile)
        return;
    const QModelIndexList rows = m_backupTable->selectionModel()->selectedRows();
    // With nothing selected the backup folder itself is revealed.
    m_services.revealFile(rows.isEmpty() ? m_backups.backupFolder()
                                         : rows.first().data(BackupTableCell::PathRole)
                                               .toString());
}

void EVPreferenceController::restoreBackup()
{
    const QModelIndexList rows = m_backupTable->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.first().row();
    // QList::value gives an empty entry for a row outside the list, so the proposed name is then
    // built from an empty file name.
    const QString backupName = m_backups.entries().value(row).fileName;

    // A folder chooser with the restored database's name under it.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Restore Backup"));
    auto *form = new QFormLayout(&dialog);
    // The dialog proposes the recording folder as the restore destination.
    auto *folder = new QLineEdit(QFileInfo(m_services.preferences->pathValue(kRecordingPath))
                                     .absoluteFilePath(),
                                 &dialog);
    auto *choose = new QPushButton(tr("Choose…"), &dialog);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(choose);
    form->addRow(tr("Folder:"), folderRow);
    auto *name = new QLineEdit(PreferenceForm::restoreName(backupName), &dialog);
    name->setObjectName(QStringLiteral("restoreFilename"));
    form->addRow(tr("Database name:"), name);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The chooser updates only the folder field, and a cancelled panel leaves it unchanged.
    connect(choose, &QPushButton::clicked, &dialog, [this, folder, &dialog] {
        PanelRequest request;
        request.title = tr("Restore");
        request.directory = folder->text();
        request.chooseDirectories = true;
        request.window = &dialog;
        const QStringList chosen = m_services.ui->openPanel(request);
        if (!chosen.isEmpty())
            folder->setText(chosen.first());
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Passes the row rather than the entry; restoreBackupTo checks the row against the current
    // list.
    restoreBackupTo(row, folder->text(), name->text());
}

bool EVPreferenceController::restoreBackupTo(int row, const QString &folder,
                                             const QString &name)
{
    if (row < 0 || row >= m_backups.entries().size())
        return false;
    const BackupEntry &entry = m_backups.entries().at(row);
    // PreferenceForm::restoreTarget builds the destination path from the folder, the typed name
    // and the backup's own file name.
    const QString target = PreferenceForm::restoreTarget(folder, name, entry.fileName);
    const Status restored = BackupList::restoreBackup(entry.filePath, target);
    if (!restored) {
        // A failed restore beeps, shows an alert and returns false; on success nothing is shown.
        QApplication::beep();
        presentError(tr("Restore failed"), restored.errorMessage());
        return false;
    }
    return true;
}

void EVPreferenceController::presentError(const QString &title, const QString &message)
{
    Alert alert;
    // Every error from this window appears as a warning attached to the preferences window.
    alert.style = AlertStyle::Warning;
    alert.title = title;
    alert.text = message;
    alert.window = this;
    m_services.ui->alert(alert);
}

void EVPreferenceController::closeEvent(QCloseEvent *event)
{
    // Only names the user typed: fields left empty because the stored list was not seven
    // names long must not rename every flag to nothing.
    if (m_labelsEdited)
        updateLabelDefaults();
    // Closing the window drops the scratch store and deletes its temporary folder.
    dropLocalContext();
    QMainWindow::closeEvent(event);
}

} // namespace tessivar
