/*
 * Tests that LoginManagerInhibitor asks the login manager for a "sleep" lock in "block" mode, and
 * gives it up by closing the file descriptor it receives. FakeLoginManager answers each Inhibit
 * call with the write end of a new pipe and keeps the read end, which poll reports as hung up once
 * every copy of the write end is closed. One test covers a double acquire that sends a single
 * request, heldChanged on getting and on releasing the lock, and a release that comes before the
 * reply. The other covers a bus without the service, where notHeld arrives later, and an
 * unreachable bus, where it is emitted at once.
 */
#include "platform/LoginManagerInhibitor.h"

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace tessivar;
using tessivar::test::PrivateBus;

namespace {

// Stands in for the login manager: hands out the write end of a pipe as the lock, so the
// test sees the lock end when its read end reports a hang-up.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Only the read ends remain open in the fake; the write ends were handed over with each reply.
    ~FakeLoginManager() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }
    // The fields keep the order of the Inhibit arguments.
    struct Request {
        QString what, who, why, mode;
    };
    QList<Request> requests;
    // Each handed-out lock adds one read end here.
    QList<int> readEnds;

    // Whether every lock handed out so far has been closed by its holder.
    bool allLocksClosed() const
    {
        for (int fd : readEnds) {
            // A timeout of 0 makes poll return at once. With the writer still open and no data, it
            // returns 0, which reads as "not closed".
            pollfd p{fd, POLLIN, 0};
            // POLLHUP on a read end means no process holds a write end any more, so it is the sign
            // that the lock was given up.
            if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLHUP))
                return false;
        }
        return true;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        requests.append({what, who, why, mode});
        int ends[2];
        // On failure an invalid descriptor is returned, and no read end is recorded for it.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        readEnds << ends[0];
        QDBusUnixFileDescriptor lock(ends[1]);  // keeps a copy of its own
        ::close(ends[1]);
        return lock;
    }
};

TEST(LoginManagerInhibitorTest, HoldsTheLockUntilReleased)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeLoginManager manager;
    QDBusConnection serverBus = bus.connect(QStringLiteral("server"));
    ASSERT_TRUE(serverBus.registerService(LoginManagerInhibitor::serviceName()));
    ASSERT_TRUE(serverBus.registerObject(LoginManagerInhibitor::objectPath(), &manager,
                                         QDBusConnection::ExportAllSlots));
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    // Without descriptor passing the lock cannot reach the client, so the test is skipped rather
    // than failed.
    if (!(client.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        GTEST_SKIP() << "the bus passes no file descriptors";

    LoginManagerInhibitor inhibitor(QStringLiteral("Tessivar"), client);
    QSignalSpy held(&inhibitor, &LoginManagerInhibitor::heldChanged);
    inhibitor.acquire(QStringLiteral("long computation"));
    inhibitor.acquire(QStringLiteral("long computation"));  // already asked: once
    // The first heldChanged marks the lock as received.
    ASSERT_TRUE(held.wait(10000));
    EXPECT_TRUE(inhibitor.isHeld());
    ASSERT_EQ(manager.requests.size(), 1);
    EXPECT_EQ(manager.requests[0].what, "sleep");
    EXPECT_EQ(manager.requests[0].who, "Tessivar");
    EXPECT_EQ(manager.requests[0].why, "long computation");
    EXPECT_EQ(manager.requests[0].mode, "block");
    // The client still holds the lock, so the pipe has not hung up.
    EXPECT_FALSE(manager.allLocksClosed());

    inhibitor.release();
    EXPECT_FALSE(inhibitor.isHeld());
    // The count is checked without waiting, so release() emits heldChanged before it returns: once
    // on getting the lock and once on releasing it.
    EXPECT_EQ(held.count(), 2);
    // The hang-up is polled while the event loop runs, until the client has closed its copy.
    QTRY_VERIFY_WITH_TIMEOUT(manager.allLocksClosed(), 10000);
    EXPECT_TRUE(manager.allLocksClosed());

    // Released before the answer came: the lock is closed as soon as it arrives.
    inhibitor.acquire(QStringLiteral("long computation"));
    inhibitor.release();
    // Wait until the second request has reached the fake before checking that its lock was closed.
    QTRY_COMPARE_WITH_TIMEOUT(manager.requests.size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(manager.allLocksClosed(), 10000);
    EXPECT_TRUE(manager.allLocksClosed());
    EXPECT_FALSE(inhibitor.isHeld());
    // No change signal is emitted for a lock that was never marked as held.
    EXPECT_EQ(held.count(), 2);
}

TEST(LoginManagerInhibitorTest, WithoutTheServiceNothingIsHeld)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    LoginManagerInhibitor inhibitor(QStringLiteral("Tessivar"), bus.connect("client"));
    QSignalSpy held(&inhibitor, &LoginManagerInhibitor::heldChanged);
    QSignalSpy refused(&inhibitor, &LoginManagerInhibitor::notHeld);
    inhibitor.acquire(QStringLiteral("long computation"));
    // With no service on the bus the refusal comes back as an error reply, so the test must wait
    // for it.
    ASSERT_TRUE(refused.wait(10000));
    EXPECT_FALSE(inhibitor.isHeld());
    inhibitor.release();  // nothing to give back
    // Neither the refused acquire nor the release that follows it emits heldChanged.
    EXPECT_EQ(held.count(), 0);

    QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tessivar-test-bus"), QStringLiteral("nobus"));
    LoginManagerInhibitor offline(QStringLiteral("Tessivar"), noBus);
    QSignalSpy offlineRefused(&offline, &LoginManagerInhibitor::notHeld);
    offline.acquire(QStringLiteral("long computation"));
    // Checked without waiting: on a connection that is not connected, notHeld is emitted while
    // acquire() is still running.
    EXPECT_EQ(offlineRefused.count(), 1);
    EXPECT_FALSE(offline.isHeld());
    offline.release();
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

} // namespace

#include "LoginManagerInhibitorTest.moc"
