#pragma once

#include <QString>

namespace tessivar {

class EVDocument;
struct BrowserServices;

// The links from the call browser and the recording-details pane to the selected
// recordings' sound files: shown in the file manager, or opened with the application the
// recordings table's "Open with" menu names. GUI thread.
namespace RecordingFileLinks {

// Shows the files selected in their folders; false when nothing is selected or there is no
// file manager.
bool reveal(const EVDocument &document, const BrowserServices &services);
// Opens the files through the document window's recordings table; false without a window,
// without a selection or when a file could not be opened.
bool open(EVDocument &document);
// The "Open with" title for the open button's tool tip; empty without the application.
QString openWithTitle(const BrowserServices &services);

} // namespace RecordingFileLinks
} // namespace tessivar
