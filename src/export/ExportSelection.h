#pragma once

#include "export/TablePrinting.h"
#include "store/ObjectId.h"

#include <QList>

namespace tessivar {

class EVDocument;

// The records a document's export, copy or print covers, as its window lists them: the
// selected sessions, or the recordings (the selected ones from two on, else every one the
// list shows, after its filter). Without a window, the document's own selection. GUI thread.
namespace ExportSelection {

QList<ObjectId> records(const EVDocument &document, bool withRecordings);
// The list of the document's window that has the keyboard focus (None without a window, or
// when the sidebar or another control has it).
TablePrinting::FocusedList focusedList(const EVDocument &document);

} // namespace ExportSelection
} // namespace tessivar
