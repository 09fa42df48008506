#include "ui/StartWindow.h"

#include "ui/ApplicationMenu.h"

#include <QApplication>
#include <QEvent>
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
      m_menuBar(new QMenuBar(this)), m_fileMenu(m_menuBar->addMenu(tr("&File")))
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

    auto *layout = new QVBoxLayout(this);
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

    layout->setMenuBar(m_menuBar);
    // Shortcuts of this window only: each document window has its own.
    QAction *newAction = m_fileMenu->addAction(tr("&New Database…"), this,
                                               &StartWindow::newDocumentRequested);
    newAction->setShortcut(QKeySequence::New);
    QAction *openAction = m_fileMenu->addAction(tr("&Open…"), this,
                                                &StartWindow::openDocumentRequested);
    openAction->setShortcut(QKeySequence::Open);

    setMinimumSize(420, 340);
    resize(520, 400);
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
