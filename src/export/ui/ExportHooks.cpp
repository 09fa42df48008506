#include "export/ui/ExportHooks.h"

#include "export/ExportSelection.h"
#include "export/ui/DocumentPrinting.h"
#include "export/ui/EVExportTabular.h"
#include "mainwindow/EVDocument.h"
#include "mainwindow/NeighbourServices.h"

namespace tessivar::ExportHooks {

void install(NeighbourServices &neighbours, const Services &services)
{
    neighbours.windowFactories.insert(
        QStringLiteral("EVExportTabular"), [services](EVDocument &document) -> QObject * {
            EVExportTabular::Services sheet;
            sheet.ui = services.ui;
            sheet.preferences = services.preferences;
            sheet.options = services.options;
            return new EVExportTabular(&document, sheet);
        });
    neighbours.printCommand = [services](NeighbourServices::PrintCommand command,
                                         EVDocument &document, QObject *window) {
        DocumentPrinting *printing =
            DocumentPrinting::of(document, {services.preferences, services.options});
        auto *widget = qobject_cast<QWidget *>(window);
        if (command == NeighbourServices::PrintCommand::PageSetup) {
            printing->pageSetup(widget);
            return;
        }
        printing->print(widget, ExportSelection::focusedList(document));
    };
}

} // namespace tessivar::ExportHooks
