/*
 * Registers Copy, Paste and the session-temperature copy and paste as document actions on
 * NeighbourServices. Each action's lambda captures the PasteboardServices by value. At each call
 * it builds the service struct that DocumentPasteboard or SessionTemperatures expects, adding the
 * application beep. For the temperature actions it also adds the document's pasteboard as owner
 * and the invoking window.
 */
#include "operations/ui/PasteboardOperations.h"

#include "mainwindow/document/NeighbourServices.h"
#include "operations/DocumentPasteboard.h"
#include "operations/SessionTemperatures.h"

#include <QApplication>
#include <QKeySequence>

namespace tessivar {

namespace {

// Copies the application's services into DocumentPasteboard's struct and asks
// DocumentPasteboard::of for the document's pasteboard; this runs anew on every action.
DocumentPasteboard *pasteboardOf(EVDocument &document, const PasteboardServices &services)
{
    DocumentPasteboard::Services s;
    s.pasteboards = services.pasteboards;
    s.ui = services.ui;
    s.beep = [] { QApplication::beep(); };
    s.copyPreset = services.copyPreset;
    s.exportString = services.exportString;
    return DocumentPasteboard::of(document, s);
}

SessionTemperatures::Services temperatureServices(EVDocument &document, QObject *window,
                                                  const PasteboardServices &services)
{
    SessionTemperatures::Services s;
    s.pasteboards = services.pasteboards;
    // The owner is the same document pasteboard that Copy and Paste use.
    s.owner = pasteboardOf(document, services);
    s.ui = services.ui;
    s.beep = [] { QApplication::beep(); };
    s.window = window;
    return s;
}

} // namespace

void installPasteboardOperations(NeighbourServices &neighbours,
                                 const PasteboardServices &services)
{
    using Action = NeighbourServices::DocumentAction;
    // Copy ignores the window argument; Paste passes it on to the pasteboard.
    Action copy{QStringLiteral("copy"), QApplication::translate("PasteboardOperations", "Copy"),
                [services](EVDocument &document, QObject *) {
                    pasteboardOf(document, services)->copy();
                },
                true};
    // editMenu and standardKey place the action in the Edit menu with the platform's usual
    // shortcut, such as Ctrl+C.
    copy.editMenu = true;
    copy.standardKey = QKeySequence::Copy;
    Action paste{QStringLiteral("paste"),
                 QApplication::translate("PasteboardOperations", "Paste"),
                 [services](EVDocument &document, QObject *window) {
                     pasteboardOf(document, services)->paste(window);
                 }};
    paste.editMenu = true;
    paste.standardKey = QKeySequence::Paste;
    neighbours.documentActions.append(copy);
    neighbours.documentActions.append(paste);
    // The temperature actions set neither editMenu nor a standard key.
    neighbours.documentActions.append(
        {QStringLiteral("copySessionTemperatures"),
         QApplication::translate("PasteboardOperations", "Copy Session Temperatures"),
         [services](EVDocument &document, QObject *window) {
             SessionTemperatures::copySessionTemperatures(
                 document, temperatureServices(document, window, services));
         },
         true});
    neighbours.documentActions.append(
        {QStringLiteral("pasteSessionTemperatures"),
         QApplication::translate("PasteboardOperations", "Paste Session Temperatures"),
         [services](EVDocument &document, QObject *window) {
             SessionTemperatures::pasteSessionTemperatures(
                 document, temperatureServices(document, window, services));
         }});
}

} // namespace tessivar
