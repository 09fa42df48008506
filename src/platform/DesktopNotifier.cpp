#include "platform/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace tessivar {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "tessivar.notifications")

// The server's own time-out.
constexpr int kDefaultExpiry = -1;

} // namespace

const char *DesktopNotifier::logCategory()
{
    return lcNotifications().categoryName();
}

DesktopNotifier::DesktopNotifier(QString applicationName, QDBusConnection bus, QString service,
                                 QObject *parent)
    : QObject(parent),
      m_applicationName(std::move(applicationName)),
      m_bus(std::move(bus)),
      m_service(std::move(service))
{
}

DesktopNotifier::Route DesktopNotifier::notify(const QString &title, const QString &text)
{
    if (!m_bus.isConnected()) {
        log(title, text, QStringLiteral("no session bus"));
        return Route::SystemLog;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, objectPath(), serviceName(), QStringLiteral("Notify"));
    // No hint asks for silence, so the server plays its default sound; the desktop entry
    // lets it show the application's icon and name.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tessivar"));
    call << m_applicationName << quint32(0) << QString() << title << text << QStringList()
         << hints << qint32(kDefaultExpiry);
    // An absent service answers with an error at once; one that can be started is started.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, text](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<quint32> reply = *finished;
                if (reply.isError())
                    log(title, text, reply.error().message());
            });
    return Route::Desktop;
}

void DesktopNotifier::log(const QString &title, const QString &text, const QString &reason)
{
    qCInfo(lcNotifications).noquote()
        << QStringLiteral("%1: %2 (not shown on the desktop: %3)").arg(title, text, reason);
    Q_EMIT loggedInstead(title, text);
}

} // namespace tessivar
