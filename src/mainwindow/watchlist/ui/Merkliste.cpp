#include "mainwindow/watchlist/ui/Merkliste.h"

#include "mainwindow/watchlist/MerklisteModel.h"
#include "platform/FileManager.h"
#include "platform/FileNameSearch.h"
#include "services/UserInterfaceService.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

Merkliste::Merkliste(UserInterfaceService *ui, QString listPath, QString oldListPath,
                     QWidget *parent)
    : QMainWindow(parent), m_ui(ui), m_listPath(std::move(listPath)),
      m_model(new MerklisteModel(this)), m_filter(new QSortFilterProxyModel(this)),
      m_table(new QTableView(this)), m_search(new QLineEdit(this)),
      m_removeButton(new QPushButton(tr("Remove"), this)),
      m_searchButton(new QPushButton(tr("Search for File"), this)),
      m_hitTitle(new QLabel(this)), m_hits(new QListWidget(this))
{
    setObjectName(QStringLiteral("Merkliste"));
    setWindowTitle(tr("Watch List"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    MerklisteStore::LoadResult loaded = MerklisteStore::load(m_listPath, oldListPath);
    m_model->setEntries(std::move(loaded.entries));
    m_loadMessage = loaded.message;
    m_mustKeepFile = loaded.mustKeepFile;
    connect(m_model, &MerklisteModel::changed, this, [this] { m_dirty = true; });
    // A comment typed in the table is kept at once, as a confirmed entry is.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_pendingRow < 0)
            writeList();
        resizeRows();
    });

    m_filter->setSourceModel(m_model);
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, m_filter,
            &QSortFilterProxyModel::setFilterFixedString);

    m_table->setModel(m_filter);
    m_table->setObjectName(QStringLiteral("listTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked
                             | QAbstractItemView::EditKeyPressed);
    m_table->setWordWrap(true);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(MerklisteModel::Comment,
                                                      QHeaderView::Stretch);
    m_table->setColumnWidth(MerklisteModel::File, 180);
    m_table->setColumnWidth(MerklisteModel::Session, 110);
    m_table->setColumnWidth(MerklisteModel::Date, 100);
    m_table->setColumnWidth(MerklisteModel::Database, 150);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Merkliste::updateButtons);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &Merkliste::resizeRows);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &Merkliste::resizeRows);

    m_removeButton->setObjectName(QStringLiteral("removeEntries"));
    connect(m_removeButton, &QPushButton::clicked, this, &Merkliste::removeSelected);
    m_searchButton->setObjectName(QStringLiteral("searchWithSpotlight"));
    m_searchButton->setToolTip(tr("Searches the home and mounted folders for the selected "
                                  "recording's file name"));
    connect(m_searchButton, &QPushButton::clicked, this, &Merkliste::searchWithSpotlight);
    m_hits->setObjectName(QStringLiteral("hitList"));
    m_hits->setMaximumHeight(120);
    m_hitTitle->hide();
    m_hits->hide();
    connect(m_hits, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { showHit(m_hits->row(item)); });

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_search);
    layout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    buttons->addWidget(m_searchButton);
    layout->addLayout(buttons);
    layout->addWidget(m_hitTitle);
    layout->addWidget(m_hits);
    setCentralWidget(central);
    resize(860, 420);

    buildSheet();
    updateButtons();
    resizeRows();
    // Notes typed meanwhile must not be lost when the application quits with the window open.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_dirty)
            writeList();
    });
}

Merkliste::~Merkliste() = default;

void Merkliste::buildSheet()
{
    m_sheet = new QDialog(this);
    m_sheet->setObjectName(QStringLiteral("commentSheet"));
    m_sheet->setWindowTitle(tr("Comment"));
    m_sheet->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(m_sheet);
    layout->addWidget(new QLabel(tr("Comment for the new entry:"), m_sheet));
    m_commentField = new QPlainTextEdit(m_sheet);
    m_commentField->setObjectName(QStringLiteral("commentField"));
    layout->addWidget(m_commentField);
    auto *box = new QDialogButtonBox(m_sheet);
    QPushButton *add = box->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = box->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, [this] { closeSheet(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(0); });
    // Escape or the title bar's close button cancel as the Cancel button does.
    connect(m_sheet, &QDialog::rejected, this, [this] {
        if (m_pendingRow >= 0)
            closeSheet(0);
    });
    layout->addWidget(box);
    m_sheet->resize(420, 200);
}

void Merkliste::showMerkliste()
{
    show();
    raise();
    activateWindow();
    if (!m_loadMessage.isEmpty()) {
        const QString message = std::exchange(m_loadMessage, QString());
        tell(tr("Watch list not read"), message);
    }
}

void Merkliste::addEntryToMerkliste(const QVariantMap &entry)
{
    if (m_pendingRow >= 0)
        closeSheet(0);
    m_search->clear();
    m_filter->setFilterFixedString(QString());
    m_dirtyBeforeSheet = m_dirty;
    m_pendingRow = m_model->addEntry(MerklisteEntry::fromVariantMap(entry));
    const QModelIndex shown = m_filter->mapFromSource(m_model->index(m_pendingRow, 0));
    m_table->selectionModel()->select(
        shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(shown);
    m_commentField->clear();
    m_sheet->open();
    m_commentField->setFocus();
}

void Merkliste::closeSheet(int tag)
{
    const int row = m_pendingRow;
    m_sheet->hide();
    if (row < 0)
        return;
    if (tag < 1) {
        m_pendingRow = -1;
        // Cancelling drops the entry just added; the file keeps what it held.
        m_model->removeRows(row, 1);
        m_dirty = m_dirtyBeforeSheet;
        return;
    }
    // Still pending while the comment is set, so that the list is written once, below.
    m_model->setComment(row, m_commentField->toPlainText());
    m_pendingRow = -1;
    writeList();
}

bool Merkliste::writeList()
{
    // An unreadable list that could not be copied aside stays until the user moves it.
    if (m_mustKeepFile && QFileInfo::exists(m_listPath)) {
        m_dirty = true;
        tell(tr("Watch list not saved"),
             tr("“%1” could not be read and is kept as it is. Move it away to save the "
                "watch list; the entries stay in the window meanwhile.")
                 .arg(QDir::toNativeSeparators(m_listPath)));
        return false;
    }
    m_mustKeepFile = false;
    const Status written = MerklisteStore::write(m_listPath, m_model->entries());
    if (!written) {
        m_dirty = true;
        tell(tr("Watch list not saved"),
             tr("%1 The entries stay in the window and are saved again with the next "
                "change or when it closes.")
                 .arg(written.errorMessage()));
        return false;
    }
    m_dirty = false;
    return true;
}

void Merkliste::closeEvent(QCloseEvent *event)
{
    if (m_pendingRow >= 0)
        closeSheet(0);
    // Only changes are written: an unchanged list stays as the file holds it.
    if (m_dirty)
        writeList();
    QMainWindow::closeEvent(event);
}

void Merkliste::removeSelected()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(m_filter->mapToSource(index).row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows)
        m_model->removeRows(row, 1);
    if (!rows.isEmpty())
        writeList();
}

void Merkliste::updateButtons()
{
    const bool any = m_table->selectionModel()->hasSelection();
    m_removeButton->setEnabled(any);
    m_searchButton->setEnabled(any && m_files
                               && !(m_fileSearch && m_fileSearch->isRunning()));
}

void Merkliste::setFileManager(FileManager *files)
{
    m_files = files;
    if (m_files && !m_fileSearch) {
        m_fileSearch = new FileNameSearch(this);
        connect(m_fileSearch, &FileNameSearch::finished, this,
                [this](const FileNameSearch::Hits &hits) {
                    searchFinished(hits.folders, hits.cancelled);
                });
    }
    updateButtons();
}

void Merkliste::searchWithSpotlight()
{
    if (!m_fileSearch)
        return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = m_filter->mapToSource(rows.first()).row();
    m_searchedName = QFileInfo(m_model->entries().at(row).filename).fileName();
    if (m_searchedName.isEmpty())
        return;
    m_hits->clear();
    m_hitTitle->setText(tr("Searching for “%1”…").arg(m_searchedName));
    m_hitTitle->show();
    m_hits->hide();
    if (m_searchRoots.isEmpty())
        m_fileSearch->start(m_searchedName, FileNameSearch::Target::File,
                            FileNameSearch::Scope::Both);
    else
        m_fileSearch->start(m_searchedName, FileNameSearch::Target::File,
                            FileNameSearch::Roots{m_searchRoots, {}});
    updateButtons();
}

void Merkliste::searchFinished(const QStringList &folders, bool cancelled)
{
    updateButtons();
    if (cancelled) {
        m_hitTitle->hide();
        return;
    }
    m_hits->clear();
    for (const QString &folder : folders)
        m_hits->addItem(QDir::toNativeSeparators(QDir(folder).filePath(m_searchedName)));
    m_hitTitle->setText(folders.isEmpty()
                            ? tr("“%1” was not found in the home folder or on mounted disks.")
                                  .arg(m_searchedName)
                            : tr("“%1” found in %n folder(s) — double-click to show:", "",
                                 int(folders.size()))
                                  .arg(m_searchedName));
    m_hits->setVisible(!folders.isEmpty());
}

void Merkliste::showHit(int row)
{
    if (!m_files || row < 0 || row >= m_hits->count())
        return;
    const QString path = QDir::fromNativeSeparators(m_hits->item(row)->text());
    if (!m_files->showItems({path}))
        tell(tr("Couldn't show the file"),
             tr("The file manager could not show “%1”.").arg(QDir::toNativeSeparators(path)));
}

void Merkliste::resizeRows()
{
    m_table->resizeRowsToContents();
}

void Merkliste::tell(const QString &title, const QString &text)
{
    if (!m_ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = title;
    alert.text = text;
    alert.window = this;
    m_ui->alert(alert);
}

} // namespace tessivar
