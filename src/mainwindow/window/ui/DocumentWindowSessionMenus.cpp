/*
 * Builds the window's Session menu around two SharedMenu objects for session types and flags,
 * taken from the application or, failing that, created for this window, and binds them to the
 * document through a SessionMenus object. The same two SharedMenuView menus appear in the menu bar
 * and in the session table's context menu. SessionMenus refreshes both after each session
 * selection the chain handles and updates the flag labels when the label-name preference changes;
 * it is installed here and again on each activation by changeEvent. setupWindowBehaviour inserts
 * into m_sessionMenu, so this runs first.
 */
#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/inspector/ui/SharedMenuView.h"
#include "services/ApplicationServices.h"
#include "services/Preferences.h"
#include "services/SharedMenu.h"

#include <QMenu>
#include <QMenuBar>

// The document window's "Session" menu: the application's session-type and flag menus,
// served by this document while its window is in front, also in the session table's
// context menu.

namespace tessivar {

namespace {

// Preference key whose changes update the flag labels.
const QString LabelNamesKey = QStringLiteral("uiLabelNames");

} // namespace

void EVDocumentWindow::buildSessionMenus()
{
    // With no application, or a null menu from it, the window falls back to a menu it owns.
    SharedMenu *typeMenu = m_services.application ? m_services.application->typeMenu()
                                                  : nullptr;
    SharedMenu *flagMenu = m_services.application ? m_services.application->flaggedMenu()
                                                  : nullptr;
    // Without an application to share them, the window keeps menus of its own.
    if (!typeMenu)
        typeMenu = new SharedMenu(tr("Session Type"), this);
    if (!flagMenu)
        flagMenu = new SharedMenu(tr("Flag"), this);
    m_sessionMenus = new SessionMenus(m_document, typeMenu, flagMenu, this);

    m_sessionMenu = menuBar()->addMenu(tr("&Session"));
    m_sessionMenu->setObjectName(QStringLiteral("sessionMenu"));
    m_typeMenuView = new SharedMenuView(typeMenu, m_sessionMenu);
    m_typeMenuView->setObjectName(QStringLiteral("typeMenu"));
    m_flagMenuView = new SharedMenuView(flagMenu, m_sessionMenu);
    m_flagMenuView->setObjectName(QStringLiteral("flaggedMenu"));
    m_sessionMenu->addMenu(m_typeMenuView);
    m_sessionMenu->addMenu(m_flagMenuView);

    m_sessionTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_sessionTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) {
                // No menu opens without selected sessions; the temporary menu holds the same view
                // objects as the menu bar.
                if (m_document->selectedSessions().isEmpty())
                    return;
                QMenu menu(m_sessionTable);
                menu.addMenu(m_typeMenuView);
                menu.addMenu(m_flagMenuView);
                // exec blocks until the menu closes; the position is mapped from the viewport,
                // since a scroll area reports context-menu positions in viewport coordinates.
                menu.exec(m_sessionTable->viewport()->mapToGlobal(position));
            });

    // With m_sessionMenus as context object, the connection ends when it is deleted.
    connect(m_chain, &SelectionChain::sessionSelectionHandled, m_sessionMenus, [this] {
        m_sessionMenus->updateTypeMenu();
        m_sessionMenus->updateFlagMenu();
    });
    if (m_services.preferences) {
        Preferences *preferences = m_services.preferences;
        connect(preferences, &Preferences::valueChanged, m_sessionMenus,
                [this, preferences](const QString &key) {
                    // Changes to any other preference key are ignored.
                    if (key != LabelNamesKey)
                        return;
                    m_sessionMenus->updateFlagLabels(
                        DocumentSettings::labelNamesFromPreferenceValue(
                            preferences->value(LabelNamesKey)));
                });
    }
    // A new window comes to the front.
    m_sessionMenus->install();
}

} // namespace tessivar
