/*
 * Registers the report windows with the document's neighbour services. Each factory takes a
 * document, builds the matching window object and hands it back as a QObject.
 */
#include "reports/ui/ReportHooks.h"

#include "mainwindow/document/NeighbourServices.h"
#include "reports/ui/ActivityChartPanel.h"
#include "reports/ui/EVActivityReporter.h"
#include "reports/ui/EVSessionCompare.h"

namespace tessivar::ReportHooks {

void install(NeighbourServices &neighbours, const ReportServices &services)
{
    // The lambda keeps its own copy of the services struct, so it does not rely on the caller's
    // variable living on. The pointers and functions inside that copy still must stay usable for
    // every document.
    neighbours.windowFactories.insert(ActivityReportKind,
                                      [services](EVDocument &document) -> QObject * {
                                          auto *reporter =
                                              new EVActivityReporter(&document, services);
                                          // The chart panel is built on the reporter. The factory
                                          // returns only the reporter, so the panel's pointer is
                                          // not kept here.
                                          new ActivityChartPanel(reporter, services);
                                          return reporter;
                                      });
    neighbours.windowFactories.insert(SessionCompareKind,
                                      [](EVDocument &document) -> QObject * {
                                          return new EVSessionCompare(&document);
                                      });
}

} // namespace tessivar::ReportHooks
