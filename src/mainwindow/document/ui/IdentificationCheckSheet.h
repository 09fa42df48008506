#pragma once

class QWidget;

namespace tessivar {

class EVDocument;
class IdentificationCacheCheck;
class UserInterfaceService;

// The last step of a database window's set-up: the species consistency check, with a small
// progress sheet on `window` while the search runs on a worker, and the alert "Species
// entries fixed" when entries were restored. The check is a child of `window`; null
// without a document context. GUI thread only.
IdentificationCacheCheck *runSpeciesConsistencyCheck(QWidget *window, EVDocument &document,
                                                    UserInterfaceService *ui);

} // namespace tessivar
