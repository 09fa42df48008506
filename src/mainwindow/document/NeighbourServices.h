#pragma once

#include "store/ObjectId.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QObject;

namespace tessivar {

class EVDocument;

// The services of other parts of the program that the application shell and the document
// reach by name: the recorder-card watcher, the windows of the taxa, graphs and locations
// editors, and the display transformers the lists use. Each later part fills its hook; an
// empty hook means "not available yet". Owned by the program entry; GUI thread only.
struct NeighbourServices {
    // Window layouts of the child windows a document opens, one per kind and document.
    static inline const QString SpeciesList = QStringLiteral("EVSpeciesList");
    static inline const QString SpeciesTree = QStringLiteral("EVSpeciesTree");
    static inline const QString TaxonEditor = QStringLiteral("EVTaxonEditor");
    static inline const QString NocturnalActivity = QStringLiteral("NocturnalActivity");
    static inline const QString TemperatureGraph = QStringLiteral("EVTemperatureGraph");
    static inline const QString YearlyGraph = QStringLiteral("EVYearlyGraph");
    static inline const QString LocationsWindow = QStringLiteral("LocationsWindow");
    static inline const QString GeoLocate = QStringLiteral("GeoLocateController");

    // Names under which the lists find their value transformers.
    static inline const QString VisibleValueTransformer =
        QStringLiteral("VisibleValueTransformer");
    static inline const QString ExcludedValueTransformer =
        QStringLiteral("ExcludedValueTransformer");
    static inline const QString GeoValueTransformer = QStringLiteral("GeoValueTransformer");
    static inline const QString SpeciesAvailable = QStringLiteral("SpeciesAvailable");

    // Makes a child window of `kind` for a document (its delegate); null when unavailable.
    using WindowFactory = std::function<QObject *(EVDocument &document)>;
    using ValueTransformer = std::function<QVariant(const QVariant &value)>;

    // Recorder cards: whether one is mounted and the text of its size for the card button.
    std::function<bool()> hasSDCard;
    std::function<QString()> sdCardSizeText;
    // Starts the recorder-card watcher (posts card arrivals and removals).
    std::function<void()> startCardWatcher;
    // The card menu's commands and the log-file import, for a document and its window.
    // An empty hook leaves their menu items disabled.
    enum class CardCommand {
        ShowCard,          // opens the card in the file browser
        EjectCard,
        FormatCard,        // asks first
        ImportFromCard,    // the card's log (a panel when there is no card)
        ImportFromLogFile, // always asks for a log file or card folder
    };
    std::function<void(CardCommand command, EVDocument &document, QObject *window)> cardCommand;
    // File > Import from Tessivar 2…: sessions from the previous major version's database
    // into the document. Empty: the menu item stays disabled.
    std::function<void(EVDocument &document, QObject *window)> importTessivar2Database;
    // File > Import Recorder Folders… of a document window: asks for recorder folders and
    // imports each as a session. Empty: the menu item is disabled.
    std::function<void(EVDocument &document, QObject *window)> importFolderRecorder;
    // Opens the recorder firmware update window.
    std::function<void()> showFirmwareUpdateWindow;
    // Calls `changed` on the GUI thread after every card arrival and removal ("SDCardAdded",
    // "SDCardRemoved") until `context` is destroyed or the connection is broken.
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> changed)>
        observeCards;

    // What the two tables of a document window hand on. Each receives the document and the
    // records selected when the key was pressed, in table order; an empty hook does nothing.
    using SelectionAction =
        std::function<void(EVDocument &document, const QList<ObjectId> &selected)>;
    // Delete or forward delete in the session table.
    SelectionAction removeSession;
    // Delete or forward delete in the recordings table (asks whether to delete the files).
    SelectionAction deleteRecordings;
    // Return in the recordings table: shows or hides the recording details.
    SelectionAction showRecordingDetails;
    // Sound files dropped onto a session's row; false when they were not taken.
    std::function<bool(EVDocument &document, const QStringList &paths, const ObjectId &session)>
        addRecordingsFromArray;
    // File > Page Setup… and File > Print… of a document window; what prints follows the
    // list that has the keyboard focus (DocumentWindowSide::focusedList(); none: a blank
    // page). An empty hook leaves both menu items disabled.
    enum class PrintCommand { PageSetup, Print };
    std::function<void(PrintCommand command, EVDocument &document, QObject *window)>
        printCommand;
    // The outside identification program that takes call-measurement tables; empty: none.
    std::function<QString()> identificationProgram;
    // The map window of a document: closes any open one, opens a new one and shows these
    // markers ({"lat", "lon"} in decimal degrees). Empty: no map; "showRecordingsInMap"
    // stays disabled.
    std::function<void(EVDocument &document, const QVariantList &markers)> showMapMarkers;

    // Commands of later parts on a document's sessions and recordings. Each document
    // window lists them, in this order, in its "Session" menu, or in its "Recording" menu
    // when DocumentActions' rule for the action needs selected recordings, and enables them
    // by those rules (by action name); the window's documentAction() finds them by name.
    // The handler gets the document and its window (the parent of sheets and alerts).
    using DocumentActionHandler = std::function<void(EVDocument &document, QObject *window)>;
    struct DocumentAction {
        QString action;               // "showSessionInFinder": the name the rules go by
        QString title;                // the menu item, localised
        DocumentActionHandler handler;
        bool separatorBefore = false; // starts a new section of its menu
        // In the "Edit" menu instead (Copy, Paste), with this QKeySequence::StandardKey
        // as its shortcut (0: none).
        bool editMenu = false;
        int standardKey = 0;
    };
    QList<DocumentAction> documentActions;

    QHash<QString, WindowFactory> windowFactories;
    QHash<QString, ValueTransformer> valueTransformers;

    QObject *makeWindow(const QString &kind, EVDocument &document) const
    {
        const WindowFactory factory = windowFactories.value(kind);
        return factory ? factory(document) : nullptr;
    }
    // The transformer registered under `name`; the identity when there is none.
    QVariant transform(const QString &name, const QVariant &value) const
    {
        const ValueTransformer transformer = valueTransformers.value(name);
        return transformer ? transformer(value) : value;
    }

    // The card button's state: enabled with the card's size while a card is mounted,
    // otherwise disabled and titled "---".
    struct CardButton {
        bool enabled = false;
        QString title = QStringLiteral("---");
    };
    CardButton cardButtonState() const
    {
        if (!hasSDCard || !hasSDCard())
            return {};
        return {true, sdCardSizeText ? sdCardSizeText() : QString()};
    }
};

} // namespace tessivar
