// The desktop file manager over a private session bus: the folders or items asked for reach
// the file-manager service as file URIs; without the service the call falls back.
#include "platform/FileManager.h"

#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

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

// A session bus of our own, so that no file manager of the machine is started.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return;
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                   "<busconfig><type>session</type><listen>unix:dir="
                   + m_dir.path().toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                     "<allow own=\"*\"/></policy></busconfig>");
        file.close();
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("filemanager-test"));
        QDBusConnection::disconnectFromBus(QStringLiteral("filemanager-service"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool isValid() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

TEST(DesktopFileManagerTest, FoldersAndItemsReachTheService)
{
    PrivateBus bus;
    if (!bus.isValid())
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
