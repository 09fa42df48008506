#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessivar {

// Moves files to the desktop's trash one by one and tells which stayed. Nothing is ever
// deleted for good: a file the trash refuses stays where it is. A file that is already
// gone counts as trashed (someone else moved it; nothing of it is left to keep). The move
// of one item can be replaced (tests, benchmarks). A plain value; any thread, one thread
// per instance at a time.
class FileTrash {
public:
    // Moves one existing file to the trash; false when it stayed.
    using MoveOne = std::function<bool(const QString &path)>;

    // The desktop trash (QFile::moveToTrash).
    FileTrash();
    explicit FileTrash(MoveOne moveOne);

    // Trashes `path`; true when it is gone afterwards (also when it was gone before).
    bool trash(const QString &path) const;
    // Trashes each path in order; answers the paths that stayed, in order.
    QStringList trash(const QStringList &paths) const;

    static bool moveToDesktopTrash(const QString &path);

private:
    MoveOne m_moveOne;
};

} // namespace tessivar
