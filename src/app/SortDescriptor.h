#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

// One sort key of a stored sort order, such as the order of locations in lists. The text
// form is "+key" (ascending) or "-key" (descending), comma-separated, e.g.
// "+locationName,+city". Plain value; any thread.
struct SortDescriptor {
    QString key;
    bool ascending = true;

    friend bool operator==(const SortDescriptor &, const SortDescriptor &) = default;
};

QString serializeSortDescriptors(const QList<SortDescriptor> &descriptors);

// Null when the text is not in the form above (empty keys, missing sign, stray commas).
std::optional<QList<SortDescriptor>> parseSortDescriptors(const QString &text);

} // namespace tessivar
