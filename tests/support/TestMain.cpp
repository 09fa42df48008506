#ifdef TESSIVAR_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QStandardPaths>

#include <gtest/gtest.h>

// One Qt application for every test of an executable. Offscreen unless the runner chose a
// platform, and Qt's test mode so that standard paths point into a test location, never the
// user's own. Window tests get a QApplication, logic tests a QGuiApplication.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("TessivarTests"));
    TestApplication::setApplicationName(QStringLiteral("Tessivar"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
