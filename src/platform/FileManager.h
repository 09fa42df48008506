#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tessivar {

// Shows files and folders in the desktop's file manager: a folder opened on its contents,
// or items shown selected in their folders. Commands and windows hold a FileManager&;
// tests hand in a fake that records what was asked. GUI thread only; never blocks.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Opens each folder in the file manager. false when nothing could take the request
    // (the paths are not checked: the caller decides what counts as lost).
    virtual bool showFolders(const QStringList &folders) = 0;
    // Shows each file or folder selected inside its parent folder.
    virtual bool showItems(const QStringList &paths) = 0;
};

// The desktop's file manager through its session-bus service (org.freedesktop.FileManager1,
// which most desktops provide); without a bus or service, or when the call fails, the
// folders are opened through the desktop's URL handler instead (items: their parent
// folders). Owned by the program entry.
class DesktopFileManager : public QObject, public FileManager {
    Q_OBJECT
public:
    static QString serviceName() { return QStringLiteral("org.freedesktop.FileManager1"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/FileManager1"); }

    // `bus` and `service` are the session bus and serviceName() except in tests.
    explicit DesktopFileManager(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QString service = serviceName(), QObject *parent = nullptr);

    bool showFolders(const QStringList &folders) override;
    bool showItems(const QStringList &paths) override;

    // The fallback; public so that tests can see what it would open. Needs a
    // QGuiApplication to open anything.
    static bool openWithUrlHandler(const QStringList &folders);

Q_SIGNALS:
    // The bus call failed and the folders went to the URL handler.
    void fellBack(const QStringList &folders);

private:
    bool call(const QString &method, const QStringList &paths, const QStringList &fallback);

    QDBusConnection m_bus;
    QString m_service;
};

} // namespace tessivar
