#include "export/ExportSelection.h"

#include "export/EVData2CSVExport.h"
#include "mainwindow/EVDocument.h"

namespace tessivar::ExportSelection {

QList<ObjectId> records(const EVDocument &document, bool withRecordings)
{
    if (!withRecordings)
        return document.selectedSessions();
    return EVData2CSVExport::exportedRecordings(document.selectedRecordings(),
                                                document.recordingSet());
}

} // namespace tessivar::ExportSelection
