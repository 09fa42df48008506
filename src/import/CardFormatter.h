#pragma once

#include "base/Result.h"
#include "import/EVSDCardHelper.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace tessivar {

class TaskWrapper;

// Formats the recorder card for the recorder (FAT32 labelled "ECHOVANE") and ejects it.
// It acts only on the device the watcher recognised as a removable recorder card, and
// only after the user confirmed; it checks again after the confirmation that the same
// card is still there. GUI thread.
class CardFormatter : public QObject {
    Q_OBJECT
public:
    static inline const QString NoCardTitle = QStringLiteral("No echovane SDHC card found");
    static inline const QString NoCardText =
        QStringLiteral("Could not locate a echovane SDHC card for formatting!");
    static inline const QString ConfirmTitle = QStringLiteral("Formatting the SDHC Card");
    static inline const QString ConfirmText =
        QStringLiteral("The SDHC Card will be formatted. All data is lost and cannot be "
                       "retrieved again. Are you sure?");
    static inline const QString GoAhead = QStringLiteral("Go ahead");
    static inline const QString Cancel = QStringLiteral("Cancel");
    static inline const QString CardLabel = QStringLiteral("ECHOVANE");

    // How the card is taken off-line, formatted and ejected. `format` is asynchronous and
    // calls `done` with success and the tool's output; empty: run `formatArguments` as a
    // child process.
    struct Operations {
        std::function<Status(const MountedVolume &card)> unmount;
        using Done = std::function<void(bool ok, const QString &output)>;
        std::function<void(const MountedVolume &card, Done done)> format;
        std::function<QStringList(const MountedVolume &card)> formatArguments;
        std::function<void(const MountedVolume &card)> eject;
    };
    // The disk service (UDisks2) where the system bus has it; otherwise umount, mkfs.fat
    // and eject as child processes.
    static Operations systemOperations();
    // "mkfs.fat -F 32 -n ECHOVANE <device>".
    static QStringList mkfsArguments(const QString &device);

    using Confirm = std::function<bool(const QString &title, const QString &text)>;
    using Alert = std::function<void(const QString &title, const QString &text)>;

    CardFormatter(EVSDCardHelper &watcher, Operations operations, QObject *parent = nullptr);
    ~CardFormatter() override;

    // Asks, then formats; answers whether formatting started. finished() follows.
    bool formatAndEjectSDCard(const Confirm &confirm, const Alert &alert);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(bool ok, const QString &output);

private:
    void done(bool ok, const QString &output);

    EVSDCardHelper &m_watcher;
    Operations m_operations;
    MountedVolume m_card;
    QPointer<TaskWrapper> m_formatTask;
    QString m_output;
    bool m_running = false;
};

} // namespace tessivar
