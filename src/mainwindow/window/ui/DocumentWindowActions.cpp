/*
 * Builds the document window's menu entries for the document actions listed by the neighbour
 * services and gives the document's commands access to the group, session and recording lists.
 * Each action is placed by a flag and by its rule: the Edit menu when flagged and found, otherwise
 * the Recording or Session menu. Every entry calls its handler with the document and this window,
 * and is remembered by action name. The selection helpers turn object ids into table rows through
 * the models' rowOf and idAt and select whole rows.
 */
#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "mainwindow/document/DocumentActions.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/sidebar/ui/SidebarView.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

#include <algorithm>

// The commands of later parts in the document window's Session and Recording menus, and
// what the document's commands read and move of the window's lists.

namespace tessivar {

namespace {

// Recording commands sit in the Recording menu, all others in the Session menu.
bool isRecordingCommand(const QString &action)
{
    using Rule = DocumentActions::Rule;
    switch (DocumentActions::standard().rule(action)) {
    case Rule::Recordings:
    case Rule::RecordingCoordinates:
    case Rule::OpenWith:
        return true;
    default:
        return false;
    }
}

// The index list is taken by value and sorted by row, so ids come out in list order whatever order
// the selection model reports.
QList<ObjectId> idsOfRows(const RecordTableModel *model, QModelIndexList rows)
{
    std::sort(rows.begin(), rows.end());
    QList<ObjectId> ids;
    ids.reserve(rows.size());
    for (const QModelIndex &index : std::as_const(rows))
        ids << model->idAt(index.row());
    return ids;
}

// Ids not shown in the model are skipped. Each row is selected across all columns, and the current
// index moves to the lowest row without changing the selection; an empty or unmatched list clears
// the selection and leaves the current index and scroll position alone.
void selectIds(RecordTableModel *model, QItemSelectionModel *selection, QTableView *table,
               const QList<ObjectId> &ids, bool scroll)
{
    QItemSelection rows;
    QModelIndex first;
    for (const ObjectId &id : ids) {
        const int row = model->rowOf(id);
        if (row < 0)
            continue;
        const QModelIndex index = model->index(row, 0);
        rows.select(index, index);
        if (!first.isValid() || row < first.row())
            first = index;
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first.isValid()) {
        selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        if (scroll && table)
            table->scrollTo(first);
    }
}

} // namespace

void EVDocumentWindow::buildDocumentActionMenus()
{
    m_recordingMenu = menuBar()->addMenu(tr("&Recording"));
    m_recordingMenu->setObjectName(QStringLiteral("recordingMenu"));
    if (!m_services.neighbours)
        return;
    bool sessionSeparated = false;
    QMenu *editMenu = nullptr;
    // The Edit menu is found by its translated title, and the last match wins; when none is found,
    // actions flagged for it fall through to the Session or Recording menu below.
    for (QAction *item : menuBar()->actions())
        if (item->menu() && item->menu()->title() == tr("&Edit"))
            editMenu = item->menu();
    for (const NeighbourServices::DocumentAction &entry :
         m_services.neighbours->documentActions) {
        if (entry.editMenu && editMenu) {
            if (entry.separatorBefore)
                editMenu->addSeparator();
            QAction *action = editMenu->addAction(entry.title);
            action->setObjectName(entry.action);
            if (entry.standardKey)
                action->setShortcut(QKeySequence::StandardKey(entry.standardKey));
            // The handler is copied into the slot; a trigger without a document or handler does
            // nothing.
            connect(action, &QAction::triggered, this, [this, handler = entry.handler] {
                if (m_document && handler)
                    handler(*m_document, this);
            });
            m_documentActions.insert(entry.action, action);
            continue;
        }
        const bool recording = isRecordingCommand(entry.action);
        QMenu *menu = recording ? m_recordingMenu : m_sessionMenu;
        // The session menu opens with the type and flag menus.
        if ((!recording && !sessionSeparated) || entry.separatorBefore)
            menu->addSeparator();
        sessionSeparated = sessionSeparated || !recording;
        QAction *action = menu->addAction(entry.title);
        action->setObjectName(entry.action);
        connect(action, &QAction::triggered, this, [this, handler = entry.handler] {
            if (m_document && handler)
                handler(*m_document, this);
        });
        m_documentActions.insert(entry.action, action);
    }
    // The Recording menu is hidden when no command landed in it.
    m_recordingMenu->menuAction()->setVisible(!m_recordingMenu->isEmpty());
}

QWidget *EVDocumentWindow::sessionPaneHeader() const
{
    return m_sessionPaneHeader;
}

void EVDocumentWindow::addSessionPaneTool(QWidget *tool)
{
    // Before the condense button, which stays last.
    m_sessionPaneTools->insertWidget(m_sessionPaneTools->count() - 1, tool);
}

void EVDocumentWindow::selectGroup(const IndexPath &path)
{
    // An empty path or one that leads nowhere clears the group selection instead of keeping a
    // stale group.
    const QModelIndex index =
        path.isEmpty() ? QModelIndex() : m_groups->indexForPath(path.indexes());
    if (!index.isValid()) {
        m_groupSelection->clearSelection();
        return;
    }
    m_groupSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_groupView->scrollTo(index);
}

void EVDocumentWindow::generateSet()
{
    m_chain->generateSet();
}

QList<ObjectId> EVDocumentWindow::selectedSessionIds() const
{
    return idsOfRows(m_sessions, m_sessionSelection->selectedRows());
}

QList<ObjectId> EVDocumentWindow::shownSessionIds() const
{
    return m_sessions->ids();
}

QList<ObjectId> EVDocumentWindow::shownRecordingIds() const
{
    return m_recordings->ids();
}

void EVDocumentWindow::selectSessions(const QList<ObjectId> &ids, bool scroll)
{
    selectIds(m_sessions, m_sessionSelection, m_sessionTable, ids, scroll);
}

void EVDocumentWindow::selectRecordings(const QList<ObjectId> &ids, bool scroll)
{
    selectIds(m_recordings, m_recordingSelection, m_recordingTable, ids, scroll);
}

void EVDocumentWindow::showNewSessions(const QList<ObjectId> &ids)
{
    m_sessions->rearrangeObjects();
    if (!ids.isEmpty())
        selectSessions(ids);
}

void EVDocumentWindow::scrollSessionToVisible(const ObjectId &id, int rowsBelow)
{
    const int row = m_sessions->rowOf(id);
    if (row < 0)
        return;
    // Aims at the row rowsBelow under the session so that rows below it show too: row 8, rowsBelow
    // 3, ten rows gives 11, clamped to 9.
    const int target = std::clamp(row + rowsBelow, 0, m_sessions->rowCount() - 1);
    m_sessionTable->scrollTo(m_sessions->index(target, 0));
}

DocumentWindowSide::FocusedList EVDocumentWindow::focusedList() const
{
    // Only focus inside this window counts, and a widget within a table, such as an open editor,
    // counts as that table.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return FocusedList::None;
    if (focus == m_sessionTable || m_sessionTable->isAncestorOf(focus))
        return FocusedList::Sessions;
    if (focus == m_recordingTable || m_recordingTable->isAncestorOf(focus))
        return FocusedList::Recordings;
    if (focus == m_groupView || m_groupView->isAncestorOf(focus))
        return FocusedList::Sidebar;
    return FocusedList::None;
}

} // namespace tessivar
