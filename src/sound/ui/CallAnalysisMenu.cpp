#include "sound/ui/CallAnalysisMenu.h"

#include "mainwindow/DocumentSelection.h"
#include "mainwindow/DocumentWorkQueues.h"
#include "mainwindow/EVDocument.h"
#include "mainwindow/ProgressRowModel.h"
#include "sound/CallAnalysisController.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace tessivar {

CallAnalysisMenu::CallAnalysisMenu(QMenu *menu, EVDocument *document,
                                   CallAnalysisController *controller)
    : QObject(menu), m_document(document), m_controller(controller)
{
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
    updateActions();
}

void CallAnalysisMenu::updateActions()
{
    const bool selected = !m_document->selection()->selectedRecordings().isEmpty();
    m_findCalls->setEnabled(selected);
    m_reset->setEnabled(selected);
    m_clean->setEnabled(selected);
    m_cancel->setEnabled(m_document->workQueues()->searchCallsRow()->isWorking());
}

} // namespace tessivar
