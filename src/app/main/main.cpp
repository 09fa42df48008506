#include "app/ApplicationStartup.h"
#include "app/Preferences.h"
#include "app/TerminationController.h"
#include "app/TessivarAppDelegate.h"
#include "base/Log.h"
#include "platform/CrashHandler.h"
#include "ui/StartWindow.h"
#include "ui/WidgetUserInterface.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QShortcut>

using namespace tessivar;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tessivar"));
    QApplication::setApplicationName(QStringLiteral("Tessivar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessivar"));
    QApplication::setApplicationVersion(QStringLiteral("3.0"));
    QApplication::setDesktopFileName(QStringLiteral("tessivar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tessivar.svg")));

    QSettings settings;
    Preferences preferences(&settings, Preferences::standardRecordingFolder());
    WidgetUserInterface ui;
    TessivarAppDelegate delegate(&preferences, &ui);
    delegate.applicationWillFinishLaunching();

    StartWindow startWindow;
    startWindow.show();

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             delegate.applicationDidBecomeActive();
                     });

    StartupConfiguration configuration;
    configuration.alertWindow = &startWindow;
    StartupHooks hooks;
    hooks.startCrashReporter = [](const QString &folder, const QString &applicationId) {
        const Status armed = CrashHandler::install(folder, applicationId);
        if (!armed)
            qCWarning(lcApp).noquote() << armed.errorMessage();
    };
    ApplicationStartup startup(&delegate, &ui, configuration, hooks);
    QObject::connect(&startup, &ApplicationStartup::firmwareUpdateAvailable, &app, [] {
        qCInfo(lcApp) << "New recorder firmware is available.";
    });
    if (!startup.applicationDidFinishLaunching())
        return 1;

    // Quitting asks every open database first; any of them may refuse.
    TerminationController *termination = delegate.terminationController();
    QObject::connect(termination, &TerminationController::replyToApplicationShouldTerminate,
                     &app, [](bool terminate) {
                         if (terminate)
                             QCoreApplication::quit();
                     });
    const auto requestQuit = [termination] {
        if (termination->applicationShouldTerminate() == TerminateReply::Now)
            QCoreApplication::quit();
    };
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, requestQuit);
    auto *quitShortcut = new QShortcut(QKeySequence::Quit, &startWindow);
    quitShortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(quitShortcut, &QShortcut::activated, &app, requestQuit);

    return app.exec();
}
