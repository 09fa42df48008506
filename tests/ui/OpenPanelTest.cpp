// The open panel that lets a file or a folder be chosen: a folder chosen by "Open" on it
// or by "Choose This Folder", a file as in any open panel.
#include "ui/WidgetUserInterface.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// Types the name of `path` (in the folder shown) and clicks the panel's "Open" button, as
// the user would.
void typeAndOpen(QFileDialog &dialog, const QString &path)
{
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    ASSERT_NE(name, nullptr);
    ASSERT_NE(open, nullptr);
    name->setText(QFileInfo(path).fileName());
    EXPECT_TRUE(QTest::qWaitFor([open] { return open->isEnabled(); }));
    open->click();
}

// Runs `act` on the next file dialog that opens.
void whenPanelShown(std::function<void(QFileDialog &)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->deleteLater();
        act(*dialog);
        // A panel that did not close on its own is closed, so that a failure cannot hang.
        QDialog *panel = dialog;
        QTimer::singleShot(5000, panel, [panel] { panel->reject(); });
    });
    timer->start();
}

TEST(OpenPanelTest, FileOrFolderPanelChoosesEither)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(card));
    const QString log = QDir(card).filePath(QStringLiteral("LOGFILE.TXT"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Echovane SW2.31 Logfile 4.00\n");
    file.close();

    WidgetUserInterface ui;
    PanelRequest request;
    request.title = QStringLiteral("Choose the log file or its folder");
    request.nameFilters = {QStringLiteral("Recorder logs (*.txt *.TXT)")};
    request.chooseFilesAndDirectories = true;

    struct Case {
        const char *name;
        QString directory;
        std::function<void(QFileDialog &)> act;
        QString chosen;
    };
    const QList<Case> cases{
        {"ShownFolder", card,
         [](QFileDialog &d) {
             auto *here = d.findChild<QPushButton *>(QStringLiteral("chooseShownFolder"));
             ASSERT_NE(here, nullptr);
             here->click();
         },
         card},
        {"SelectedFolder", dir.path(),
         [card](QFileDialog &d) {
             typeAndOpen(d, card);
         },
         card},
        {"SelectedFile", card,
         [log](QFileDialog &d) {
             typeAndOpen(d, log);
         },
         log},
        {"Cancelled", card, [](QFileDialog &d) { d.reject(); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        request.directory = c.directory;
        whenPanelShown(c.act);
        const QStringList chosen = ui.openPanel(request);
        EXPECT_EQ(chosen, c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen});
    }
}

} // namespace
