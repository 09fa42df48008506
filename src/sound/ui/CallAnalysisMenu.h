#pragma once

#include <QObject>

class QAction;
class QMenu;
class QProgressDialog;
class QWidget;

namespace tessivar {

class CallAnalysisController;
class EVDocument;

// The call-analysis commands of a document window's Analysis menu, with their keys: find
// calls, reset and clean the results of the selected recordings, and cancel call finding.
// The commands act on the document's selection, never on a window's; they are enabled
// only while recordings are selected (cancel: while call finding works). Owned by the
// menu; GUI thread only.
class CallAnalysisMenu : public QObject {
    Q_OBJECT
public:
    // Appends the commands to `menu`; `controller` and `document` must outlive it.
    CallAnalysisMenu(QMenu *menu, EVDocument *document, CallAnalysisController *controller);

    QAction *findCallsAction() const { return m_findCalls; }
    QAction *resetAction() const { return m_reset; }
    QAction *cleanAction() const { return m_clean; }
    QAction *cancelAction() const { return m_cancel; }

    // The sheet the user waits behind during a blocking run; null otherwise.
    QProgressDialog *progressSheet() const { return m_sheet; }

private:
    void updateActions();
    void showProgressSheet(int total);

    EVDocument *m_document;
    CallAnalysisController *m_controller;
    QAction *m_findCalls = nullptr;
    QAction *m_reset = nullptr;
    QAction *m_clean = nullptr;
    QAction *m_cancel = nullptr;
    QWidget *m_window = nullptr;
    QProgressDialog *m_sheet = nullptr;
};

} // namespace tessivar
