/*
 * Starts the species consistency check for a database window and wires its feedback. A modal sheet
 * with a busy bar is shown only if the check still runs once the event loop turns and the window
 * is visible. On finished, the sheet and check are scheduled for deletion and, when entries were
 * restored, an informational alert goes through the interface service. The shared holder lets the
 * timer and the finish handler see the same sheet, whichever runs first.
 */
#include "mainwindow/document/ui/IdentificationCheckSheet.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/IdentificationCacheCheck.h"
#include "services/UserInterfaceService.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace tessivar {

namespace {

QDialog *makeSheet(QWidget *window)
{
    auto *sheet = new QDialog(window);
    sheet->setObjectName(QStringLiteral("speciesCheckSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(300, 80);
    auto *label = new QLabel(QObject::tr("Checking species integrity"), sheet);
    label->setGeometry(15, 15, 270, 20);
    auto *bar = new QProgressBar(sheet);
    // A 0..0 range makes the bar a busy indicator, since the amount of work is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setGeometry(15, 45, 270, 20);
    return sheet;
}

} // namespace

IdentificationCacheCheck *runSpeciesConsistencyCheck(QWidget *window, EVDocument &document,
                                                    UserInterfaceService *ui)
{
    // Without a managed object context there is nothing to check, so no check object is made and
    // the caller gets null.
    if (!document.managedObjectContext())
        return nullptr;
    auto *check = new IdentificationCacheCheck(document.managedObjectContext(), window);
    check->setObjectName(QStringLiteral("speciesConsistencyCheck"));
    // The sheet goes on the window once it is shown; a quick check never shows it.
    auto sheetHolder = std::make_shared<QPointer<QDialog>>();
    // The zero-delay timer fires after start() below has run, so a check that is no longer running
    // by then never shows the sheet.
    QTimer::singleShot(0, check, [check, window, sheetHolder] {
        if (!check->isRunning() || !window->isVisible())
            return;
        *sheetHolder = makeSheet(window);
        (*sheetHolder)->open();
    });
    QObject::connect(check, &IdentificationCacheCheck::finished, window,
                     [check, window, ui, sheetHolder](int restored) {
                         // The QPointer is null when the timer never made a sheet or the sheet is
                         // already gone.
                         if (*sheetHolder) {
                             (*sheetHolder)->hide();
                             (*sheetHolder)->deleteLater();
                         }
                         check->deleteLater();
                         // Nothing is reported when no entry was restored or no interface service
                         // was given; the sheet and check are already scheduled for deletion.
                         if (restored <= 0 || !ui)
                             return;
                         Alert alert;
                         alert.style = AlertStyle::Informational;
                         alert.title = QObject::tr("Species entries fixed");
                         alert.text = QObject::tr(
                                          "The database contained inconsistencies for some "
                                          "recordings. %1 species entries were missing and "
                                          "automatically fixed.")
                                          .arg(restored);
                         alert.buttons = {QObject::tr("OK")};
                         alert.window = window;
                         ui->alert(alert);
                     });
    check->start();
    return check;
}

} // namespace tessivar
