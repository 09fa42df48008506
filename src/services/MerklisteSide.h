#pragma once

#include <QVariantMap>

namespace tessivar {

// What the application delegate asks of the watch-list window, which a window library
// implements: show it, and add an entry (keys "filename", "session", "dateString",
// "database") for which the user then types a comment. GUI thread only.
class MerklisteSide {
public:
    virtual ~MerklisteSide() = default;

    virtual void showMerkliste() = 0;
    virtual void addEntryToMerkliste(const QVariantMap &entry) = 0;
};

} // namespace tessivar
