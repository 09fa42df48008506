/*
 * Wires the card menu of document windows. After the card hooks are installed, one formatter is
 * made for the watcher and a single command handler is stored in the neighbour services; each
 * window calls it with the command, its document and itself. The handler captures the watcher, the
 * formatter and a copy of the services, so it outlives this call.
 */
#include "import/ui/CardCommands.h"

#include "import/CardFormatter.h"
#include "import/CardHooks.h"
#include "import/EVSDCardHelper.h"
#include "import/ImportLog.h"
#include "import/ui/ImportPopups.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "services/UserInterfaceService.h"

#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QUrl>
#include <QWidget>

namespace tessivar {

void installCardCommands(NeighbourServices &neighbours, EVSDCardHelper &watcher,
                         const ImportSheetServices &services)
{
    installCardHooks(neighbours, watcher);
    // Parented to the watcher, so the formatter lives as long as the watcher and is deleted with
    // it. Its result is only logged here.
    auto *formatter = new CardFormatter(watcher, CardFormatter::systemOperations(), &watcher);
    QObject::connect(formatter, &CardFormatter::finished, formatter,
                     [](bool ok, const QString &output) {
                         qCInfo(lcImport).noquote()
                             << (ok ? "Recorder card formatted." : "Formatting failed:")
                             << output.trimmed();
                     });
    EVSDCardHelper *card = &watcher;
    neighbours.cardCommand = [card, formatter, services](NeighbourServices::CardCommand command,
                                                         EVDocument &document, QObject *window) {
        using Command = NeighbourServices::CardCommand;
        auto *widget = qobject_cast<QWidget *>(window);
        switch (command) {
        case Command::ImportFromCard:
        case Command::ImportFromLogFile:
        {
            // Both import commands open the same sheet; the last argument is true only for the
            // log-file command.
            ImportSheet *sheet = ImportSheet::importSessionsFromLogfile(
                document, widget, services, command == Command::ImportFromLogFile);
            // One project chosen in the sidebar is the import's project.
            auto *documentWindow = qobject_cast<EVDocumentWindow *>(window);
            if (sheet && documentWindow) {
                const QModelIndexList groups =
                    documentWindow->groupSelection()->selectedIndexes();
                // With no group or several groups chosen, no project is selected here.
                if (groups.size() == 1)
                    sheet->selectProject(
                        groups.first().data(SidebarTreeModel::IdentifierRole).toString());
            }
            return;
        }
        case Command::ShowCard:
            // ShowCard and EjectCard do nothing when no card is present.
            if (card->hasSDCard())
                QDesktopServices::openUrl(QUrl::fromLocalFile(card->pathToSDCard()));
            return;
        case Command::EjectCard:
            if (card->hasSDCard()) {
                const CardFormatter::Operations ops = CardFormatter::systemOperations();
                // Eject is tried only after a successful unmount; an unmount failure is logged and
                // nothing further is done.
                if (const Status unmounted = ops.unmount(card->card()); !unmounted)
                    qCWarning(lcImport).noquote() << unmounted.errorMessage();
                else
                    ops.eject(card->card());
            }
            return;
        case Command::FormatCard: {
            UserInterfaceService *ui = services.ui;
            // The formatter asks and tells through these callbacks, shown over the window that
            // sent the command. Its outcome arrives through the finished connection above.
            formatter->formatAndEjectSDCard(
                [ui, window](const QString &title, const QString &text) {
                    return ImportPopups::confirmFormat(ui, window, title, text);
                },
                [ui, window](const QString &title, const QString &text) {
                    ImportPopups::tell(ui, window, title, text);
                });
            return;
        }
        }
    };
}

} // namespace tessivar
