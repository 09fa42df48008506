/*
 * Text-only path helpers for session folders. commonFolder() folds several paths into a shared
 * folder, and repoint() moves a path from one folder to another; both compare plain strings, and
 * neither touches the disk.
 */
#include "mainwindow/inspector/SessionPaths.h"

namespace tessivar::SessionPaths {

namespace {

const QChar Slash = QLatin1Char('/');

} // namespace

QString withoutTrailingSlash(const QString &folder)
{
    QString result = folder;
    // Repeated slashes are all removed: "/a//" gives "/a", and "//" gives "/".
    while (result.size() > 1 && result.endsWith(Slash))
        result.chop(1);
    return result;
}

std::optional<QString> commonFolder(const QStringList &paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    // Example: "/Data/A1" and "/Data/A10" shrink the prefix to "/Data/A1". The last "/" is at
    // index 5, so the result is "/Data".
    QString prefix = paths.constFirst();
    for (const QString &path : paths) {
        qsizetype length = 0;
        const qsizetype limit = std::min(prefix.size(), path.size());
        while (length < limit && prefix.at(length) == path.at(length))
            ++length;
        prefix.truncate(length);
        if (prefix.isEmpty())
            return std::nullopt;
    }
    if (prefix.endsWith(Slash))
        return prefix;
    const qsizetype cut = prefix.lastIndexOf(Slash);
    if (cut < 0)
        return std::nullopt;
    // "/Volumes" folds to "/", the root, not to nothing.
    return cut == 0 ? QString(Slash) : prefix.left(cut);
}

// Example: path "/Data/A1/x.wav", old "/Data/A1/", new "/New". The old folder becomes "/Data/A1"
// and the rest becomes "x.wav", giving "/New/x.wav". A root source or target drops or avoids the
// extra "/".
std::optional<QString> repoint(const QString &path, const QString &oldFolder,
                               const QString &newFolder)
{
    const QString from = withoutTrailingSlash(oldFolder);
    const QString to = withoutTrailingSlash(newFolder);
    if (from.isEmpty() || to.isEmpty())
        return std::nullopt;
    QString rest;
    if (path == from) {
        return to;
    } else if (from == QString(Slash)) {
        if (!path.startsWith(Slash))
            return std::nullopt;
        rest = path.mid(1);
    } else if (path.startsWith(from + Slash)) {
        rest = path.mid(from.size() + 1);
    } else {
        return std::nullopt;
    }
    while (rest.startsWith(Slash))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return to;
    return to == QString(Slash) ? QString(to + rest) : QString(to + Slash + rest);
}

} // namespace tessivar::SessionPaths
