#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// One Qt application for every test of an executable. Offscreen unless the runner chose a
// platform, and Qt's test mode so that standard paths point into a test location, never the
// user's own.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("TessivarTests"));
    QGuiApplication::setApplicationName(QStringLiteral("TessivarTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
