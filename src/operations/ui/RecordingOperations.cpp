/*
 * Registers the recording tools as named document actions and implements the two that need more
 * than one call: KML export and lengths from file sizes. installRecordingOperations appends each
 * action with an identifier, a translated title and a handler that receives the document and the
 * window it was invoked from. The KML export keeps its style accessory on the stack for the length
 * of the save panel. The duration reset reads file sizes on the global thread pool and posts
 * progress and the result back to the GUI thread. attachRecordingOperations then disables the map
 * command in each window while no map hook exists.
 */
#include "operations/ui/RecordingOperations.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "operations/RecordingTimes.h"
#include "operations/ui/EVBatchSpeciesReplace.h"
#include "operations/ui/EVRecordingTimeAdjust.h"
#include "operations/ui/EVSessionTimeAdjust.h"
#include "operations/ui/EVTimeStampFilename.h"
#include "operations/ui/SessionOperations.h"
#include "services/UserInterfaceService.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QThreadPool>

#include <memory>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingOperations", text);
}

// Null when the window object is not a widget, so sheets then get a null parent.
QWidget *windowWidget(QObject *window)
{
    return qobject_cast<QWidget *>(window);
}

// The window widget is appended as the last constructor argument, and open() returns at once; the
// sheet is not deleted here.
template <typename Sheet, typename... Args>
void openSheet(QObject *window, Args &&...args)
{
    auto *sheet = new Sheet(std::forward<Args>(args)..., windowWidget(window));
    sheet->open();
}

} // namespace

// The item order matters: style() maps index 1 to unstyled, so inserting an item before it changes
// the exported style.
KmlStyleAccessory::KmlStyleAccessory(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kmlStyleAccessory"));
    setFixedSize(300, 40);
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("kmlStyle"));
    m_style->addItem(tr("Standard export with styled description"));
    m_style->addItem(tr("Export with unstyled description"));
    m_style->setGeometry(10, 5, 280, 30);
}

RecordingCoordinates::KmlStyle KmlStyleAccessory::style() const
{
    // Any index other than 1 gives Styled, including -1 when the combo box has no current item.
    return m_style->currentIndex() == 1 ? RecordingCoordinates::KmlStyle::Unstyled
                                        : RecordingCoordinates::KmlStyle::Styled;
}

namespace RecordingOperations {

QString createKLMForRecordings(EVDocument &document, UserInterfaceService &ui, QObject *window,
                               const std::function<void()> &beep)
{
    // The accessory is a local, which works because savePanel returns the chosen path
    // synchronously, before the accessory is destroyed.
    KmlStyleAccessory accessory;
    PanelRequest request;
    request.title = tr("Export as KML");
    request.nameFilters = {tr("KML files (*.kml)")};
    request.accessory = &accessory;
    request.window = window;
    QString path = ui.savePanel(request);
    // An empty path means the panel was cancelled; nothing is written and no alert is shown.
    if (path.isEmpty())
        return {};
    // The match ignores case, so "map.KML" is kept while "map" becomes "map.kml".
    if (!path.endsWith(QStringLiteral(".kml"), Qt::CaseInsensitive))
        path += QStringLiteral(".kml");
    // The selection is read after the panel closes, so the export uses what is selected at that
    // moment.
    const Status written = RecordingCoordinates::saveKml(
        path, document.selection()->selectedRecordingRecords(), accessory.style());
    if (written)
        return path;
    if (beep)
        beep();
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = tr("Export error");
    alert.text = tr("Couldn't write KML file to the selected destination.");
    alert.buttons = {tr("Ok")};
    alert.window = window;
    ui.alert(alert);
    return {};
}

// The plan is built from the selection on the GUI thread before the worker starts, and the sheet's
// range is its item count.
QProgressDialog *resetRecordingsDuration(EVDocument &document, QWidget *window,
                                         std::function<void(int changed)> done)
{
    const QList<RecordingTimes::DurationItem> plan =
        RecordingTimes::durationPlan(document.selection()->selectedRecordingRecords());
    auto *sheet = new QProgressDialog(tr("Reading file sizes…"), QString(), 0,
                                      int(plan.size()), window);
    sheet->setObjectName(QStringLiteral("durationProgress"));
    sheet->setWindowTitle(tr("Reset Recording Durations"));
    sheet->setWindowModality(Qt::WindowModal);
    // With no cancel button, and with auto close and auto reset off, the sheet stays at its
    // maximum until the completion step closes it. WA_DeleteOnClose then deletes it.
    sheet->setCancelButton(nullptr);
    sheet->setMinimumDuration(0);
    sheet->setAutoClose(false);
    sheet->setAutoReset(false);
    sheet->setAttribute(Qt::WA_DeleteOnClose, true);
    sheet->setValue(0);
    sheet->show();
    // The sheet can be closed, or the document destroyed, while the worker is still running, so
    // every posted step checks these guards first.
    QPointer<QProgressDialog> guard(sheet);
    QPointer<EVDocument> target(&document);
    QThreadPool::globalInstance()->start([plan, guard, target, done = std::move(done)] {
        const QList<qint64> sizes = RecordingTimes::fileSizes(plan, {}, [guard](int count) {
            // Queued to the sheet, so setValue runs on the GUI thread and never on the worker.
            QMetaObject::invokeMethod(
                guard.data(), [guard, count] {
                    if (guard)
                        guard->setValue(count);
                },
                Qt::QueuedConnection);
        });
        // Posted to qApp rather than the sheet, so the durations are still applied and `done`
        // still runs after the sheet is gone. If the document is gone, `changed` stays 0.
        QMetaObject::invokeMethod(
            qApp, [guard, target, plan, sizes, done] {
                int changed = 0;
                if (target)
                    changed = RecordingTimes::applyDurations(*target, plan, sizes);
                if (guard)
                    guard->close();
                if (done)
                    done(changed);
            },
            Qt::QueuedConnection);
    });
    // The returned pointer is only good until the sheet closes itself in the completion step.
    return sheet;
}

} // namespace RecordingOperations

void installRecordingOperations(NeighbourServices &neighbours, const OperationsServices &services)
{
    using Action = NeighbourServices::DocumentAction;
    UserInterfaceService *ui = services.ui;
    const auto beep = [] { QApplication::beep(); };
    // Handlers keep the address of `neighbours`, so it must outlive every registered action.
    const NeighbourServices *hooks = &neighbours;

    neighbours.documentActions << Action{
        QStringLiteral("adjustRecordingTimeFromLogfile"), tr("Times from Log File"),
        [ui, beep](EVDocument &document, QObject *window) {
            RecordingTimes::LogServices log;
            log.ui = ui;
            log.window = window;
            log.beep = beep;
            RecordingTimes::adjustRecordingTimeFromLogfile(document, log);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("adjustRecordingTimeFromFilename"), tr("Times from File Names…"),
        [ui](EVDocument &document, QObject *window) {
            openSheet<EVTimeStampFilename>(window, &document, ui);
        }};
    neighbours.documentActions << Action{
        QStringLiteral("adjustRecordingTime"), tr("Shift Recording Times…"),
        [](EVDocument &document, QObject *window) {
            openSheet<EVRecordingTimeAdjust>(window, &document);
        }};
    neighbours.documentActions << Action{
        QStringLiteral("resetRecordingsDuration"), tr("Lengths from File Sizes"),
        [](EVDocument &document, QObject *window) {
            // No completion callback is given, and the returned sheet is not kept.
            RecordingOperations::resetRecordingsDuration(document, windowWidget(window));
        }};
    neighbours.documentActions << Action{
        QStringLiteral("batchReplaceSpecies"), tr("Change Species of Selection…"),
        [](EVDocument &document, QObject *window) {
            openSheet<EVBatchSpeciesReplace>(window, &document);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("setCoordinatesFromLocation"), tr("Coordinates from Location"),
        [](EVDocument &document, QObject *) {
            RecordingCoordinates::setCoordinatesFromLocation(document);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("showRecordingsInMap"), tr("Show in Map"),
        [hooks](EVDocument &document, QObject *) {
            // Checked again at run time because the hook may be empty even when this action is
            // invoked.
            if (hooks->showMapMarkers)
                hooks->showMapMarkers(document, RecordingCoordinates::mapMarkers(
                                                    document.selection()
                                                        ->selectedRecordingRecords()));
        }};
    neighbours.documentActions << Action{
        QStringLiteral("createKLMForRecordings"), tr("Export as KML…"),
        [ui, beep](EVDocument &document, QObject *window) {
            if (ui)
                RecordingOperations::createKLMForRecordings(document, *ui, window, beep);
        }};
    // Session commands.
    neighbours.documentActions << Action{
        QStringLiteral("adjustSessionTime"), tr("Shift Session Times…"),
        [](EVDocument &document, QObject *window) {
            openSheet<EVSessionTimeAdjust>(window, &document);
        },
        true};
    neighbours.documentActions << Action{
        QStringLiteral("fixEraTimeError"), tr("Fix Recording Years Before 2001"),
        [](EVDocument &document, QObject *) { RecordingTimes::fixEraTimeError(document); }};
}

void attachRecordingOperations(EVDocumentWindow &window, const NeighbourServices &neighbours)
{
    // Added per window, so only windows attached while the hook is empty disable the map command.
    if (!neighbours.showMapMarkers)
        window.documentActions().addRule(QStringLiteral("showRecordingsInMap"),
                                         DocumentActions::Rule::Never);
}

} // namespace tessivar
