/*
 * Registers in the neighbour services the window factories for the tabular export sheet, the
 * activity upload and the collection upload, and the document window's print command. Each lambda
 * copies the Services by value and builds the window's own services from them when a window is
 * made. The lambdas that read preferences do so each time they are called, so later changes to the
 * preferences are picked up.
 */
#include "export/ui/ExportHooks.h"

#include "export/ExportSelection.h"
#include "export/ui/DocumentPrinting.h"
#include "export/ui/EVActivityDBWindowController.h"
#include "export/ui/EVExportTabular.h"
#include "export/ui/EVUploadController.h"
#include "services/MakerWebSite.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"

#include <QDir>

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
    // The uploads read the maker's addresses and account each time they start.
    neighbours.windowFactories.insert(
        EVActivityDBWindowController::Layout, [services](EVDocument &document) -> QObject * {
            EVActivityDBWindowController::Services upload;
            upload.ui = services.ui;
            upload.preferences = services.preferences;
            // With null preferences the address is an empty QUrl.
            upload.address = [preferences = services.preferences] {
                return preferences ? MakerWebSite::activityUploadAddress(*preferences) : QUrl();
            };
            return new EVActivityDBWindowController(&document, upload);
        });
    neighbours.windowFactories.insert(
        EVUploadController::Layout, [services](EVDocument &document) -> QObject * {
            EVUploadController::Services upload;
            upload.ui = services.ui;
            upload.files = services.files;
            // The account is built from the maker's collection account in the preferences at each
            // call. With null preferences it stays a default-constructed Account.
            upload.account = [preferences = services.preferences] {
                CollectionUpload::Account account;
                if (preferences) {
                    const MakerWebSite::CollectionAccount maker =
                        MakerWebSite::collectionAccount(*preferences);
                    account = {maker.address, maker.user, maker.password};
                }
                return account;
            };
            // The system temporary path is always non-empty, so the controller's directory check
            // decides whether it can be used.
            upload.temporaryDirectory = [] { return QDir::tempPath(); };
            return new EVUploadController(&document, upload);
        });
    neighbours.printCommand = [services](NeighbourServices::PrintCommand command,
                                         EVDocument &document, QObject *window) {
        DocumentPrinting *printing =
            DocumentPrinting::of(document, {services.preferences, services.options});
        // The window may not be a widget, and the cast then gives null, which is handed on to the
        // printing calls.
        auto *widget = qobject_cast<QWidget *>(window);
        if (command == NeighbourServices::PrintCommand::PageSetup) {
            printing->pageSetup(widget);
            return;
        }
        // Print… prints the list that has focus in the document, as picked by ExportSelection.
        printing->print(widget, ExportSelection::focusedList(document));
    };
}

} // namespace tessivar::ExportHooks
