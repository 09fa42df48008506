#include "store/StoreFileLock.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <map>
#include <mutex>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivar {

namespace {

// The locks this process holds, by file identity (device, inode): a second path to the same
// file (a link, another spelling) finds the same lock instead of locking against itself.
using FileKey = std::pair<quint64, quint64>;

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<FileKey, std::weak_ptr<StoreFileLock>> &registry()
{
    static std::map<FileKey, std::weak_ptr<StoreFileLock>> locks;
    return locks;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("tessivar::Store", text);
}

} // namespace

Result<std::shared_ptr<StoreFileLock>> StoreFileLock::acquire(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error(tr("Could not open the store file “%1”: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        return Error(tr("Could not open the store file “%1”: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(saved))));
    }
    const FileKey key{quint64(info.st_dev), quint64(info.st_ino)};

    // A holder of this process that is letting go keeps its flock until its destructor has
    // run: wait for it rather than report our own process as another.
    for (int attempt = 0;; ++attempt) {
        std::unique_lock guard(registryMutex());
        const auto it = registry().find(key);
        if (it != registry().end())
            if (auto held = it->second.lock()) {
                ::close(fd);
                return held;
            }
        const bool releasing = it != registry().end();
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        const int saved = errno;
        if (rc != 0 && saved == EWOULDBLOCK) {
            if (releasing && attempt < 500) {
                guard.unlock();
                ::usleep(2000);
                continue;
            }
            ::close(fd);
            return Error(tr("The database “%1” is open in another Tessivar. Only one program "
                            "at a time may change a database: close it there first, then "
                            "open it here again.").arg(path),
                         InUseCode);
        }
        if (rc != 0) {
            // Some network and user-space file systems refuse locks altogether.
            qCWarning(lcStore) << "Could not lock" << path << ":" << std::strerror(saved)
                               << "- opening it without protection against other processes";
        }
        std::shared_ptr<StoreFileLock> lock(new StoreFileLock(fd, key.first, key.second));
        registry()[key] = lock;
        return lock;
    }
}

StoreFileLock::~StoreFileLock()
{
    std::lock_guard guard(registryMutex());
    auto &locks = registry();
    const auto it = locks.find({m_device, m_inode});
    // A newer holder may already have taken the slot over.
    if (it != locks.end() && it->second.expired())
        locks.erase(it);
    ::close(m_fd);  // releases the flock
}

} // namespace tessivar
