// The desktop file manager over a private session bus: the folders or items asked for reach
// the file-manager service as file URIs; without the service the call falls back.
#include "platform/FileManager.h"

#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Records the calls a file manager would get.
class FakeFileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList calls;
public Q_SLOTS:
    void ShowFolders(const QStringList &uris, const QString &)
    {
        calls << QStringLiteral("folders ") + uris.join(u' ');
    }
    void ShowItems(const QStringList &uris, const QString &)
    {
        calls << QStringLiteral("items ") + uris.join(u' ');
    }
};

TEST(DesktopFileManagerTest, FoldersAndItemsReachTheService)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection serviceSide = bus.connect(QStringLiteral("filemanager-service"));
    FakeFileManagerService service;
    ASSERT_TRUE(serviceSide.registerObject(DesktopFileManager::objectPath(), &service,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceSide.registerService(DesktopFileManager::serviceName()));

    DesktopFileManager files(bus.connect(QStringLiteral("filemanager-test")));
    QSignalSpy fellBack(&files, &DesktopFileManager::fellBack);
    EXPECT_TRUE(files.showFolders({QStringLiteral("/data/bats/2024 night")}));
    EXPECT_TRUE(files.showItems({QStringLiteral("/data/bats/a.raw"),
                                 QStringLiteral("/data/bats/b.raw")}));
    ASSERT_TRUE(waitUntil([&service] { return service.calls.size() == 2; }));
    EXPECT_EQ(service.calls.at(0), QStringLiteral("folders file:///data/bats/2024%20night"));
    EXPECT_EQ(service.calls.at(1),
              QStringLiteral("items file:///data/bats/a.raw file:///data/bats/b.raw"));
    EXPECT_TRUE(fellBack.isEmpty());
    // Nothing to show asks nothing.
    EXPECT_TRUE(files.showFolders({}));
}

} // namespace
} // namespace tessivar::test

#include "FileManagerTest.moc"
