#include "ui/StartWindow.h"

#include "services/RecentDocumentsController.h"
#include "services/UserInterfaceService.h"
#include "ui/ApplicationMenu.h"
#include "ui/BackupTableCell.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QListView>
#include <QLocale>
#include <QStandardItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar {

namespace {
constexpr int kIconSize = 128;
}

StartWindow::StartWindow(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_name(new QLabel(this)),
      m_status(new QLabel(this)), m_newButton(new QPushButton(tr("New Database…"), this)),
      m_openButton(new QPushButton(tr("Open Database…"), this)),
      m_menuBar(new QMenuBar(this)), m_fileMenu(m_menuBar->addMenu(tr("&File"))),
      m_recentList(new QListView(this)), m_recentModel(new QStandardItemModel(this)),
      m_openRecentButton(new QPushButton(tr("Open"), this)),
      m_revealButton(new QPushButton(tr("Show in File Manager"), this))
{
    const QString name = QApplication::applicationDisplayName();
    setWindowTitle(name);

    m_icon->setAlignment(Qt::AlignCenter);
    updateIcon();

    m_name->setText(name);
    m_name->setAlignment(Qt::AlignCenter);
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 2.2);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);

    m_status->setText(tr("No database open"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setForegroundRole(QPalette::PlaceholderText);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *layout = new QVBoxLayout;
    outer->addLayout(layout, 3);
    layout->setContentsMargins(48, 40, 48, 48);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_icon);
    layout->addSpacing(4);
    layout->addWidget(m_name);
    layout->addWidget(m_status);
    layout->addSpacing(8);

    m_newButton->setObjectName(QStringLiteral("newDocumentButton"));
    m_openButton->setObjectName(QStringLiteral("openDocumentButton"));
    m_newButton->setDefault(true);
    connect(m_newButton, &QPushButton::clicked, this, &StartWindow::newDocumentRequested);
    connect(m_openButton, &QPushButton::clicked, this, &StartWindow::openDocumentRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_openButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The recent databases beside the welcome, newest first.
    auto *recentPane = new QVBoxLayout;
    recentPane->setContentsMargins(12, 16, 16, 16);
    auto *recentTitle = new QLabel(tr("Recent Databases"), this);
    QFont titleFont = recentTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    recentTitle->setFont(titleFont);
    recentPane->addWidget(recentTitle);
    m_recentList->setObjectName(QStringLiteral("recentDocsTable"));
    m_recentList->setModel(m_recentModel);
    m_recentList->setItemDelegate(new BackupTableCell(m_recentList));
    m_recentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recentList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recentList->setUniformItemSizes(true);
    recentPane->addWidget(m_recentList, 1);
    auto *recentButtons = new QHBoxLayout;
    m_openRecentButton->setObjectName(QStringLiteral("openDatabase"));
    m_revealButton->setObjectName(QStringLiteral("showDatabaseInFinder"));
    recentButtons->addWidget(m_revealButton);
    recentButtons->addStretch(1);
    recentButtons->addWidget(m_openRecentButton);
    recentPane->addLayout(recentButtons);
    outer->addLayout(recentPane, 2);
    connect(m_openRecentButton, &QPushButton::clicked, this, &StartWindow::openDatabase);
    connect(m_revealButton, &QPushButton::clicked, this, &StartWindow::showDatabaseInFinder);
    connect(m_recentList, &QListView::doubleClicked, this, &StartWindow::openDatabase);
    connect(m_recentList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StartWindow::updateRecentButtons);
    updateRecentButtons();

    outer->setMenuBar(m_menuBar);
    // Shortcuts of this window only: each document window has its own.
    QAction *newAction = m_fileMenu->addAction(tr("&New Database…"), this,
                                               &StartWindow::newDocumentRequested);
    newAction->setShortcut(QKeySequence::New);
    QAction *openAction = m_fileMenu->addAction(tr("&Open…"), this,
                                                &StartWindow::openDocumentRequested);
    openAction->setShortcut(QKeySequence::Open);

    setMinimumSize(640, 360);
    resize(820, 440);
}

QString StartWindow::statusText() const
{
    return m_status->text();
}

void StartWindow::setStatusText(const QString &text)
{
    m_status->setText(text);
}

void StartWindow::addApplicationMenu(ApplicationMenu *menu)
{
    menu->addOpenRecentMenu(m_fileMenu);
    m_fileMenu->addSeparator();
    menu->addQuitAction(m_fileMenu);
    menu->addHelpMenu(m_menuBar);
}

void StartWindow::setRecentDocuments(RecentDocumentsController *recent,
                                     UserInterfaceService *ui)
{
    if (m_recent)
        disconnect(m_recent, nullptr, this, nullptr);
    m_recent = recent;
    m_ui = ui;
    if (m_recent)
        connect(m_recent, &RecentDocumentsController::recordsChanged, this,
                &StartWindow::reloadRecentDocuments);
    reloadRecentDocuments();
}

void StartWindow::setRevealAvailable(bool available)
{
    m_revealAvailable = available;
    updateRecentButtons();
}

void StartWindow::reloadRecentDocuments()
{
    const QString selected = selectedRecentPath();
    m_recentModel->clear();
    if (!m_recent)
        return;
    const QLocale locale;
    for (const RecentDocument &record : m_recent->arrangedObjects()) {
        auto *item = new QStandardItem(record.url);
        const QString path = record.fullURL.isLocalFile() ? record.fullURL.toLocalFile()
                                                          : record.fullURL.toString();
        item->setData(path, BackupTableCell::PathRole);
        item->setToolTip(path);
        item->setData(record.modDate ? locale.toString(*record.modDate, QLocale::ShortFormat)
                                     : QString(),
                      BackupTableCell::DateRole);
        item->setData(record.fileSize ? tr("%1 MB").arg(*record.fileSize, 0, 'f',
                                                        *record.fileSize < 10 ? 1 : 0)
                                      : QString(),
                      BackupTableCell::SizeRole);
        m_recentModel->appendRow(item);
        if (path == selected)
            m_recentList->setCurrentIndex(item->index());
    }
    updateRecentButtons();
}

QString StartWindow::selectedRecentPath() const
{
    const QModelIndexList rows = m_recentList->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? QString() : rows.first().data(BackupTableCell::PathRole).toString();
}

bool StartWindow::checkExists(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    if (m_ui) {
        Alert alert;
        alert.style = AlertStyle::Informational;
        alert.title = tr("Database not found");
        alert.text = tr("The selected database file was not found at the stored URL. Make "
                        "sure the file exists or if it resides on an external volume, that "
                        "this volume is mounted.");
        alert.buttons = {tr("Ok")};
        alert.window = this;
        m_ui->alert(alert);
    }
    return false;
}

void StartWindow::openDatabase()
{
    const QString path = selectedRecentPath();
    if (path.isEmpty() || !checkExists(path))
        return;
    Q_EMIT openRecentRequested(path);
}

void StartWindow::showDatabaseInFinder()
{
    const QString path = selectedRecentPath();
    if (path.isEmpty() || !m_revealAvailable || !checkExists(path))
        return;
    Q_EMIT revealRequested(path);
}

void StartWindow::orderFrontMainWindow()
{
    show();
    raise();
    activateWindow();
}

void StartWindow::updateRecentButtons()
{
    const bool any = !selectedRecentPath().isEmpty();
    m_openRecentButton->setEnabled(any);
    m_revealButton->setEnabled(any && m_revealAvailable);
}

void StartWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowIconChange)
        updateIcon();
    QWidget::changeEvent(event);
}

void StartWindow::updateIcon()
{
    const QIcon icon = windowIcon();
    m_icon->setPixmap(icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    m_icon->setVisible(!icon.isNull());
}

} // namespace tessivar
