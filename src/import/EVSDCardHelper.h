#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessivar {

// One mounted volume as the mount table and the block devices tell it.
struct MountedVolume {
    QString device;      // "/dev/sdb1"; for tests any file
    QString mountPoint;  // "/media/ana/ECHOVANE"
    QString label;       // the file system's label; empty when it has none
    qint64 size = 0;     // bytes of the medium
    bool removable = false;

    friend bool operator==(const MountedVolume &, const MountedVolume &) = default;
};

// Notices recorder cards being mounted and unmounted. A volume is a recorder card when its
// label, lower-cased, is "echovane" (formatting writes "ECHOVANE"). Posts "SDCardAdded"
// and "SDCardRemoved" without payload: receivers ask the watcher for the card's path and
// size. It reads the mount table again whenever the kernel reports a change of it, and
// when the disk service (UDisks2, where the system bus has it) reports a drive added or
// removed; a slow timer covers systems that report neither. The program entry owns the
// one watcher and hands it to whoever asks about cards. GUI thread.
class EVSDCardHelper : public QObject {
    Q_OBJECT
public:
    using VolumeSource = std::function<QList<MountedVolume>()>;

    // `source` lists the mounted volumes; the system's mount table when empty.
    explicit EVSDCardHelper(VolumeSource source = {}, QObject *parent = nullptr);
    ~EVSDCardHelper() override;

    // Reads the volumes now and starts watching for changes.
    void start();

public Q_SLOTS:
    // Reads the volumes again and posts what changed. A slot: the disk service's signals
    // reach it by name.
    void rescan();

public:

    static bool isRecorderCardLabel(const QString &label);
    // "%1 GB": decimal gigabytes, truncated.
    static QString sizeText(qint64 bytes);

    bool hasSDCard() const { return m_hasCard; }
    // The card's mount point; empty without a card.
    QString pathToSDCard() const { return m_hasCard ? m_card.mountPoint : QString(); }
    // The last card's size ("31 GB"); kept after the card is removed.
    QString sizeOfCard() const { return m_sizeOfCard; }
    // The card's volume while one is mounted.
    const MountedVolume &card() const { return m_card; }

    // The system's mounted volumes: /proc/self/mountinfo, labels from /dev/disk/by-label,
    // sizes and removability from /sys/class/block.
    static QList<MountedVolume> systemVolumes();

Q_SIGNALS:
    void SDCardAdded();
    void SDCardRemoved();
    // After each of the two above: one signal for receivers that treat both alike.
    void cardChanged();

private:
    void watchDiskService();

    VolumeSource m_source;
    bool m_hasCard = false;
    MountedVolume m_card;
    QString m_sizeOfCard;
    QSocketNotifier *m_mountNotifier = nullptr;
    int m_mountFd = -1;
    QTimer m_poll;
};

} // namespace tessivar
