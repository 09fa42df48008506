#include "browser/ui/BrowserHooks.h"

#include "browser/ui/EVFileBrowser.h"
#include "mainwindow/NeighbourServices.h"

namespace tessivar::BrowserHooks {

void install(NeighbourServices &neighbours, const BrowserServices &services)
{
    neighbours.windowFactories.insert(EVFileBrowser::LayoutName,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVFileBrowser(&document, services);
                                      });
}

} // namespace tessivar::BrowserHooks
