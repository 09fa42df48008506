// Draws the preferences panes, the watch list and the Window menu into PNG files, for
// looking at them without driving the whole application. Run under a display (xvfb-run).
// Usage: tessivar_preference_screens <output folder> <backup folder> <old watch list text>

#include "app/ui/EVPreferenceController.h"
#include "mainwindow/watchlist/ui/Merkliste.h"
#include "services/Preferences.h"
#include "ui/StartWindow.h"
#include "ui/WidgetUserInterface.h"
#include "ui/WindowMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QThread>

using namespace tessivar;

namespace {

// Pumps the event loop in 10 ms steps for about `ms` milliseconds, so the default 300 gives 30
// rounds; because of the integer division, any value under 10 gives none.
void settle(int ms = 300)
{
    for (int i = 0; i < ms / 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Shows, raises and activates the window, then lets layout and painting settle before grabbing.
// grab() renders the widget itself rather than the screen, and the return value says whether the
// PNG file was written.
bool save(QWidget *window, const QString &path)
{
    window->show();
    window->raise();
    window->activateWindow();
    settle();
    return window->grab().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tessivar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(TESSIVAR_SOURCE_DIR
                                                     "/resources/icons/tessivar.svg")));
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    // Exactly three arguments must follow the program name: the output folder, the backup folder
    // and the old watch list text. Anything else prints the usage and exits with status 2.
    if (args.size() != 4) {
        err << "usage: tessivar_preference_screens <output> <backup folder> <old list>\n";
        return 2;
    }
    const QDir out(args.at(1));
    // The settings file, the recordings folder and the watch list file all live in a temporary
    // folder that is removed on exit, so the real preferences of the machine are never read or
    // changed.
    QTemporaryDir home;
    QSettings settings(home.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&settings, home.filePath(QStringLiteral("Recordings")));
    (void)preferences.setUserDefaults();
    // Seven label names are set so that the panes listing labels show filled entries in the
    // pictures.
    preferences.setValue(QStringLiteral("uiLabelNames"),
                         QStringList{QStringLiteral("Check"), QStringLiteral("Done"),
                                     QStringLiteral("Call back"), QStringLiteral("Review"),
                                     QStringLiteral("Rain"), QStringLiteral("Wind"),
                                     QStringLiteral("Other")});
    WidgetUserInterface ui;

    EVPreferenceController::Services services;
    services.preferences = &preferences;
    services.ui = &ui;
    services.backupFolder = args.at(2);
    // The quick-key fill delay is set to zero in the services before the controller is built from
    // them.
    services.quickKeyFillDelayMs = 0;
    EVPreferenceController prefs(services);
    // The window is shown and its key grid filled once, before the loop below switches it through
    // each pane.
    prefs.showWindow();
    prefs.fillKeyGrid();
    const QList<std::pair<int, QString>> panes{
        {EVPreferenceController::General, QStringLiteral("general")},
        {EVPreferenceController::Advanced, QStringLiteral("advanced")},
        {EVPreferenceController::Keyboard, QStringLiteral("keyboard")},
        {EVPreferenceController::Export, QStringLiteral("export")},
        {EVPreferenceController::Display, QStringLiteral("display")},
        {EVPreferenceController::Template, QStringLiteral("template")},
        {EVPreferenceController::Backup, QStringLiteral("backup")},
    };
    bool ok = true;
    // Each pane is switched into the same window and grabbed in turn. `ok &=` records any failed
    // save, but the later panes are still written.
    for (const auto &[tag, name] : panes) {
        prefs.switchView(tag);
        ok &= save(&prefs, out.filePath(QStringLiteral("preferences-%1.png").arg(name)));
    }
    prefs.hide();

    // The watch list keeps its file in the temporary home and is given the third argument as the
    // old watch list text.
    Merkliste merkliste(&ui, home.filePath(QStringLiteral("Merkliste.plist")), args.at(3));
    merkliste.addEntryToMerkliste(
        {{QStringLiteral("filename"), QStringLiteral("/data/Survey Recordings/S3/Eser_0107.raw")},
         {QStringLiteral("session"), QStringLiteral("S3")},
         {QStringLiteral("dateString"), QStringLiteral("5 May 2023")},
         {QStringLiteral("database"), QStringLiteral("/home/u/Survey.tvr3sql")}});
    merkliste.commentField()->setPlainText(QStringLiteral("Serotine passing the lamp; a long "
                                                          "series with social calls at the "
                                                          "end, worth a second listen."));
    merkliste.closeSheet(1);
    // The selection is cleared so that no row is highlighted in the picture.
    merkliste.listTable()->clearSelection();
    ok &= save(&merkliste, out.filePath(QStringLiteral("watch-list.png")));

    // The Window menu over a database window with two analysis windows.
    StartWindow start;
    start.setGeometry(40, 60, 820, 440);
    WindowMenu windows;
    windows.setShowStartWindow([&start] { start.orderFrontMainWindow(); });
    windows.setShowMerkliste([&merkliste] { merkliste.showMerkliste(); });
    // attach() adds the Window menu to the start window's menu bar and returns it, so the menu can
    // be popped up below its title further down.
    QMenu *menu = windows.attach(start.menuBar());
    QMainWindow survey, report, tree;
    survey.setWindowTitle(QStringLiteral("Survey.tvr3sql"));
    report.setWindowTitle(QStringLiteral("Activity Report"));
    tree.setWindowTitle(QStringLiteral("Species Tree"));
    windows.addWindow(&start);
    windows.addWindow(&merkliste);
    windows.addWindow(&survey);
    // The report and tree windows are added with the survey window as a second argument.
    windows.addWindow(&report, &survey);
    windows.addWindow(&tree, &survey);
    // The three extra windows are all given the same size and position; rearrange() runs after
    // they have been mapped.
    for (QMainWindow *w : {&survey, &report, &tree}) {
        w->resize(300, 200);
        w->move(900, 600);
        w->show();
    }
    start.show();
    start.raise();
    start.activateWindow();
    settle(400);
    windows.rearrange();
    // The popup is placed at the bottom-left of the menu's title in the menu bar, mapped to screen
    // coordinates.
    const QPoint at = start.menuBar()->mapToGlobal(
        start.menuBar()->actionGeometry(menu->menuAction()).bottomLeft());
    menu->popup(at);
    settle(400);
    // The popup menu is a separate window that a widget grab would miss, so a screen region
    // covering both the start window's frame and the menu is grabbed instead.
    const QRect area = start.frameGeometry().united(menu->geometry());
    ok &= QGuiApplication::primaryScreen()
              ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
              .save(out.filePath(QStringLiteral("window-menu.png")));
    menu->hide();
    // The exit status is 0 only if all nine PNG files were saved (seven panes, the watch list and
    // the Window menu), and 1 otherwise.
    return ok ? 0 : 1;
}
