#pragma once

#include "base/Result.h"
#include "import/EVSDCardHelper.h"
#include "import/SessionImporter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace tessivar {

class TaskWrapper;

// One step of preparing the card: a program's arguments (arguments[0] is the program) and
// what it reads on its standard input.
struct CardCommand {
    QStringList arguments;
    QByteArray input;
};

// Puts a checked firmware file onto the recognised recorder card: the card's whole disk is
// given one MBR partition, FAT32 (type 0x0c) labelled "ECHOVANE", the file is copied onto it
// and the card is ejected. It acts only on the device the watcher recognised as a removable
// recorder card, only after the user confirmed, and checks after the confirmation that the
// same card is still there. GUI thread; one run at a time.
class FirmwareCardWriter : public QObject {
    Q_OBJECT
public:
    struct Operations {
        // The whole disk of a card partition; an error when it is not a partition of a
        // removable disk.
        std::function<Result<QString>(const QString &partition)> wholeDisk;
        std::function<Status(const MountedVolume &card)> unmount;
        // Partitioning and formatting, run in order through TaskWrapper.
        std::function<QList<CardCommand>(const QString &disk)> formatCommands;
        // Mounts the new volume, copies the file onto it, syncs and unmounts.
        std::function<Status(const QString &disk, const QString &file)> copyOnto;
        std::function<void(const QString &disk)> eject;
    };
    // UDisks2 where the system bus has it, else sysfs, sfdisk, mkfs.fat and udisksctl-free
    // child processes.
    static Operations systemOperations();

    // "/dev/sdb1" → "/dev/sdb", "/dev/mmcblk0p1" → "/dev/mmcblk0", "/dev/nvme0n1p2" →
    // "/dev/nvme0n1"; an error for a name that is no partition.
    static Result<QString> wholeDiskName(const QString &partition);
    // sfdisk, reading "label: dos" and one partition of type c over the whole disk, then
    // mkfs.fat writing FAT32 labelled ECHOVANE at that partition's first sector.
    static QList<CardCommand> standardFormatCommands(const QString &disk);
    static constexpr int PartitionStartSector = 2048;

    using Confirm = std::function<bool(const QString &title, const QString &text)>;

    FirmwareCardWriter(EVSDCardHelper &watcher, Operations operations,
                       QObject *parent = nullptr);
    ~FirmwareCardWriter() override;

    // Asks, then starts; false (with `problem` set, unless the user declined) when nothing
    // was started. finished() follows a start.
    bool write(const QString &file, const Confirm &confirm, ImportAlert *problem);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void started();
    // `problem.title` empty: the card was written and ejected.
    void finished(const tessivar::ImportAlert &problem);

private:
    void runNext();
    void end(const ImportAlert &problem);

    EVSDCardHelper &m_watcher;
    Operations m_operations;
    QString m_disk;
    QString m_file;
    QList<CardCommand> m_pending;
    QPointer<TaskWrapper> m_task;
    QString m_output;
    bool m_running = false;
};

} // namespace tessivar
