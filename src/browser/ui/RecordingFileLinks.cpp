/*
 * Turns the document's current selection into its recordings' sound paths. Reveal hands them to
 * the file service; open hands them to the recordings-table operation.
 */
#include "browser/ui/RecordingFileLinks.h"

#include "browser/BrowserRecordings.h"
#include "browser/ui/BrowserServices.h"
#include "mainwindow/document/EVDocument.h"
#include "operations/ui/RecordingFileOperations.h"
#include "services/ApplicationServices.h"

namespace tessivar::RecordingFileLinks {

bool reveal(const EVDocument &document, const BrowserServices &services)
{
    // Dereferences the document's selection, so the document must have one.
    return showRecordingFiles(services.files,
                              BrowserRecordings::soundPaths(*document.selection()));
}

bool open(EVDocument &document)
{
    // The recordings table's menu knows the application that takes the files.
    return openRecordingFiles(document, BrowserRecordings::soundPaths(*document.selection()));
}

QString openWithTitle(const BrowserServices &services)
{
    // Without an application service the tool tip gets an empty title.
    return services.application ? services.application->openWithMenuTitle() : QString();
}

} // namespace tessivar::RecordingFileLinks
