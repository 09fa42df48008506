#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace tessivar {

enum class AlertStyle { Informational, Warning, Critical };

// An alert: a short title, one explanatory sentence and its buttons, the first being the
// default. With a `window` it is a sheet on that window (window-modal), else it is
// application-modal.
struct Alert {
    AlertStyle style = AlertStyle::Warning;
    QString title;
    QString text;
    QStringList buttons;     // empty: one "Ok" button
    int cancelButton = -1;   // the button that Escape chooses; -1: none
    QObject *window = nullptr;
    // With a text, a check box under the text ("Do not show this again"); its state is
    // written to `suppressed` when the alert closes.
    QString suppressionText;
    bool *suppressed = nullptr;
};

// An open or save panel. `nameFilters` as Qt writes them ("Logs (*.txt)").
struct PanelRequest {
    QString title;
    QString directory;
    QString fileName;        // suggested name (save panel)
    QStringList nameFilters;
    bool chooseDirectories = false;
    // Open panels: a file or a folder may be chosen (a folder by choosing it, or the
    // folder shown).
    bool chooseFilesAndDirectories = false;
    bool allowsMultipleSelection = false;
    QObject *window = nullptr;
    // A widget shown under the panel's own controls (file type, options); it stays its
    // owner's. It finds the panel as its window() while shown.
    QObject *accessory = nullptr;
    QString message;         // a line over the panel's controls; empty: none
};

// The one way code asks the user something: alerts, sheets, open and save panels. The
// application uses the window implementation; tests use ScriptedUserInterface, which
// answers without a window. Calls block until answered; GUI thread only.
class UserInterfaceService {
public:
    virtual ~UserInterfaceService() = default;

    // Index of the chosen button in `alert.buttons`; -1 when dismissed without a choice.
    virtual int alert(const Alert &alert) = 0;

    // Chosen paths; empty when cancelled.
    virtual QStringList openPanel(const PanelRequest &request) = 0;

    // Chosen path; empty when cancelled.
    virtual QString savePanel(const PanelRequest &request) = 0;
};

} // namespace tessivar
