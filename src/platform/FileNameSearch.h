#pragma once

#include "base/CancellationToken.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

namespace tessivar {

// Finds the folders that hold a name exactly: folders of that name, or the folders of files
// of that name, each folder once, sorted by path. Walks the home folder and the mounted disks
// (or network shares) on a worker thread, follows no symbolic links and does not enter
// hidden folders (as desktop search indexes do not). An unreadable folder is skipped and
// reported, never an error. Owned by the window or command that asks; started and answered
// on its thread; destroying it cancels a running search and waits for it.
class FileNameSearch : public QObject {
    Q_OBJECT
public:
    // What the name stands for: a folder (hits are the folders themselves) or a file (hits
    // are the folders holding such a file).
    enum class Target { Folder, File };
    // Where to look: the home folder and local disks, network shares, or both.
    enum class Scope { Local, Network, Both };
    // The preference "SearchScope": 0 local, 1 network, anything else both.
    static Scope scopeFromPreference(qint64 searchScope);

    struct Mount {
        QString device;
        QString mountPoint;
        QString type;
    };
    // The mount table in the format of /proc/self/mounts (octal escapes decoded); empty when
    // it cannot be read.
    static QList<Mount> readMountTable(const QString &path = QStringLiteral("/proc/self/mounts"));
    // nfs, nfs4, cifs, smb3, smbfs and sshfs shares.
    static bool isNetworkMount(const Mount &mount);
    // A disk of the user's: a block device mounted outside the system's own folders.
    static bool isLocalDisk(const Mount &mount);

    struct Roots {
        QStringList search; // the folders walked, none inside another
        QStringList skip;   // mount points met on the way that are not entered
    };
    static Roots rootsForScope(Scope scope, const QList<Mount> &mounts, const QString &home);

    struct Hits {
        QStringList folders;    // sorted by path, each once
        QStringList unreadable; // folders that could not be listed (at most 100 named)
        int unreadableCount = 0;
        bool cancelled = false;
    };
    // The walk itself; blocks. Any thread.
    static Hits search(const QString &name, Target target, const Roots &roots,
                       const CancellationToken &token = {});

    explicit FileNameSearch(QObject *parent = nullptr);
    ~FileNameSearch() override;

    // Starts a search on a worker thread; one that is running is cancelled and its answer
    // dropped. An empty name finishes at once with no hits.
    void start(const QString &name, Target target, const Roots &roots);
    // The same over the scope, read from the mount table and the home folder now.
    void start(const QString &name, Target target, Scope scope);
    // Stops the running search; finished() still comes, with `cancelled` set.
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    // The answer of the last search started; on the thread that started it.
    void finished(const tessivar::FileNameSearch::Hits &hits);

private:
    void stopWorker();

    QThread *m_worker = nullptr;
    std::unique_ptr<CancellationSource> m_cancel;
    quint64 m_generation = 0;
};

} // namespace tessivar
