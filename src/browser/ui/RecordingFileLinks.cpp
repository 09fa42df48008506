#include "browser/ui/RecordingFileLinks.h"

#include "browser/BrowserRecordings.h"
#include "browser/ui/BrowserServices.h"
#include "mainwindow/EVDocument.h"
#include "mainwindow/ui/EVDocumentWindow.h"
#include "mainwindow/ui/OpenWithMenu.h"
#include "mainwindow/ui/RecordingTableView.h"
#include "platform/FileManager.h"
#include "services/ApplicationServices.h"

namespace tessivar::RecordingFileLinks {

bool reveal(const EVDocument &document, const BrowserServices &services)
{
    const QStringList files = BrowserRecordings::soundPaths(*document.selection());
    if (!services.files || files.isEmpty())
        return false;
    return services.files->showItems(files);
}

bool open(EVDocument &document)
{
    // The recordings table's menu knows the application that takes the files.
    auto *window = dynamic_cast<EVDocumentWindow *>(document.windowSide());
    RecordingTableView *table = window ? window->recordingTable() : nullptr;
    OpenWithMenu *menu = table ? table->openWithMenu() : nullptr;
    const QStringList files = BrowserRecordings::soundPaths(*document.selection());
    if (!menu || files.isEmpty())
        return false;
    menu->setFiles(files);
    return menu->openSoundFiles();
}

QString openWithTitle(const BrowserServices &services)
{
    return services.application ? services.application->openWithMenuTitle() : QString();
}

} // namespace tessivar::RecordingFileLinks
