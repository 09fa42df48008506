#pragma once

#include "mainwindow/document/ui/ChildWindowController.h"
#include "operations/ConsistencyCheck.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class QFrame;
class QLabel;
class QTableWidget;
class QToolButton;

namespace tessivar {

class EVDocumentWindow;
class UserInterfaceService;

// The database check of one document: lists the sessions of All Sessions (as the session
// list shows them) whose sample date lies more than a day from their start or stop, that
// have no location or, when asked, recordings outside their night, and takes the user to a
// listed session in the main window. The check runs on a worker; the window never waits.
// One per document, owned by the document's window; GUI thread only.
class EVDBConsistencyAssistant : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVDBConsistencyAssistant");

    EVDBConsistencyAssistant(EVDocument *document, EVDocumentWindow *window,
                             UserInterfaceService *ui);

    // "<name> - DB Check"
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    QCheckBox *includeRecordingCheck() const { return m_includeRecordingCheck; }
    QCheckBox *ignoreMissingLocation() const { return m_ignoreMissingLocation; }
    QTableWidget *resultTable() const { return m_table; }
    const QList<ConsistencyCheck::Row> &results() const { return m_rows; }
    bool isChecking() const { return m_check.isRunning() || m_waitingForList; }

    // Shows All Sessions in the main window, then checks its sessions (once the list is
    // there) on a worker; "No errors" when none is listed.
    void runDiagnosis();
    // Selects the session of the first selected result row in the main window, alone, and
    // scrolls to it (after All Sessions is listed, when it was not).
    void gotoSession();
    void showHelp();
    QFrame *helpPopover() const { return m_helpPopover; }

Q_SIGNALS:
    // A check finished and its rows are shown.
    void diagnosisShown();

private:
    void checkListedSessions();
    void showRows(const QList<ConsistencyCheck::Row> &rows, const QString &error);
    // Runs `then` once the main window lists All Sessions; at once when it does already.
    void whenAllSessionsListed(std::function<void()> then);

    QPointer<EVDocumentWindow> m_window;
    UserInterfaceService *m_ui;
    ConsistencyCheck m_check;
    QList<ConsistencyCheck::Row> m_rows;
    bool m_waitingForList = false;
    QCheckBox *m_includeRecordingCheck = nullptr;
    QCheckBox *m_ignoreMissingLocation = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_help = nullptr;
    QFrame *m_helpPopover = nullptr;
};

} // namespace tessivar
