/*
 * Registers, under each class's layout name, a factory that builds the call browser or the
 * recording-details content for a given document.
 */
#include "browser/ui/BrowserHooks.h"

#include "browser/ui/EVFileBrowser.h"
#include "browser/ui/EVRecDetails.h"
#include "mainwindow/document/NeighbourServices.h"

namespace tessivar::BrowserHooks {

void install(NeighbourServices &neighbours, const BrowserServices &services)
{
    // Each lambda keeps its own copy of the services struct; the pointers inside it still refer to
    // the application's objects.
    neighbours.windowFactories.insert(EVFileBrowser::LayoutName,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVFileBrowser(&document, services);
                                      });
    neighbours.windowFactories.insert(EVRecDetails::LayoutName,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVRecDetails(&document, services);
                                      });
}

} // namespace tessivar::BrowserHooks
