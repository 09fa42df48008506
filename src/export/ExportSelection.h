#pragma once

#include "export/ExportOptions.h"
#include "export/TablePrinting.h"
#include "store/ObjectId.h"

#include <QList>
#include <QStringList>

namespace tessivar {

class EVDocument;

// The records a document's export, copy or print covers, as its window lists them: the
// selected sessions, or the recordings (the selected ones from two on, else every one the
// list shows, after its filter). Without a window, the document's own selection. GUI thread.
namespace ExportSelection {

QList<ObjectId> records(const EVDocument &document, bool withRecordings);
// The copy command's text: the engine's text output of the records the document's export
// covers (rows per recording when `withRecordings`), on the document's own context.
QString exportStringWithFields(EVDocument &document, const QStringList &fields,
                               bool withRecordings, const ExportOptions &options);

// The list of the document's window that has the keyboard focus (None without a window, or
// when the sidebar or another control has it).
TablePrinting::FocusedList focusedList(const EVDocument &document);

} // namespace ExportSelection
} // namespace tessivar
