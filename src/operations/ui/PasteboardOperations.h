#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tessivar {

class EVDocument;
class Pasteboards;
class UserInterfaceService;
struct NeighbourServices;

// What copy and paste need of the application; every pointer must outlive the hooks.
struct PasteboardServices {
    Pasteboards *pasteboards = nullptr;  // required: the application's one
    UserInterfaceService *ui = nullptr;  // required
    // The user default "CPPreset"; invalid when absent.
    std::function<QVariant()> copyPreset;
    // The export engine's text table of a document's selection; empty: no text flavour.
    std::function<QString(EVDocument &document, const QStringList &fields,
                          bool withRecordings)> exportString;
};

// Puts Copy and Paste into the document windows' Edit menu and the temperature copy and
// paste into their Session menu. Once, at start-up; GUI thread.
void installPasteboardOperations(NeighbourServices &neighbours,
                                 const PasteboardServices &services);

} // namespace tessivar
