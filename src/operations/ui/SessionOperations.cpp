#include "operations/ui/SessionOperations.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "operations/SessionTools.h"
#include "operations/ui/EVDBConsistencyAssistant.h"
#include "operations/ui/SessionToolsController.h"
#include "platform/FileManager.h"
#include "services/UserInterfaceService.h"

#include <QCoreApplication>
#include <QTimer>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionOperations", text);
}

// A save that failed keeps the change in the document; the user is told why.
void reportSave(const Status &saved, const OperationsServices &services, QObject *window)
{
    if (saved || !services.ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = tr("The change could not be saved");
    alert.text = saved.errorMessage();
    alert.window = window;
    services.ui->alert(alert);
}

} // namespace

void installSessionOperations(NeighbourServices &neighbours, const OperationsServices &services)
{
    using Action = NeighbourServices::DocumentAction;
    const OperationsServices s = services;
    neighbours.documentActions << Action{
        QStringLiteral("showSessionInFinder"), tr("Show in File Browser"),
        [s](EVDocument &document, QObject *window) {
            if (s.files && s.ui)
                SessionTools::showSessionInFinder(document, *s.files, *s.ui, window);
        }};
    neighbours.documentActions << Action{
        QStringLiteral("removeLocationFromSession"), tr("Remove Location"),
        [s](EVDocument &document, QObject *window) {
            reportSave(SessionTools::removeLocationFromSession(document), s, window);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("removeProjectFromSession"), tr("Remove from Project"),
        [s](EVDocument &document, QObject *window) {
            reportSave(SessionTools::removeProjectFromSession(document), s, window);
        }};
    neighbours.documentActions << Action{
        QStringLiteral("resetSessionUpload"), tr("Reset Activity Upload Mark"),
        [](EVDocument &document, QObject *) { SessionTools::resetSessionUpload(document); }};
    neighbours.documentActions << Action{
        QStringLiteral("showLogfile"), tr("Show Log File"),
        [](EVDocument &, QObject *window) {
            if (SessionToolsController *tools = SessionToolsController::of(window))
                tools->showLogfile();
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("repairFilelocations"), tr("Repair Session Folders…"),
        [](EVDocument &, QObject *window) {
            if (SessionToolsController *tools = SessionToolsController::of(window))
                tools->repairFilelocations();
        }};

    // The database check opens from the Database menu and checks at once.
    neighbours.windowFactories.insert(
        EVDBConsistencyAssistant::Layout, [s](EVDocument &document) -> QObject * {
            auto *window = dynamic_cast<EVDocumentWindow *>(document.windowSide());
            if (!window)
                return nullptr;
            auto *check = new EVDBConsistencyAssistant(&document, window, s.ui);
            QTimer::singleShot(0, check, &EVDBConsistencyAssistant::runDiagnosis);
            return check;
        });
}

void attachSessionOperations(EVDocumentWindow &window, const OperationsServices &services)
{
    if (!SessionToolsController::of(&window))
        new SessionToolsController(&window, services);
}

} // namespace tessivar
