#include "ui/DocumentWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>

namespace tessivar {

DocumentWindow::DocumentWindow(const QString &filePath, QWidget *parent)
    : QMainWindow(parent), m_filePath(filePath),
      m_mainSplitter(new QSplitter(Qt::Horizontal, this)),
      m_listSplitter(new QSplitter(Qt::Vertical, m_mainSplitter)),
      m_groupView(new QTreeView(m_mainSplitter)),
      m_sessionTable(new QTableView(m_listSplitter)),
      m_recordingTable(new QTableView(m_listSplitter))
{
    setWindowTitle(QFileInfo(filePath).fileName());
    setWindowFilePath(filePath);
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_groupView->setObjectName(QStringLiteral("groupView"));
    m_groupView->setHeaderHidden(true);
    m_sessionTable->setObjectName(QStringLiteral("sessionTable"));
    m_recordingTable->setObjectName(QStringLiteral("recordingTable"));
    for (QTableView *table : {m_sessionTable, m_recordingTable}) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        table->setAlternatingRowColors(true);
    }

    m_listSplitter->addWidget(m_sessionTable);
    m_listSplitter->addWidget(m_recordingTable);
    m_mainSplitter->insertWidget(0, m_groupView);
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    m_mainSplitter->setSizes({220, 780});
    setCentralWidget(m_mainSplitter);
    resize(1000, 640);
}

void DocumentWindow::closeForGood()
{
    m_closing = true;
    close();
}

void DocumentWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The document may refuse (running tasks, unsaved changes kept), so only ask.
    event->ignore();
    Q_EMIT closeRequested();
}

} // namespace tessivar
