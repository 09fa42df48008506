#pragma once

#include "platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace tessivar {

// The login manager's sleep lock over the system bus: Inhibit("sleep", application,
// reason, "block") answers a file descriptor, and the lock lasts while that descriptor is
// open; release() closes it. Without a bus or without the service nothing is held, which
// is logged once per hold. The call is asynchronous; a release before the answer closes
// the descriptor as soon as it comes. GUI thread only.
class LoginManagerInhibitor : public QObject, public SleepInhibitor {
    Q_OBJECT
public:
    static QString serviceName() { return QStringLiteral("org.freedesktop.login1"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/login1"); }
    static QString interfaceName() { return QStringLiteral("org.freedesktop.login1.Manager"); }
    static const char *logCategory();

    // `bus` and `service` are the system bus and serviceName() except in tests.
    explicit LoginManagerInhibitor(QString applicationName,
                                   QDBusConnection bus = QDBusConnection::systemBus(),
                                   QString service = serviceName(), QObject *parent = nullptr);
    // Closes a lock still held.
    ~LoginManagerInhibitor() override;

    void acquire(const QString &reason) override;
    void release() override;

    // The lock's descriptor is open.
    bool isHeld() const { return m_lock.isValid(); }

Q_SIGNALS:
    // The lock was taken or closed.
    void heldChanged(bool held);
    // A hold was asked for and none could be had (also logged); the work goes on.
    void notHeld(const QString &reason);

private:
    void answered(const QDBusUnixFileDescriptor &lock, const QString &error);
    void refuse(const QString &reason);

    QString m_applicationName;
    QDBusConnection m_bus;
    QString m_service;
    bool m_wanted = false;
    bool m_asking = false;
    QDBusUnixFileDescriptor m_lock;
};

} // namespace tessivar
