#pragma once

#include "store/FetchRequest.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

// Stored sort orders, such as the order of locations in lists, keep the store's sort keys in
// a text form: "+key" (ascending) or "-key" (descending), comma-separated, e.g.
// "+locationName,+city". Plain functions; any thread.

QString serializeSortDescriptors(const QList<SortDescriptor> &descriptors);

// Null when the text is not in the form above (empty keys, missing sign, stray commas).
std::optional<QList<SortDescriptor>> parseSortDescriptors(const QString &text);

} // namespace tessivar
