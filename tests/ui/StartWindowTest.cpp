#include "ui/StartWindow.h"
#include "ui/WidgetUserInterface.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

QStringList labelTexts(const QWidget &window)
{
    QStringList texts;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

TEST(StartWindowTest, ShowsTheApplicationNameAndWhatIsOpen)
{
    StartWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Tessivar");
    const QStringList texts = labelTexts(window);
    EXPECT_TRUE(texts.contains("Tessivar")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("No database open")) << texts.join('|').toStdString();
}

// Presses the button titled `title` of the next message box that opens.
void pressWhenShown(const QString &title)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, title] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == title) {
                timer->deleteLater();
                button->click();
                return;
            }
        }
    });
    timer->start();
}

TEST(WidgetUserInterfaceTest, AlertAnswersWithTheIndexOfThePressedButton)
{
    WidgetUserInterface ui;
    Alert alert;
    alert.title = "No internet connection";
    alert.text = "One sentence.";
    alert.buttons = {"Ok", "Cancel", "Later"};
    alert.cancelButton = 1;

    pressWhenShown("Cancel");
    EXPECT_EQ(ui.alert(alert), 1);
    pressWhenShown("Later");
    EXPECT_EQ(ui.alert(alert), 2);

    // As a sheet on a window.
    StartWindow window;
    window.show();
    alert.window = &window;
    pressWhenShown("Ok");
    EXPECT_EQ(ui.alert(alert), 0);
}

} // namespace
