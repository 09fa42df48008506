#pragma once

// An open fixture database in its main window, offscreen, with a scripted user interface
// and neighbour services the test fills.

#include "services/ScriptedUserInterface.h"
#include "support/WaitUntil.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/tables/RecordTableModel.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/inspector/ui/SessionDetailsController.h"
#include "mainwindow/inspector/ui/SessionDetailsPopover.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/sidebar/ui/SidebarView.h"
#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessivar::test {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_home.file(QStringLiteral("Survey.tvr3sql"));
        auto written = FixtureDocument::write(m_path);
        ASSERT_TRUE(written.ok()) << qPrintable(written.errorMessage());
        m_contents = *written;
        openWindow();
    }

    void TearDown() override { closeWindow(); }

    DocumentSettings settings() const
    {
        DocumentSettings s;
        s.documentsFolder = m_home.path();
        s.countryMapper = QVariantMap{{QStringLiteral("Germany"), QStringLiteral("DE")}};
        return s;
    }

    EVDocumentWindow::Services services()
    {
        EVDocumentWindow::Services s;
        s.ui = &m_ui;
        s.neighbours = &m_neighbours;
        s.locationRebuildDelayMs = m_locationDelayMs;
        return s;
    }

    std::unique_ptr<EVDocument> openDocument()
    {
        auto opened = EVDocument::open(m_path, settings());
        EXPECT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        return opened.ok() ? std::move(opened.value()) : nullptr;
    }

    // Opens the document and its window and waits for the first selection to settle.
    void openWindow()
    {
        m_document = openDocument();
        ASSERT_TRUE(m_document);
        m_window = std::make_unique<EVDocumentWindow>(m_document.get(), services());
        m_window->show();
        ASSERT_TRUE(waitUntil([this] {
            return m_window->groupSelection()->hasSelection()
                   && !m_window->selectionChain()->hasPendingWork();
        }));
    }

    void closeWindow()
    {
        m_window.reset();
        m_document.reset();
    }

    QModelIndex groupWhere(const std::function<bool(const QModelIndex &)> &match,
                           const QModelIndex &parent = {}) const
    {
        const QAbstractItemModel *model = m_window->groupView()->model();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            if (match(at))
                return at;
            if (const QModelIndex below = groupWhere(match, at); below.isValid())
                return below;
        }
        return {};
    }

    QModelIndex groupWithIdentifier(const QString &identifier) const
    {
        return groupWhere([&identifier](const QModelIndex &at) {
            return at.data(SidebarTreeModel::IdentifierRole).toString() == identifier;
        });
    }

    QModelIndex groupNamed(const QString &name) const
    {
        return groupWhere([&name](const QModelIndex &at) { return at.data().toString() == name; });
    }

    // Selects a group in the sidebar view as a click would, and waits for the lists.
    bool selectGroup(const QModelIndex &group)
    {
        if (!group.isValid())
            return false;
        m_window->groupView()->selectionModel()->setCurrentIndex(
            group, QItemSelectionModel::ClearAndSelect);
        return settle();
    }

    bool selectSessions(const QSet<ObjectId> &ids)
    {
        const QAbstractItemModel *model = m_window->sessionTable()->model();
        QItemSelection selection;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex at = model->index(row, 0);
            if (ids.contains(at.data(RecordTableModel::ObjectIdRole).value<ObjectId>()))
                selection.select(at, model->index(row, model->columnCount() - 1));
        }
        m_window->sessionTable()->selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect);
        return settle();
    }

    bool settle()
    {
        return waitUntil([this] { return !m_window->selectionChain()->hasPendingWork(); });
    }

    static QSet<ObjectId> listed(const QTableView *table)
    {
        QSet<ObjectId> ids;
        const QAbstractItemModel *model = table->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids.insert(model->index(row, 0).data(RecordTableModel::ObjectIdRole)
                           .value<ObjectId>());
        return ids;
    }
    QSet<ObjectId> listedSessions() const { return listed(m_window->sessionTable()); }
    QSet<ObjectId> listedRecordings() const { return listed(m_window->recordingTable()); }

    TempHome m_home;
    QString m_path;
    FixtureContents m_contents;
    ScriptedUserInterface m_ui;
    NeighbourServices m_neighbours;
    int m_locationDelayMs = 2000;
    std::unique_ptr<EVDocument> m_document;
    std::unique_ptr<EVDocumentWindow> m_window;
};

} // namespace tessivar::test
