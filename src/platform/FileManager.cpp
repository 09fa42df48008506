#include "platform/FileManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

namespace tessivar {

namespace {

Q_LOGGING_CATEGORY(lcFileManager, "tessivar.filemanager")

QStringList parentFolders(const QStringList &paths)
{
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

} // namespace

DesktopFileManager::DesktopFileManager(QDBusConnection bus, QString service, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service))
{
}

bool DesktopFileManager::showFolders(const QStringList &folders)
{
    return call(QStringLiteral("ShowFolders"), folders, folders);
}

bool DesktopFileManager::showItems(const QStringList &paths)
{
    return call(QStringLiteral("ShowItems"), paths, parentFolders(paths));
}

bool DesktopFileManager::call(const QString &method, const QStringList &paths,
                              const QStringList &fallback)
{
    if (paths.isEmpty())
        return true;
    QDBusConnectionInterface *bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    const bool available =
        bus
        && (bus->isServiceRegistered(m_service).value()
            || bus->activatableServiceNames().value().contains(m_service));
    if (!available)
        return openWithUrlHandler(fallback);
    QStringList uris;
    for (const QString &path : paths)
        uris << QUrl::fromLocalFile(QDir::cleanPath(path)).toString(QUrl::FullyEncoded);
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, objectPath(),
                                                          serviceName(), method);
    message << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, fallback](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                if (!reply.isError())
                    return;
                qCInfo(lcFileManager).noquote()
                    << "The file manager did not answer:" << reply.error().message();
                openWithUrlHandler(fallback);
                Q_EMIT fellBack(fallback);
            });
    return true;
}

bool DesktopFileManager::openWithUrlHandler(const QStringList &folders)
{
    bool opened = !folders.isEmpty();
    for (const QString &folder : folders) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
            qCWarning(lcFileManager).noquote() << "Could not open" << folder;
            opened = false;
        }
    }
    return opened;
}

} // namespace tessivar
