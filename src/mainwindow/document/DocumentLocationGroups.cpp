/*
 * Adapts an open document to the document-free LOCATIONS rebuild: its closing state, the version
 * browser and the sort preference become Options, which go on with the document's context.
 */
#include "mainwindow/document/DocumentLocationGroups.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/LocationGroups.h"
#include "services/Preferences.h"

namespace tessivar::LocationGroups {

Status updateLocationsInSidebar(EVDocument &document, const Preferences *preferences)
{
    if (document.isClosing())
        return {};
    Options options;
    if (preferences)
        options.locationSortOrder = preferences->sortDescriptors(QStringLiteral("LocationSortOrder"));
    const auto &versions = document.settings().isInVersionsMode;
    options.readOnly = versions && versions();
    return updateLocationsInSidebar(*document.managedObjectContext(), options);
}

} // namespace tessivar::LocationGroups
