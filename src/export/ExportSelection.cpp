/*
 * Builds the record list and focus that the document's export, copy and print commands work from.
 * records asks the document's window first and falls back to the document's own selection only
 * when there is none. exportStringWithFields feeds that list into the engine's text export, and
 * focusedList maps the window's focus onto TablePrinting's enum.
 */
#include "export/ExportSelection.h"

#include "export/EVData2CSVExport.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"

namespace tessivar::ExportSelection {

QList<ObjectId> records(const EVDocument &document, bool withRecordings)
{
    const DocumentWindowSide *window = document.windowSide();
    // Sessions go out as selected. Only recordings pass through exportedRecordings, which chooses
    // between the selection and the shown set.
    if (!withRecordings)
        return window ? window->selectedSessionIds() : document.selectedSessions();
    if (window)
        return EVData2CSVExport::exportedRecordings(window->selectedRecordingIds(),
                                                    window->shownRecordingIds());
    return EVData2CSVExport::exportedRecordings(document.selectedRecordings(),
                                                document.recordingSet());
}

QString exportStringWithFields(EVDocument &document, const QStringList &fields,
                               bool withRecordings, const ExportOptions &options)
{
    // records is computed on every call, so the copied text follows the selection at that moment.
    // The engine runs on the document's managed context, on the calling thread.
    return tessivar::exportStringWithFields(*document.managedObjectContext(),
                                            records(document, withRecordings), fields,
                                            withRecordings, options);
}

TablePrinting::FocusedList focusedList(const EVDocument &document)
{
    const DocumentWindowSide *window = document.windowSide();
    if (!window)
        return TablePrinting::FocusedList::None;
    switch (window->focusedList()) {
    case DocumentWindowSide::FocusedList::Sessions:
        return TablePrinting::FocusedList::Sessions;
    case DocumentWindowSide::FocusedList::Recordings:
        return TablePrinting::FocusedList::Recordings;
    // Every other enumerator of the window's focus maps to None, so nothing is printed for it.
    default:
        return TablePrinting::FocusedList::None;
    }
}

} // namespace tessivar::ExportSelection
