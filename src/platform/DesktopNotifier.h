#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tessivar {

// Shows the application's notifications (a title and one sentence, no action button, the
// desktop's default sound) through the desktop's notification service on the session bus.
// Without a bus, or when the service does not answer, the notification goes to the system
// log instead, so it is never lost silently. Owned by the program entry; GUI thread only.
// Never blocks: the bus call is sent asynchronously and its failure handled when it comes.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    enum class Route { Desktop, SystemLog };

    static QString serviceName() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/Notifications"); }
    // The logging category of the fallback lines.
    static const char *logCategory();

    // `applicationName` is shown by the desktop as the sender. `bus` and `service` are the
    // session bus and serviceName() except in tests.
    explicit DesktopNotifier(QString applicationName,
                             QDBusConnection bus = QDBusConnection::sessionBus(),
                             QString service = serviceName(), QObject *parent = nullptr);

    // Sends one notification. Answers the route tried first; a desktop call that fails
    // later still ends in the log (and emits loggedInstead()).
    Route notify(const QString &title, const QString &text);

Q_SIGNALS:
    // A notification was written to the system log instead of the desktop.
    void loggedInstead(const QString &title, const QString &text);

private:
    void log(const QString &title, const QString &text, const QString &reason);

    QString m_applicationName;
    QDBusConnection m_bus;
    QString m_service;
};

} // namespace tessivar
