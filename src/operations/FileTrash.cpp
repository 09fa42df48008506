#include "operations/FileTrash.h"

#include <QFile>
#include <QFileInfo>

namespace tessivar {

FileTrash::FileTrash() : m_moveOne(&FileTrash::moveToDesktopTrash) {}

FileTrash::FileTrash(MoveOne moveOne) : m_moveOne(std::move(moveOne))
{
    if (!m_moveOne)
        m_moveOne = &FileTrash::moveToDesktopTrash;
}

bool FileTrash::moveToDesktopTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}

bool FileTrash::trash(const QString &path) const
{
    // A symbolic link that points nowhere still is an item to trash.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (m_moveOne(path))
        return true;
    // The move may have failed after all because the file went meanwhile.
    const QFileInfo after(path);
    return !after.exists() && !after.isSymLink();
}

QStringList FileTrash::trash(const QStringList &paths) const
{
    QStringList stayed;
    for (const QString &path : paths)
        if (!trash(path))
            stayed << path;
    return stayed;
}

} // namespace tessivar
