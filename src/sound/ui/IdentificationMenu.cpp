#include "sound/ui/IdentificationMenu.h"

#include "mainwindow/DocumentSelection.h"
#include "mainwindow/EVDocument.h"
#include "services/UserInterfaceService.h"
#include "sound/ResultImport.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace tessivar {

IdentificationMenu::IdentificationMenu(QMenu *menu, EVDocument *document,
                                       IdentificationController *controller,
                                       ResultImportQueue *imports, UserInterfaceService *ui,
                                       OptionsSource options)
    : QObject(menu),
      m_document(document),
      m_controller(controller),
      m_ui(ui),
      m_options(std::move(options))
{
    m_window = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    menu->addSeparator();
    const auto add = [menu](const QString &text, const QString &name) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        return action;
    };
    m_identify = add(tr("Identify Species"), QStringLiteral("identifySpecies"));
    m_identify->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    m_import = add(tr("Import Results"), QStringLiteral("importResults"));
    m_feedingBuzz = add(tr("Detect Feeding Buzzes…"), QStringLiteral("detectFeedingBuzz"));
    m_feedingBuzz->setEnabled(false);

    connect(m_identify, &QAction::triggered, this, [this] {
        m_controller->setOptions(m_options());
        m_controller->identifySpecies(m_document->selection()->selectedRecordingRecords());
    });
    connect(m_import, &QAction::triggered, this, [this] {
        m_controller->setOptions(m_options());
        m_controller->importResults(m_document->selection()->selectedSessionRecords(),
                                    m_document->selection()->selectedRecordingRecords());
    });
    connect(m_controller, &IdentificationController::userMessage, this,
            [this](const QString &text) { tell(tr("Species identification"), text); });
    connect(imports, &ResultImportQueue::importFinished, this,
            &IdentificationMenu::importFinished);
    connect(m_document->selection(), &DocumentSelection::selectedRecordingsChanged, this,
            &IdentificationMenu::updateActions);
    updateActions();
}

void IdentificationMenu::updateActions()
{
    const bool any = !m_document->selection()->selectedRecordings().isEmpty();
    m_identify->setEnabled(any);
    m_import->setEnabled(any);
}

void IdentificationMenu::tell(const QString &title, const QString &text)
{
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = title;
    alert.text = text;
    alert.window = m_window;
    m_ui->alert(alert);
}

void IdentificationMenu::importFinished(const ResultImportReport &report)
{
    // A clean import only gets the desktop notification; remarks need the user.
    if (report.hasRemarks())
        tell(tr("Result import"), report.text());
}

} // namespace tessivar
