#pragma once

#include "store/ObjectId.h"

#include <QList>

namespace tessivar {

class EVDocument;

// The records a document's export, copy or print covers: its selected sessions, or its
// recordings (the selected ones from two on, else every one the list shows). GUI thread.
namespace ExportSelection {

QList<ObjectId> records(const EVDocument &document, bool withRecordings);

} // namespace ExportSelection
} // namespace tessivar
