/*
 * Prepares a recorder card for a firmware update. write() checks the watcher's card, asks for
 * confirmation, checks the card again, then resolves its whole disk and unmounts it through
 * Operations before queuing the format commands. runNext() runs those commands one at a time
 * through TaskWrapper, each starting only after the previous one exits with code 0. Once the queue
 * is empty it copies the file and ejects the card. end() clears the run state and emits
 * finished(). systemOperations() supplies the real steps: sysfs checks, sfdisk and mkfs.fat,
 * udisksctl mount and unmount, sync and eject.
 */
#include "import/FirmwareCard.h"

#include "import/CardFormatter.h"
#include "import/FirmwareUpdate.h"
#include "import/ImportLog.h"
#include "import/TaskWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tessivar {

namespace {

// Local translation helper under the "FirmwareCardWriter" context, for these free functions that
// have no QObject tr().
QString tr(const char *text)
{
    return QCoreApplication::translate("FirmwareCardWriter", text);
}

// Searches only the system directories. The bare name is returned when nothing is found, which
// leaves QProcess to look it up on PATH; if that also fails, run() reports the failure.
QString findTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
               QStringLiteral("/bin")});
    return found.isEmpty() ? name : found;
}

// Runs a short tool to its end; its output on failure.
Result<QString> run(const QStringList &arguments)
{
    // Merged channels put stderr into the returned error text. `arguments` must not be empty,
    // because its first element is the program. A tool that cannot start, or that runs longer than
    // 120 s, makes waitForFinished() false and counts as a failure.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(arguments.first(), arguments.mid(1));
    const bool ended = process.waitForFinished(120000);
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Error(tr("%1 failed: %2").arg(arguments.join(u' '), output));
    return output;
}

// Empty on any open failure, so a comparison such as the removable check against "1" then fails.
QString readSysfs(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

// The first partition's device node of a whole disk.
QString firstPartition(const QString &disk)
{
    // "/dev/sdb" gives "/dev/sdb1" and "/dev/mmcblk0" gives "/dev/mmcblk0p1", mirroring the two
    // naming schemes in wholeDiskName().
    return disk.back().isDigit() ? disk + QStringLiteral("p1") : disk + QStringLiteral("1");
}

} // namespace

// The name must be a full /dev path with a partition number. "/dev/sdb1" matches `lettered` and
// gives "/dev/sdb". "/dev/sdb" alone matches neither pattern and is an error, as is any unlisted
// driver name.
Result<QString> FirmwareCardWriter::wholeDiskName(const QString &partition)
{
    // Disks whose names end in a digit number their partitions with a "p".
    static const QRegularExpression numbered(
        QStringLiteral("^(/dev/(?:mmcblk\\d+|nvme\\d+n\\d+|loop\\d+))p\\d+$"));
    static const QRegularExpression lettered(QStringLiteral("^(/dev/(?:sd|vd|hd)[a-z]+)\\d+$"));
    for (const QRegularExpression *pattern : {&numbered, &lettered}) {
        const QRegularExpressionMatch m = pattern->match(partition);
        if (m.hasMatch())
            return m.captured(1);
    }
    return Error(tr("The device %1 is not a partition of a card.").arg(partition));
}

QList<CardCommand> FirmwareCardWriter::standardFormatCommands(const QString &disk)
{
    // sfdisk reads its script from stdin: a DOS label and one type-c partition starting at sector
    // 2048 with no size, so it fills the disk. mkfs.fat then writes through the disk node itself,
    // at that same sector offset.
    return {
        {{findTool(QStringLiteral("sfdisk")), QStringLiteral("--wipe"), QStringLiteral("always"),
          disk},
         QByteArray("label: dos\nstart=") + QByteArray::number(PartitionStartSector)
             + ", type=c\n"},
        {{findTool(QStringLiteral("mkfs.fat")), QStringLiteral("-F"), QStringLiteral("32"),
          QStringLiteral("-n"), CardFormatter::CardLabel, QStringLiteral("--offset"),
          QString::number(PartitionStartSector), disk},
         {}},
    };
}

FirmwareCardWriter::Operations FirmwareCardWriter::systemOperations()
{
    Operations ops;
    ops.wholeDisk = [](const QString &partition) -> Result<QString> {
        // Resolves symlinks such as /dev/disk/by-label entries to the real node. For a missing
        // file the path is empty and wholeDiskName() rejects it.
        const QString device = QFileInfo(partition).canonicalFilePath();
        auto disk = wholeDiskName(device);
        if (!disk)
            return disk;
        const QString name = QFileInfo(device).fileName();
        const QString diskName = QFileInfo(*disk).fileName();
        // The kernel must agree: a partition of that disk, and the disk removable.
        const QString sysPartition = QStringLiteral("/sys/class/block/") + name;
        if (!QFileInfo::exists(sysPartition + QStringLiteral("/partition"))
            || QFileInfo(QFileInfo(sysPartition).canonicalFilePath()).dir().dirName() != diskName)
            return Error(tr("The device %1 is not a partition of %2.").arg(device, *disk));
        // The disk must report exactly "1"; an unreadable file counts as not removable.
        if (readSysfs(QStringLiteral("/sys/block/%1/removable").arg(diskName)) != u"1")
            return Error(tr("The disk %1 is not removable; it is left alone.").arg(*disk));
        return disk;
    };
    ops.unmount = CardFormatter::systemOperations().unmount;
    ops.formatCommands = &standardFormatCommands;
    // Mounts the first partition created by the format step, copies the file, syncs, then
    // unmounts. The first failing step returns its tool's output as the error.
    ops.copyOnto = [](const QString &disk, const QString &file) -> Status {
        const QString partition = firstPartition(disk);
        auto mounted = run({findTool(QStringLiteral("udisksctl")), QStringLiteral("mount"),
                            QStringLiteral("--no-user-interaction"), QStringLiteral("-b"),
                            partition});
        if (!mounted)
            return mounted.error();
        // "Mounted /dev/sdb1 at /media/ana/ECHOVANE"
        const QString at = mounted->section(QStringLiteral(" at "), 1).trimmed();
        // udisksctl's message may end with a period, which would otherwise become part of the
        // path.
        const QString mountPoint = at.endsWith(u'.') ? at.chopped(1) : at;
        const QString target = QDir(mountPoint).filePath(QFileInfo(file).fileName());
        // QFile::copy does not overwrite, so an existing file of that name is removed first.
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return Error(tr("The file %1 could not be copied to %2.").arg(file, mountPoint));
        // Flushes the written data before the unmount.
        if (auto synced = run({findTool(QStringLiteral("sync"))}); !synced)
            return synced.error();
        if (auto unmounted = run({findTool(QStringLiteral("udisksctl")),
                                  QStringLiteral("unmount"), QStringLiteral("-b"), partition});
            !unmounted)
            return unmounted.error();
        return {};
    };
    // A failed eject is only logged; the run still ends without a problem.
    ops.eject = [](const QString &disk) {
        if (auto ejected = run({findTool(QStringLiteral("eject")), disk}); !ejected)
            qCWarning(lcImport).noquote() << ejected.errorMessage();
    };
    return ops;
}

FirmwareCardWriter::FirmwareCardWriter(EVSDCardHelper &watcher, Operations operations,
                                       QObject *parent)
    : QObject(parent), m_watcher(watcher), m_operations(std::move(operations))
{
}

FirmwareCardWriter::~FirmwareCardWriter() = default;

// `refuse` fills `problem` with the card-not-accessible alert plus any detail. A call during a run
// returns false and leaves `problem` untouched. A declined question sets `problem` to an empty
// alert, so the caller sees no title.
bool FirmwareCardWriter::write(const QString &file, const Confirm &confirm,
                               ImportAlert *problem)
{
    const auto refuse = [problem](const QString &detail) {
        if (problem) {
            *problem = FirmwareUpdate::cardNotAccessible();
            if (!detail.isEmpty())
                problem->text += QLatin1Char('\n') + detail;
        }
        return false;
    };
    if (m_running)
        return false;
    if (!m_watcher.hasSDCard() || !m_watcher.card().removable)
        return refuse({});
    // A copy of the volume, compared after the question to catch a swapped or remounted card.
    const MountedVolume card = m_watcher.card();
    if (!confirm || !confirm(CardFormatter::ConfirmTitle, CardFormatter::ConfirmText)) {
        if (problem)
            *problem = {};
        return false;
    }
    // The card may have been swapped while the question was open.
    if (!m_watcher.hasSDCard() || !(m_watcher.card() == card))
        return refuse(tr("The card changed while you were asked."));
    auto disk = m_operations.wholeDisk(card.device);
    if (!disk)
        return refuse(disk.errorMessage());
    if (Status unmounted = m_operations.unmount(card); !unmounted)
        return refuse(unmounted.errorMessage());
    // State is set only after every check has passed. The output is cleared so a formatting error
    // shows only this run's tools.
    m_disk = *disk;
    m_file = file;
    m_pending = m_operations.formatCommands(m_disk);
    m_output.clear();
    m_running = true;
    // Emitted before runNext(), since an empty command list makes runNext() end the run
    // synchronously, and started() must precede finished().
    Q_EMIT started();
    runNext();
    return true;
}

void FirmwareCardWriter::runNext()
{
    // All commands have succeeded. The copy runs synchronously on this thread, and the eject
    // follows only after a successful copy.
    if (m_pending.isEmpty()) {
        if (Status copied = m_operations.copyOnto(m_disk, m_file); !copied) {
            end({tr("Copy failed"), copied.errorMessage()});
            return;
        }
        m_operations.eject(m_disk);
        end({});
        return;
    }
    const CardCommand command = m_pending.takeFirst();
    // The task is parented to the writer. Output from every command in the run accumulates in
    // m_output.
    auto *task = new TaskWrapper(command.arguments, this);
    task->setStandardInput(command.input);
    m_task = task;
    connect(task, &TaskWrapper::appendOutput, this, [this](const QString &text) {
        m_output += text;
    });
    // deleteLater() avoids destroying the task inside its own signal. A nonzero exit ends the run,
    // dropping the remaining commands, and reports the failing command line with all output so
    // far.
    connect(task, &TaskWrapper::processFinished, this, [this, task] {
        task->deleteLater();
        if (task->exitCode() != 0) {
            end({tr("Formatting failed"),
                 tr("%1 failed: %2").arg(task->arguments().join(u' '), m_output.trimmed())});
            return;
        }
        runNext();
    });
    task->startProcess();
}

// Clears the queue so a later write() starts fresh. Only a problem with a title is logged, and
// finished() is emitted in every case.
void FirmwareCardWriter::end(const ImportAlert &problem)
{
    m_running = false;
    m_pending.clear();
    if (!problem.title.isEmpty())
        qCWarning(lcImport).noquote() << problem.text;
    Q_EMIT finished(problem);
}

} // namespace tessivar
