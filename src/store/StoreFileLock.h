#pragma once

#include "base/Result.h"

#include <QString>

#include <memory>

namespace tessivar {

// Keeps other processes from opening a store file while this one has it open: an
// exclusive advisory lock (flock) on the file itself, held until the last holder in this
// process lets go and released by the system when the process ends, however it ends.
// Holders in one process share the lock, so a process may open its own file again. SQLite's
// own locks are of another kind and never meet this one. Any thread.
class StoreFileLock {
public:
    // Error code of a file that another process holds.
    static constexpr int InUseCode = 120;

    // Locks `path` (which must exist) or shares this process's lock on it. Fails with
    // InUseCode when another process holds it, or when the file cannot be opened. Where the
    // file system offers no locks the file is opened unprotected (logged).
    static Result<std::shared_ptr<StoreFileLock>> acquire(const QString &path);
    ~StoreFileLock();
    StoreFileLock(const StoreFileLock &) = delete;
    StoreFileLock &operator=(const StoreFileLock &) = delete;

private:
    StoreFileLock(int fd, quint64 device, quint64 inode)
        : m_fd(fd), m_device(device), m_inode(inode) {}
    int m_fd;
    quint64 m_device;
    quint64 m_inode;
};

} // namespace tessivar
