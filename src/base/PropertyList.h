#pragma once

// Owning libplist nodes and writing them out: what the files kept as property lists (species
// sets, the watch list, archived colours) share. Any thread.

#include <QByteArray>

#include <plist/plist.h>

#include <memory>

namespace tessivar {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
// Owns a node and, with it, all the nodes below it.
using PlistPtr = std::unique_ptr<void, PlistFree>;

namespace PropertyList {

// `node` written as an XML property list.
QByteArray toXml(plist_t node);
// `node` written as a binary property list.
QByteArray toBinary(plist_t node);

} // namespace PropertyList
} // namespace tessivar
