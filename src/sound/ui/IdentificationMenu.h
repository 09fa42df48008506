#pragma once

#include "sound/IdentificationController.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QProgressDialog;
class QWidget;

namespace tessivar {

class CallAnalysisController;
class EVDocument;
class FeedingBuzzDetector;
class FeedingBuzzSheet;
class ResultImportQueue;
class UserInterfaceService;
struct ResultImportReport;

// The identification commands of a document window's Analysis menu: hand the selected
// recordings' call-measurement tables to the identification program, and import the
// result files of the selected recordings, and scan them for feeding buzzes (settings
// sheet, then the scan on a worker behind a progress sheet). Shows the controller's
// messages and the import's and scan's remarks. Owned by the menu; GUI thread only.
class IdentificationMenu : public QObject {
    Q_OBJECT
public:
    using OptionsSource = std::function<IdentificationController::Options()>;

    // Appends the commands to `menu`; `document`, `controller`, `imports` and `ui` must
    // outlive it. `options` is read each time a command starts.
    IdentificationMenu(QMenu *menu, EVDocument *document, IdentificationController *controller,
                       ResultImportQueue *imports, UserInterfaceService *ui,
                       OptionsSource options);

    // After each call-finding run of `callAnalysis` the tables go to the identification
    // program (with "AutoImportResults"), with the options of that moment.
    void followCallFinding(CallAnalysisController *callAnalysis);

    QAction *identifyAction() const { return m_identify; }
    QAction *importAction() const { return m_import; }
    QAction *feedingBuzzAction() const { return m_feedingBuzz; }
    FeedingBuzzSheet *feedingBuzzSheet() const { return m_sheet; }
    QProgressDialog *progressSheet() const { return m_progress; }
    FeedingBuzzDetector *feedingBuzzDetector() const { return m_detector; }

private:
    void updateActions();
    void tell(const QString &title, const QString &text, bool warning = true);
    void importFinished(const ResultImportReport &report);
    void detectFeedingBuzz();
    void startFeedingBuzzScan();

    EVDocument *m_document;
    IdentificationController *m_controller;
    UserInterfaceService *m_ui;
    OptionsSource m_options;
    QWidget *m_window = nullptr;
    QAction *m_identify = nullptr;
    QAction *m_import = nullptr;
    QAction *m_feedingBuzz = nullptr;
    FeedingBuzzDetector *m_detector = nullptr;
    FeedingBuzzSheet *m_sheet = nullptr;
    QProgressDialog *m_progress = nullptr;
    // Whether the running scan ends by showing only the feeding buzzes.
    bool m_autoFilter = false;
};

} // namespace tessivar
