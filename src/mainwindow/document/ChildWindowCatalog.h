#pragma once

#include "services/UserInterfaceService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessivar {

class Recording;

// The analysis, report and editor windows a document opens: each kind's action name,
// window layout (the kind's name among the neighbour services' window factories), menu
// title, what must be selected for it and how it is opened. Also the file list the
// recordings table hands to species identification. Stateless; GUI thread (it reads
// records of the main context).
class ChildWindowCatalog {
public:
    enum class Requirement {
        None,
        Session,
        Recording,
        SessionAndInternet,
        TwoSessions // exactly two sessions selected
    };
    enum class Opening {
        OncePerDocument, // brought to the front when open, made anew once it closed
        AlwaysNew,       // a new window each time
        Kept,            // made once, kept and shown again for the document's whole life
        Sheet            // a document-modal sheet on the main window, kept and shown again
    };

    // The step the document runs once the window is shown.
    enum class AfterShowing {
        None,
        ShowPlot,      // the temperature graph draws its plot
        UpdateGraph,   // the call-parameter plot draws its source recordings
        TestLocations, // the activity upload checks the sessions' locations
        EvaluateSelectedSessions // the microphone-test evaluation takes the sessions
    };

    struct Kind {
        QString action;      // "showYearlyActivity", ...
        QString layout;      // "EVYearlyGraph", ...
        QString title;       // the menu item, localised
        Requirement requirement = Requirement::None;
        Opening opening = Opening::OncePerDocument;
        int showDelayMs = 0; // the window is shown this much later
        // Told when brought to the front (broughtToFront) to renew what it shows.
        bool refreshOnFront = false;
        // Handed the document's selected recordings before it is shown.
        bool takesSelectedRecordings = false;
        AfterShowing afterShowing = AfterShowing::None;
    };

    // Every kind, in menu order.
    static const QList<Kind> &kinds();
    static const Kind *kindForAction(const QString &action);
    static const Kind *kindForLayout(const QString &layout);

    struct Selection {
        bool hasSessions = false;
        bool hasRecordings = false;
        bool internetReachable = false;
        bool browsingVersions = false;
        bool hasTwoSessions = false; // exactly two sessions selected
    };
    // Whether the kind's action may run now (a factory must exist too, checked elsewhere).
    // Answered by the document's action table, which is built from this catalog and so
    // defines it beside itself.
    static bool isEnabled(const Kind &kind, const Selection &selection);

    // The call-measurement files of the selected recordings, in selection order: for each
    // recording that has a call count and whose session's folder exists, the recording's
    // file in that folder with the extension "csv", when that file exists. nullopt when
    // nothing is selected (show noRecordingsAlert() then); an empty list needs no alert.
    static std::optional<QStringList> selectedFiles(const QList<Recording *> &selected);
    static Alert noRecordingsAlert();
};

} // namespace tessivar
