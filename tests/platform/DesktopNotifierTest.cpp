/*
 * Tests how DesktopNotifier delivers a notification: to a notification service on the given D-Bus
 * connection, or to the log when no such service can take it. NotificationLog swaps in a Qt
 * message handler that keeps only lines logged under the notifier's category.
 * FakeNotificationServer, exported on a private bus, records each Notify call it gets. With an
 * unreachable bus, notify() returns SystemLog and logs at once. With a bus but no service, it
 * returns Desktop and logs later, after the failed call comes back. With the service present, only
 * the server sees the notification.
 */
#include "platform/DesktopNotifier.h"

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstring>

using namespace tessivar;
using tessivar::test::PrivateBus;

namespace {

// Collects the lines logged under the notifier's category while it lives.
class NotificationLog {
public:
    // qInstallMessageHandler takes a plain function pointer with no context, so the handler and
    // what it collects are static. Only one NotificationLog should exist at a time.
    NotificationLog() { s_previous = qInstallMessageHandler(collect); }
    ~NotificationLog()
    {
        // Putting the previous handler back and clearing the static list keeps one test's lines
        // out of the next.
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    const QStringList &lines() const { return s_lines; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // A message can have no category, so the null check must come before strcmp. Categories
        // are compared by their text, not by pointer.
        if (context.category
            && std::strcmp(context.category, DesktopNotifier::logCategory()) == 0)
            s_lines << text;
        else if (s_previous)
            s_previous(type, context, text);
    }
    // Messages from other categories are passed on to the previous handler rather than dropped.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

// Stands in for the desktop's notification server.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields keep the order of the Notify arguments the tests check.
    struct Received {
        QString application, title, body;
        QStringList actions;
    };
    QList<Received> received;

public Q_SLOTS:
    // The parameters follow the order of the freedesktop Notify call: app name, replaces id, icon,
    // summary, body, actions, hints, timeout. The unnamed ones are ignored.
    uint Notify(const QString &application, uint, const QString &, const QString &title,
                const QString &body, const QStringList &actions, const QVariantMap &, int)
    {
        received.append({application, title, body, actions});
        // The reply id is the running count of calls, so the first notification gets id 1.
        return uint(received.size());
    }
};

TEST(DesktopNotifierTest, WithoutABusTheNotificationGoesToTheLog)
{
    NotificationLog log;
    // Nothing listens on this socket path, so this yields a connection that is not connected. The
    // name "nobus" is what disconnectFromBus removes at the end.
    QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tessivar-test-bus"), QStringLiteral("nobus"));
    DesktopNotifier notifier(QStringLiteral("Tessivar"), noBus);
    QSignalSpy logged(&notifier, &DesktopNotifier::loggedInstead);

    // With no live connection the route is decided right away, without waiting for any reply.
    EXPECT_EQ(notifier.notify(QStringLiteral("Import finished"),
                              QStringLiteral("Import of results finished")),
              DesktopNotifier::Route::SystemLog);

    // The count is checked without waiting, so loggedInstead must be emitted before notify()
    // returns.
    ASSERT_EQ(logged.count(), 1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("Import finished: Import of results finished"))
        << log.lines()[0].toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

TEST(DesktopNotifierTest, BusWithoutNotificationServiceFallsBackToTheLog)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    NotificationLog log;
    DesktopNotifier notifier(QStringLiteral("Tessivar"), bus.connect(QStringLiteral("client")));
    QSignalSpy logged(&notifier, &DesktopNotifier::loggedInstead);

    // The call can be sent, so the route is still reported as Desktop. The fallback comes only
    // when the error reply arrives.
    EXPECT_EQ(notifier.notify(QStringLiteral("Found all calls"),
                              QStringLiteral("I must have found all calls - nothing to do now")),
              DesktopNotifier::Route::Desktop);

    // Waiting runs the event loop so that the failed reply is handled and the line is logged.
    ASSERT_TRUE(logged.wait(10000));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(
        "Found all calls: I must have found all calls - nothing to do now"));
}

TEST(DesktopNotifierTest, PresentServiceGetsTheNotificationAndNothingIsLogged)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeNotificationServer server;
    QDBusConnection serverBus = bus.connect(QStringLiteral("server"));
    // The service name and object are registered before the client notifier exists, so its call
    // finds them.
    ASSERT_TRUE(serverBus.registerService(DesktopNotifier::serviceName()));
    ASSERT_TRUE(serverBus.registerObject(DesktopNotifier::objectPath(), &server,
                                         QDBusConnection::ExportAllSlots));
    NotificationLog log;
    DesktopNotifier notifier(QStringLiteral("Tessivar"), bus.connect(QStringLiteral("client")));
    QSignalSpy logged(&notifier, &DesktopNotifier::loggedInstead);

    notifier.notify(QStringLiteral("Backup created"),
                    QStringLiteral("a backup of the current database was created in the "
                                   "backup folder"));

    // QTRY polls while running the event loop, which delivers the asynchronous call to the server
    // object.
    QTRY_COMPARE_WITH_TIMEOUT(server.received.size(), 1, 10000);
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].application, "Tessivar");
    EXPECT_EQ(server.received[0].title, "Backup created");
    EXPECT_EQ(server.received[0].body,
              "a backup of the current database was created in the backup folder");
    // An empty list means the notifier offers no actions with the notification.
    EXPECT_TRUE(server.received[0].actions.isEmpty());
    EXPECT_EQ(logged.count(), 0);
    // The log must stay empty once the server has answered: no fallback happens after a successful
    // call.
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace

#include "DesktopNotifierTest.moc"
