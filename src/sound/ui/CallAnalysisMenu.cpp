/*
 * Adds four call-analysis actions to a menu and connects them to CallAnalysisController slots.
 * Their enabled state follows the document's selection and the search-calls progress row, and
 * updateActions recomputes it whenever either changes. The controller's linearStarted,
 * linearProgress and runFinished signals open, advance and close a modal progress sheet, so
 * m_sheet is non-null only between a start and the end of that run.
 */
#include "sound/ui/CallAnalysisMenu.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "sound/CallAnalysisController.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QProgressDialog>

namespace tessivar {

CallAnalysisMenu::CallAnalysisMenu(QMenu *menu, EVDocument *document,
                                   CallAnalysisController *controller)
    : QObject(menu), m_document(document), m_controller(controller)
{
    // The sheet is modal to the menu's top-level window; if the menu has no parent widget,
    // m_window stays null and the sheet becomes application-modal.
    m_window = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    menu->addSeparator();
    const auto add = [menu](const QString &text, const QString &name, const QKeySequence &key) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        return action;
    };
    m_findCalls = add(tr("Find Calls"), QStringLiteral("otherFindCalls"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_cancel = add(tr("Cancel Call Finding"), QStringLiteral("cancelCallAnalysis"),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period));
    m_reset = add(tr("Reset Recordings"), QStringLiteral("resetRecordings"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    m_clean = add(tr("Clean Results"), QStringLiteral("cleanResults"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));

    // With m_controller as the context object, these connections drop if the controller is
    // destroyed first.
    connect(m_findCalls, &QAction::triggered, m_controller,
            [this] { m_controller->otherFindCalls(); });
    connect(m_cancel, &QAction::triggered, m_controller,
            &CallAnalysisController::cancelCallAnalysis);
    connect(m_reset, &QAction::triggered, m_controller,
            &CallAnalysisController::resetRecordings);
    connect(m_clean, &QAction::triggered, m_controller,
            &CallAnalysisController::cleanResults);

    connect(m_document->selection(), &DocumentSelection::selectedRecordingsChanged, this,
            &CallAnalysisMenu::updateActions);
    connect(m_document->workQueues()->searchCallsRow(), &ProgressRowModel::changed, this,
            &CallAnalysisMenu::updateActions);
    connect(m_controller, &CallAnalysisController::linearStarted, this,
            &CallAnalysisMenu::showProgressSheet);
    connect(m_controller, &CallAnalysisController::linearProgress, this,
            [this](int done, int) {
                if (m_sheet)
                    m_sheet->setValue(done);
            });
    // Clearing m_sheet makes later linearProgress signals no-ops until the next linearStarted.
    connect(m_controller, &CallAnalysisController::runFinished, this, [this] {
        if (m_sheet) {
            m_sheet->close();
            m_sheet->deleteLater();
            m_sheet = nullptr;
        }
    });
    // Sets the enabled states before any signal arrives.
    updateActions();
}

void CallAnalysisMenu::showProgressSheet(int total)
{
    // A null cancel text gives the dialog no cancel button, so a run is cancelled only through the
    // menu's Cancel action.
    m_sheet = new QProgressDialog(tr("Searching calls"), QString(), 0, total, m_window);
    m_sheet->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    // The sheet appears at once, and with auto-close and auto-reset off, reaching `total` neither
    // hides nor resets it: only runFinished closes it.
    m_sheet->setMinimumDuration(0);
    m_sheet->setAutoClose(false);
    m_sheet->setAutoReset(false);
    m_sheet->setValue(0);
    m_sheet->show();
}

void CallAnalysisMenu::updateActions()
{
    const bool selected = !m_document->selection()->selectedRecordings().isEmpty();
    m_findCalls->setEnabled(selected);
    m_reset->setEnabled(selected);
    m_clean->setEnabled(selected);
    // Cancel follows the queue row's working state, not the selection, so it stays usable after
    // the selection is cleared.
    m_cancel->setEnabled(m_document->workQueues()->searchCallsRow()->isWorking());
}

} // namespace tessivar
