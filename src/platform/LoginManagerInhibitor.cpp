#include "platform/LoginManagerInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace tessivar {

namespace {

Q_LOGGING_CATEGORY(lcSleep, "tessivar.sleep")

} // namespace

const char *LoginManagerInhibitor::logCategory()
{
    return lcSleep().categoryName();
}

LoginManagerInhibitor::LoginManagerInhibitor(QString applicationName, QDBusConnection bus,
                                             QString service, QObject *parent)
    : QObject(parent),
      m_applicationName(std::move(applicationName)),
      m_bus(std::move(bus)),
      m_service(std::move(service))
{
}

LoginManagerInhibitor::~LoginManagerInhibitor()
{
    m_lock = QDBusUnixFileDescriptor();
}

void LoginManagerInhibitor::acquire(const QString &reason)
{
    if (m_wanted)
        return;
    m_wanted = true;
    if (m_asking || isHeld())
        return;
    if (!m_bus.isConnected()) {
        refuse(QStringLiteral("no system bus to ask the login manager"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, objectPath(),
                                                       interfaceName(), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << m_applicationName << reason << QStringLiteral("block");
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                if (reply.isError())
                    answered({}, reply.error().message());
                else
                    answered(reply.value(), QString());
            });
}

void LoginManagerInhibitor::answered(const QDBusUnixFileDescriptor &lock, const QString &error)
{
    m_asking = false;
    if (!error.isEmpty() || !lock.isValid()) {
        refuse(QStringLiteral("the login manager gave no sleep lock (%1)")
                   .arg(error.isEmpty() ? QStringLiteral("no file descriptor") : error));
        return;
    }
    if (!m_wanted)
        return;  // released while asking: the answer's descriptor closes with it
    m_lock = lock;
    Q_EMIT heldChanged(true);
}

void LoginManagerInhibitor::refuse(const QString &reason)
{
    qCInfo(lcSleep).noquote() << QStringLiteral("The computer may sleep during the work: %1.")
                                     .arg(reason);
    Q_EMIT notHeld(reason);
}

void LoginManagerInhibitor::release()
{
    m_wanted = false;
    if (!isHeld())
        return;
    m_lock = QDBusUnixFileDescriptor();
    Q_EMIT heldChanged(false);
}

} // namespace tessivar
