#pragma once

#include "base/Result.h"

namespace tessivar {

class EVDocument;
class Preferences;

namespace LocationGroups {

// The rebuild of the sidebar's LOCATIONS subtree for an open document: nothing once it is
// closing; read-only while the version browser shows it; locations ordered by the
// preference "LocationSortOrder" (`preferences` may be null: by name). The subtree's own
// rules know no document; this is where a document's state turns into their options.
Status updateLocationsInSidebar(EVDocument &document, const Preferences *preferences);

} // namespace LocationGroups

} // namespace tessivar
