/*
 * Routes a hand-off from the environment window to its analysis. run checks the columns, finds or
 * makes the analyser or plausibility window, passes the bundle over and starts the analysis.
 * Windows are kept in the main window's child-window registry or, when there is no main window, in
 * a dynamic property on the document. makeWindow stores a window in the same place openWindow
 * looks, so a later hand-off reuses the window.
 */
#include "analyses/ui/AnalysisHandOffs.h"

#include "analyses/ui/EVCSVAnalyser.h"
#include "analyses/ui/EVRedOzoPlausible.h"
#include "base/SafeFile.h"
#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "services/SimpleAlert.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace tessivar::AnalysisHandOffs {

namespace {

// Starts a window's analysis a moment after it shows. A newer hand-off to the same window
// replaces a start still waiting, so no start runs on the bundle of a later hand-off (which
// would compute twice and alert twice).
void startSoon(QObject *window, std::function<void()> start)
{
    // The timer is found by its object name among direct children only, so each window has at most
    // one start waiting.
    auto *timer = window->findChild<QTimer *>(QStringLiteral("handOffStart"),
                                              Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(window);
        timer->setObjectName(QStringLiteral("handOffStart"));
        timer->setSingleShot(true);
        timer->setInterval(StartDelayMs);
    }
    // Dropping the earlier connection discards a start that has not yet run, together with the
    // values its lambda captured.
    QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    // The window is the connection's context, so the start is dropped if the window is destroyed
    // first.
    QObject::connect(timer, &QTimer::timeout, window, std::move(start));
    timer->start();
}

// Without a main window (tests, tools) the document itself remembers its windows.
QByteArray keptProperty(const QString &layout)
{
    // Example: layout "EVCSVAnalyser" gives the property name "tessivarEVCSVAnalyser".
    return "tessivar" + layout.toLatin1();
}

template <typename Window>
Window *openWindow(EVDocument &document)
{
    // The registry wins whenever the document's window side is a main window that has one; the
    // property is used only without a registry.
    auto *main = dynamic_cast<EVDocumentWindow *>(document.windowSide());
    if (ChildWindowRegistry *registry = main ? main->childWindows() : nullptr) {
        const QList<QObject *> open = registry->windowsOfKind(Window::Layout);
        // When several windows of one kind are registered, the last one receives the hand-off.
        return open.isEmpty() ? nullptr : qobject_cast<Window *>(open.last());
    }
    return qobject_cast<Window *>(
        document.property(keptProperty(Window::Layout)).template value<QObject *>());
}

template <typename Window>
Window *makeWindow(EVDocument &document, const AnalysesServices &services)
{
    auto *main = dynamic_cast<EVDocumentWindow *>(document.windowSide());
    // The parent may be null when there is no main window.
    auto *window = new Window(&document, services, main);
    // Made a top-level window even though it has a parent widget.
    window->setWindowFlag(Qt::Window);
    if (ChildWindowRegistry *registry = main ? main->childWindows() : nullptr) {
        registry->addWindowController(Window::Layout, window);
    } else {
        document.setProperty(keptProperty(Window::Layout),
                             QVariant::fromValue<QObject *>(window));
        // Without a registry nothing else owns the window, so it goes when the document is
        // destroyed.
        QObject::connect(&document, &QObject::destroyed, window, &QObject::deleteLater);
    }
    return window;
}

template <typename Window>
Window *receiver(EVDocument &document, const AnalysesServices &services)
{
    Window *open = openWindow<Window>(document);
    return open ? open : makeWindow<Window>(document, services);
}

void showWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void tell(const AnalysesServices &services, QWidget *window, const QString &title,
          const QString &text)
{
    // Without a user interface service the refusal is silent, but the caller still gets false.
    if (services.ui)
        services.ui->alert(simpleAlert(AlertStyle::Warning, title, text, window));
}

bool checked(HandOffAction action, const AnalysisBundle &bundle,
             const AnalysesServices &services, QWidget *window)
{
    switch (HandOff::check(action, bundle.reading)) {
    case HandOff::Refusal::NoDateColumn:
        tell(services, window, QApplication::translate("AnalysisHandOffs",
                                                       "No date/time column selected"),
             QApplication::translate("AnalysisHandOffs",
                                     "Please select a column that contains date/time "
                                     "information before running this analysis."));
        return false;
    case HandOff::Refusal::NoDataColumn:
        tell(services, window,
             QApplication::translate("AnalysisHandOffs", "No data column selected"),
             QApplication::translate("AnalysisHandOffs",
                                     "Please select a column that contains environmental "
                                     "data before running this analysis."));
        return false;
    case HandOff::Refusal::None:
        return true;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

bool saveNightly(const QString &text, const AnalysesServices &services, QWidget *window)
{
    if (!services.ui)
        return false;
    PanelRequest request;
    request.title = QApplication::translate("AnalysisHandOffs", "Save nightly table");
    request.nameFilters = {QApplication::translate("AnalysisHandOffs", "Tables (*.csv *.txt)")};
    request.fileName = QStringLiteral("nightly.csv");
    request.window = window;
    const QString path = services.ui->savePanel(request);
    // An empty path means the panel was cancelled; nothing is written.
    if (path.isEmpty())
        return false;
    // The whole file is written in one step, so a failure does not leave a half-written table at
    // the path.
    const Status written = writeFileAtomically(path, text.toUtf8());
    if (!written.ok()) {
        tell(services, window, QApplication::translate("AnalysisHandOffs", "Saving failed"),
             written.errorMessage());
        return false;
    }
    return true;
}

} // namespace

EVCSVAnalyser *openAnalyser(EVDocument &document)
{
    return openWindow<EVCSVAnalyser>(document);
}

EVRedOzoPlausible *openPlausibility(EVDocument &document)
{
    return openWindow<EVRedOzoPlausible>(document);
}

bool run(HandOffAction action, EVDocument &document, const AnalysesServices &services,
         AnalysisBundle bundle, QWidget *window)
{
    if (!checked(action, bundle, services, window))
        return false;
    // Gap analysis keeps whatever site the bundle already carries.
    if (action != HandOffAction::Gaps)
        bundle.site = HandOff::siteOf(document.selection()->selectedSessionRecords());
    const qsizetype first = HandOff::firstRow(action, bundle.startAt);
    const qsizetype column = bundle.reading.valueColumn;

    if (action == HandOffAction::Plausibility) {
        EVRedOzoPlausible *plausible = receiver<EVRedOzoPlausible>(document, services);
        plausible->setBundle(std::move(bundle));
        showWindow(plausible);
        // The column and first row are captured now, because the bundle has been moved into the
        // window.
        startSoon(plausible, [plausible, column, first] {
            plausible->fillWindHourDataForColumn(column, first);
        });
        return true;
    }

    if (action == HandOffAction::NightlyTable) {
        // Only the text is wanted: an analyser made for it is neither shown nor kept.
        std::unique_ptr<EVCSVAnalyser> fresh;
        // The nightly table reuses an open analyser if there is one, but does not register a new
        // one.
        EVCSVAnalyser *analyser = openAnalyser(document);
        if (!analyser) {
            fresh = std::make_unique<EVCSVAnalyser>(&document, services);
            analyser = fresh.get();
        }
        analyser->setBundle(std::move(bundle));
        const std::optional<QString> text = analyser->nightlyCSVStringForColumn(column, first);
        // No table was produced; a beep is the only signal.
        if (!text) {
            QApplication::beep();
            return false;
        }
        return saveNightly(*text, services, window);
    }

    EVCSVAnalyser *analyser = receiver<EVCSVAnalyser>(document, services);
    // The title is copied because the bundle is moved on the next line.
    const QString title = bundle.dataTitle;
    analyser->setBundle(std::move(bundle));
    switch (action) {
    case HandOffAction::Gaps:
        analyser->saveImageButton()->setEnabled(false);
        showWindow(analyser);
        analyser->resultsTabView()->setCurrentIndex(EVCSVAnalyser::GapsTab);
        // Gaps run at once, without the delayed start.
        analyser->timeGapsInDataStartingAt(first);
        return true;
    case HandOffAction::Statistics: {
        analyser->saveImageButton()->setEnabled(true);
        showWindow(analyser);
        analyser->dataName()->setText(title);
        analyser->resultsTabView()->setCurrentIndex(EVCSVAnalyser::StatisticsTab);
        startSoon(analyser, [analyser, column, first] {
            analyser->calculateDataStatisticsForColumn(column, first);
        });
        return true;
    }
    case HandOffAction::Tether:
        analyser->saveImageButton()->setEnabled(true);
        showWindow(analyser);
        analyser->algoGraphStartingAt(first);
        return true;
    // Plausibility and the nightly table have already returned above, so only unknown actions end
    // here.
    default:
        return false;
    }
}

} // namespace tessivar::AnalysisHandOffs
