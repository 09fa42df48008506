/*
 * Watches the mounted volumes for the recorder card. rescan() takes the volume list from the
 * source, by default systemVolumes reading /proc/self/mountinfo, /dev/disk/by-label and sysfs, and
 * picks the first volume with a matching label. A new card emits SDCardAdded and its removal emits
 * SDCardRemoved, each together with cardChanged. start() triggers rescans from three sources:
 * mount table notifications, UDisks2 object manager signals on the system bus, and a five-second
 * poll. m_card and m_hasCard hold the last card seen.
 */
#include "import/EVSDCardHelper.h"

#include "import/ImportLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace tessivar {
namespace {

const QString UDisksService = QStringLiteral("org.freedesktop.UDisks2");

// Undoes the mount table's octal escapes ("\040" for a blank).
QString unescapeOctal(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash; a backslash not followed by three octal
        // digits is copied as it is. "My\040Card" gives "My Card".
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QString::fromUtf8(out);
}

// Undoes the escapes of /dev/disk/by-label names ("\x20" for a blank).
QString unescapeHex(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Only a backslash followed by x and two hex digits is decoded; the loop's own increment
        // skips the last digit.
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return QString::fromUtf8(out);
}

QByteArray readSmall(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which reads below as size 0 and as not
    // removable.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

EVSDCardHelper::EVSDCardHelper(VolumeSource source, QObject *parent)
    : QObject(parent), m_source(source ? std::move(source) : VolumeSource(&systemVolumes))
{
    // The poll catches changes that neither notification reports.
    m_poll.setInterval(5000);
    connect(&m_poll, &QTimer::timeout, this, &EVSDCardHelper::rescan);
}

EVSDCardHelper::~EVSDCardHelper()
{
    if (m_mountFd >= 0)
        ::close(m_mountFd);
}

bool EVSDCardHelper::isRecorderCardLabel(const QString &label)
{
    return label.toLower() == QLatin1String("echovane");
}

QString EVSDCardHelper::sizeText(qint64 bytes)
{
    // Decimal gigabytes rounded down: 31,914,983,424 bytes gives "31 GB".
    return QStringLiteral("%1 GB").arg(bytes / 1'000'000'000);
}

void EVSDCardHelper::start()
{
    rescan();
    // The kernel marks the mount table as changed on every mount and unmount.
    if (m_mountFd < 0) {
        m_mountFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (m_mountFd >= 0) {
            // On Linux, changes of /proc/self/mountinfo are signalled as an exceptional condition
            // on the open descriptor, which the Exception notifier type watches.
            m_mountNotifier = new QSocketNotifier(m_mountFd, QSocketNotifier::Exception, this);
            connect(m_mountNotifier, &QSocketNotifier::activated, this, [this] {
                // Reading the table to its end re-arms the notification.
                char buffer[4096];
                ::lseek(m_mountFd, 0, SEEK_SET);
                while (::read(m_mountFd, buffer, sizeof buffer) > 0) {
                }
                rescan();
            });
        }
    }
    watchDiskService();
    m_poll.start();
}

void EVSDCardHelper::watchDiskService()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a registered UDisks2 service, the mount table and the poll remain the only triggers.
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(UDisksService).value())
        return;
    const QString path = QStringLiteral("/org/freedesktop/UDisks2");
    const QString manager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
    // Any object added or removed under UDisks2 triggers a full rescan; the signal arguments are
    // not looked at.
    for (const char *signal : {"InterfacesAdded", "InterfacesRemoved"})
        bus.connect(UDisksService, path, manager, QString::fromLatin1(signal), this,
                    SLOT(rescan()));
}

void EVSDCardHelper::rescan()
{
    const QList<MountedVolume> volumes = m_source();
    const MountedVolume *card = nullptr;
    // When several volumes carry the card label, the first one listed wins.
    for (const MountedVolume &volume : volumes)
        if (isRecorderCardLabel(volume.label)) {
            card = &volume;
            break;
        }
    // A card equal to the one held emits nothing, so repeated rescans stay quiet.
    if (card && (!m_hasCard || !(m_card == *card))) {
        m_hasCard = true;
        m_card = *card;
        m_sizeOfCard = sizeText(card->size);
        qCInfo(lcImport).noquote() << "Recorder card mounted at" << m_card.mountPoint;
        // Also when one card took another's place between two readings.
        Q_EMIT SDCardAdded();
        Q_EMIT cardChanged();
    } else if (!card && m_hasCard) {
        qCInfo(lcImport).noquote() << "Recorder card removed from" << m_card.mountPoint;
        m_hasCard = false;
        m_card = MountedVolume{};
        Q_EMIT SDCardRemoved();
        Q_EMIT cardChanged();
    }
}

QList<MountedVolume> EVSDCardHelper::systemVolumes()
{
    // Labels of the block devices: /dev/disk/by-label/<label> -> ../../sdb1.
    QHash<QString, QString> labels;
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo &link : byLabel.entryInfoList(QDir::Files | QDir::System))
        labels.insert(QFileInfo(link.symLinkTarget()).canonicalFilePath(),
                      unescapeHex(link.fileName()));

    QList<MountedVolume> volumes;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return volumes;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=..."
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Lines with too few fields before the separator, or no source after the filesystem type,
        // are skipped; this includes the empty last line.
        if (dash < 5 || dash + 2 >= fields.size())
            continue;
        const QString device = unescapeOctal(fields.at(dash + 2));
        // Only block devices count; sources such as proc or tmpfs are left out.
        if (!device.startsWith(QLatin1String("/dev/")))
            continue;
        MountedVolume volume;
        volume.device = device;
        volume.mountPoint = unescapeOctal(fields.at(4));
        // The canonical path is the form used as key in the label map, which holds canonical link
        // targets.
        const QString real = QFileInfo(device).canonicalFilePath();
        volume.label = labels.value(real);
        // Without a label link, desktops still mount removable media under its label.
        if (volume.label.isEmpty()
            && (volume.mountPoint.startsWith(QLatin1String("/media/"))
                || volume.mountPoint.startsWith(QLatin1String("/run/media/"))))
            volume.label = QFileInfo(volume.mountPoint).fileName();
        const QString block = QFileInfo(real).fileName();
        const QString sys = QStringLiteral("/sys/class/block/") + block;
        // sysfs gives the size in 512-byte sectors: 62,333,952 sectors make 31,914,983,424 bytes.
        volume.size = readSmall(sys + QStringLiteral("/size")).toLongLong() * 512;
        // A partition's removability is its disk's.
        QString disk = sys;
        if (QFileInfo::exists(sys + QStringLiteral("/partition")))
            disk = QFileInfo(QFileInfo(sys).canonicalFilePath()).absolutePath();
        volume.removable = readSmall(disk + QStringLiteral("/removable")) == "1";
        volumes << volume;
    }
    return volumes;
}

} // namespace tessivar
