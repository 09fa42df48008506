/*
 * Adds species identification, result import and feeding-buzz detection to a menu and routes them
 * to IdentificationController and to a FeedingBuzzDetector owned by this object. Each identify or
 * import first pushes the options m_options returns to the controller. A scan takes two steps:
 * detectFeedingBuzz opens a settings sheet, and accepting it starts the detector behind a progress
 * dialog. m_sheet and m_progress are non-null only while those exist, and updateActions keeps the
 * scan command disabled meanwhile. Messages from the controller, the import queue and the detector
 * reach the user as UserInterfaceService alerts.
 */
#include "sound/ui/IdentificationMenu.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "services/UserInterfaceService.h"
#include "sound/CallAnalysisController.h"
#include "sound/FeedingBuzzDetector.h"
#include "sound/ResultImport.h"
#include "sound/ui/FeedingBuzzSheet.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QProgressDialog>

#include <utility>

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
    // Alerts and sheets attach to the menu's top-level window; without a parent widget, the sheets
    // are application-modal.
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
    // The detector is a child of this object and is destroyed with it.
    m_detector = new FeedingBuzzDetector(this);

    connect(m_identify, &QAction::triggered, this, [this] {
        // Options are read when the action fires, so a change to the options source takes effect
        // on the next command.
        m_controller->setOptions(m_options());
        m_controller->identifySpecies(m_document->selection()->selectedRecordingRecords());
    });
    connect(m_import, &QAction::triggered, this, [this] {
        m_controller->setOptions(m_options());
        m_controller->importResults(m_document->selection()->selectedSessionRecords(),
                                    m_document->selection()->selectedRecordingRecords());
    });
    connect(m_feedingBuzz, &QAction::triggered, this, &IdentificationMenu::detectFeedingBuzz);
    connect(m_detector, &FeedingBuzzDetector::progressChanged, this, [this](int done, int) {
        if (m_progress)
            m_progress->setValue(done);
    });
    connect(m_detector, &FeedingBuzzDetector::finished, this,
            [this](const QList<ObjectId> &, const QStringList &problems) {
                if (m_progress) {
                    m_progress->close();
                    m_progress->deleteLater();
                    m_progress = nullptr;
                }
                updateActions();
                // std::exchange resets the flag, so a later scan started without auto-filter does
                // not filter.
                if (std::exchange(m_autoFilter, false))
                    m_document->filterFeedingBuzzes();
                // Lists at most the first ten unreadable recordings; with 25 problems, only the
                // first 10 appear.
                if (!problems.isEmpty())
                    tell(tr("Feeding buzzes"),
                         tr("These recordings could not be read and were left as they "
                            "were:\n%1").arg(problems.mid(0, 10).join(QLatin1Char('\n'))));
            });
    // Controller messages appear as warnings, hand-over notices as informational alerts.
    connect(m_controller, &IdentificationController::userMessage, this,
            [this](const QString &text) { tell(tr("Species identification"), text); });
    connect(m_controller, &IdentificationController::handedOver, this,
            [this](const QString &text) { tell(tr("Species identification"), text, false); });
    connect(imports, &ResultImportQueue::importFinished, this,
            &IdentificationMenu::importFinished);
    connect(m_document->selection(), &DocumentSelection::selectedRecordingsChanged, this,
            &IdentificationMenu::updateActions);
    updateActions();
}

void IdentificationMenu::followCallFinding(CallAnalysisController *callAnalysis)
{
    // Each finished call-finding run hands its recordings, its table paths and its blocking flag
    // to the controller, with the options current at that moment.
    connect(callAnalysis, &CallAnalysisController::runFinished, this,
            [this](const CallFindingReport &report) {
                m_controller->setOptions(m_options());
                m_controller->callFindingFinished(report.recordings, report.tablePaths,
                                                  report.blocking);
            });
}

void IdentificationMenu::updateActions()
{
    const bool any = !m_document->selection()->selectedRecordings().isEmpty();
    m_identify->setEnabled(any);
    m_import->setEnabled(any);
    // Scanning is also disabled while the settings sheet is open or a scan runs, so only one scan
    // can be set up at a time.
    m_feedingBuzz->setEnabled(any && !m_detector->isRunning() && !m_sheet);
}

void IdentificationMenu::detectFeedingBuzz()
{
    // Ignores the action if it fires while a sheet or a scan already exists.
    if (m_sheet || m_detector->isRunning())
        return;
    m_sheet = new FeedingBuzzSheet(m_window);
    // The sheet frees itself when it closes; the destroyed handler then clears m_sheet and
    // re-enables the command.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(m_sheet, &QDialog::accepted, this, &IdentificationMenu::startFeedingBuzzScan);
    connect(m_sheet, &QObject::destroyed, this, [this] {
        m_sheet = nullptr;
        updateActions();
    });
    updateActions();
    m_sheet->open();
}

void IdentificationMenu::startFeedingBuzzScan()
{
    const FeedingBuzzSettings settings = m_sheet->settings();
    const QList<Recording *> recordings = m_document->selection()->selectedRecordingRecords();
    // If the detector refuses to start, no progress dialog appears and m_autoFilter keeps its
    // value.
    if (!m_detector->feedingBuzzWorker(m_document->managedObjectContext(), recordings,
                                       settings))
        return;
    m_autoFilter = settings.autoFilter;
    // The dialog's maximum is the number of selected recordings, which the done counts from
    // progressChanged step towards; it has no cancel button and stays until the detector finishes.
    m_progress = new QProgressDialog(tr("Searching Feeding buzzes"), QString(), 0,
                                     int(recordings.size()), m_window);
    m_progress->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    m_progress->show();
    updateActions();
}

void IdentificationMenu::tell(const QString &title, const QString &text, bool warning)
{
    Alert alert;
    alert.style = warning ? AlertStyle::Warning : AlertStyle::Informational;
    alert.title = title;
    alert.text = text;
    // The alert carries the menu's window, or null when the menu had no parent widget.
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
