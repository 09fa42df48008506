/*
 * Formats and ejects the recorder card in a fixed sequence. formatAndEjectSDCard checks the
 * watcher's card, asks for confirmation, checks the card again, unmounts, then formats
 * asynchronously; done() then ejects and emits finished(). The Operations set decides how each
 * step runs. systemOperations builds it either from UDisks2 calls over the D-Bus system bus or
 * from umount, mkfs.fat and eject child processes. When Operations has no format callable, the
 * formatter runs formatArguments, or else mkfsArguments, through a TaskWrapper and collects its
 * output. m_running refuses a second run until done() clears it, and m_card keeps the card that
 * done() ejects.
 */
#include "import/CardFormatter.h"

#include "import/ImportLog.h"
#include "import/TaskWrapper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tessivar {
namespace {

const QString UDisksService = QStringLiteral("org.freedesktop.UDisks2");

// Maps a card to its UDisks2 block object by the kernel name of its device. Links such as
// /dev/disk/by-label entries are resolved first, so a device resolving to /dev/sdb1 gives
// .../block_devices/sdb1.
QString blockObject(const MountedVolume &card)
{
    return QStringLiteral("/org/freedesktop/UDisks2/block_devices/")
           + QFileInfo(QFileInfo(card.device).canonicalFilePath()).fileName();
}

// Looks in the system binary folders first. When nothing is found, the bare name is returned so
// that QProcess falls back to its usual PATH search.
QString findTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
               QStringLiteral("/bin")});
    return found.isEmpty() ? name : found;
}

// Runs the first argument as a program with the rest as its arguments and waits up to 60 seconds.
// A timeout, a failed start, a crash or a non-zero exit code each give an Error holding the
// command line and the merged stdout and stderr text.
Status runTool(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(arguments.first(), arguments.mid(1));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return Error(QStringLiteral("%1 failed: %2")
                         .arg(arguments.join(u' '),
                              QString::fromUtf8(process.readAll()).trimmed()));
    return {};
}

QDBusMessage udisksCall(const QString &path, const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(UDisksService, path, interface, method);
}

} // namespace

QStringList CardFormatter::mkfsArguments(const QString &device)
{
    return {findTool(QStringLiteral("mkfs.fat")), QStringLiteral("-F"), QStringLiteral("32"),
            QStringLiteral("-n"), CardLabel, device};
}

// Without a registered UDisks2 service only unmount and eject are set, so formatting falls to
// formatArguments run as a child process. With the service, format is set too and formatArguments
// goes unused.
CardFormatter::Operations CardFormatter::systemOperations()
{
    Operations ops;
    ops.formatArguments = [](const MountedVolume &card) { return mkfsArguments(card.device); };
    QDBusConnection bus = QDBusConnection::systemBus();
    // The service must be registered on a connected system bus; any failed check selects the
    // child-process tools.
    const bool udisks = bus.isConnected() && bus.interface()
                        && bus.interface()->isServiceRegistered(UDisksService).value();
    if (!udisks) {
        ops.unmount = [](const MountedVolume &card) {
            return runTool({findTool(QStringLiteral("umount")), card.mountPoint});
        };
        // An eject failure is only logged, because done() calls eject whatever the format result
        // and has nobody to report it to.
        ops.eject = [](const MountedVolume &card) {
            const Status ejected = runTool({findTool(QStringLiteral("eject")), card.device});
            if (!ejected)
                qCWarning(lcImport).noquote() << ejected.errorMessage();
        };
        return ops;
    }
    ops.unmount = [](const MountedVolume &card) -> Status {
        QDBusMessage call = udisksCall(blockObject(card),
                                       QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                       QStringLiteral("Unmount"));
        // UDisks2 methods take an options dictionary as their last argument; an empty map asks for
        // the defaults.
        call << QVariantMap{};
        // Blocks for up to 60 seconds, since formatAndEjectSDCard needs the unmount result before
        // it starts formatting.
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 60000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return Error(QStringLiteral("%1 could not be unmounted: %2")
                             .arg(card.mountPoint, reply.errorMessage()));
        return {};
    };
    ops.format = [](const MountedVolume &card, Operations::Done done) {
        QDBusMessage call = udisksCall(blockObject(card),
                                       QStringLiteral("org.freedesktop.UDisks2.Block"),
                                       QStringLiteral("Format"));
        // Format type vfat with the label option set to CardLabel; the reply arrives later through
        // the watcher.
        call << QStringLiteral("vfat") << QVariantMap{{QStringLiteral("label"), CardLabel}};
        // The 10-minute timeout leaves room for slow, large cards. The watcher is its own
        // connection context and deletes itself after reporting, so nothing else has to own it.
        auto *watcher = new QDBusPendingCallWatcher(
            QDBusConnection::systemBus().asyncCall(call, 10 * 60 * 1000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [done](QDBusPendingCallWatcher *w) {
                             // An empty reply type: only success, or the D-Bus error message, is
                             // passed on to done.
                             const QDBusPendingReply<> reply = *w;
                             done(!reply.isError(), reply.isError() ? reply.error().message()
                                                                    : QString());
                             w->deleteLater();
                         });
    };
    // Ejection acts on the drive rather than the block device, so the block's Drive property is
    // read first. Any failure there makes eject do nothing.
    ops.eject = [](const MountedVolume &card) {
        QDBusMessage read = QDBusMessage::createMethodCall(
            UDisksService, blockObject(card), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        read << QStringLiteral("org.freedesktop.UDisks2.Block") << QStringLiteral("Drive");
        const QDBusMessage drive = QDBusConnection::systemBus().call(read);
        if (drive.type() == QDBusMessage::ErrorMessage || drive.arguments().isEmpty())
            return;
        // Properties.Get returns the value wrapped in a D-Bus variant that holds an object path.
        const QString path = drive.arguments()
                                 .first()
                                 .value<QDBusVariant>()
                                 .variant()
                                 .value<QDBusObjectPath>()
                                 .path();
        QDBusMessage eject = udisksCall(path, QStringLiteral("org.freedesktop.UDisks2.Drive"),
                                        QStringLiteral("Eject"));
        eject << QVariantMap{};
        // Sent without waiting; the eject result is not checked.
        QDBusConnection::systemBus().asyncCall(eject);
    };
    return ops;
}

CardFormatter::CardFormatter(EVSDCardHelper &watcher, Operations operations, QObject *parent)
    : QObject(parent), m_watcher(watcher), m_operations(std::move(operations))
{
}

CardFormatter::~CardFormatter() = default;

// Returns false without calling either callback while a run is going on. Any other false return
// follows an alert, except when the user declines the confirmation.
bool CardFormatter::formatAndEjectSDCard(const Confirm &confirm, const Alert &alert)
{
    if (m_running)
        return false;
    if (!m_watcher.hasSDCard()) {
        alert(NoCardTitle, NoCardText);
        return false;
    }
    const MountedVolume card = m_watcher.card();
    // Only removable devices with a known device path are formatted, so a fixed disk that merely
    // carries the card label is refused.
    if (!card.removable || card.device.isEmpty()) {
        alert(NoCardTitle, QStringLiteral("\"%1\" is not a removable recorder card and is not "
                                          "formatted.")
                               .arg(card.mountPoint));
        return false;
    }
    if (!confirm(ConfirmTitle, ConfirmText))
        return false;
    // The dialog may have been up for a while: the card must be the one asked about.
    if (!m_watcher.hasSDCard() || !(m_watcher.card() == card)) {
        alert(NoCardTitle, NoCardText);
        return false;
    }
    // m_running is set before unmounting and cleared again if the unmount fails, because done()
    // will not run in that case.
    m_card = card;
    m_running = true;
    m_output.clear();
    if (m_operations.unmount) {
        if (const Status unmounted = m_operations.unmount(card); !unmounted) {
            m_running = false;
            alert(ConfirmTitle, unmounted.errorMessage());
            return false;
        }
    }
    qCInfo(lcImport).noquote() << "Formatting the recorder card" << card.device;
    if (m_operations.format) {
        // The formatter may be destroyed before the asynchronous format answers; the guard turns
        // such a late answer into nothing.
        QPointer<CardFormatter> self(this);
        m_operations.format(card, [self](bool ok, const QString &output) {
            if (self)
                self->done(ok, output);
        });
        return true;
    }
    // Child-process path: formatArguments if given, otherwise the default mkfs.fat command for the
    // card's device.
    const QStringList arguments = m_operations.formatArguments
                                      ? m_operations.formatArguments(card)
                                      : mkfsArguments(card.device);
    m_formatTask = new TaskWrapper(arguments, this);
    // Output is gathered piece by piece so that done() can pass the whole text on.
    connect(m_formatTask, &TaskWrapper::appendOutput, this,
            [this](const QString &text) { m_output += text; });
    connect(m_formatTask, &TaskWrapper::processFinished, this, [this] {
        // The exit code is read before deleteLater, and only 0 counts as success.
        const bool ok = m_formatTask->exitCode() == 0;
        m_formatTask->deleteLater();
        done(ok, m_output);
    });
    m_formatTask->startProcess();
    return true;
}

// Ends every run that formatAndEjectSDCard got as far as formatting.
void CardFormatter::done(bool ok, const QString &output)
{
    m_running = false;
    if (!ok)
        qCWarning(lcImport).noquote() << "Formatting the recorder card failed:" << output;
    // Ejected in any case: the card is taken out next.
    if (m_operations.eject)
        m_operations.eject(m_card);
    Q_EMIT finished(ok, output);
}

} // namespace tessivar
