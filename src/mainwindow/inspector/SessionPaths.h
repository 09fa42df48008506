#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessivar {

// Folding the folders of several sessions into the folder they share, and re-pointing the
// sessions from that folder to another. Pure functions on path text (nothing on disk is
// read or moved); any thread.
namespace SessionPaths {

// The folder shown for several sessions: their longest common prefix (compared character
// by character, case-sensitively), cut back to its parent folder unless it ends with "/"
// ("/Data/A1" and "/Data/A10" share "/Data"; "/Data/A" and "/Data/B" share "/Data/").
// None when the paths share nothing, or when the list or a path is empty.
std::optional<QString> commonFolder(const QStringList &paths);

// `path` moved from under `oldFolder` to under `newFolder`, keeping the rest of the path
// behind exactly one "/". A trailing "/" of either folder does not count. None when `path`
// does not lie under `oldFolder` at a folder boundary ("/Data/A10" is not under
// "/Data/A1"), or when either folder is empty; the caller then leaves the path alone.
std::optional<QString> repoint(const QString &path, const QString &oldFolder,
                               const QString &newFolder);

// `folder` without trailing "/" characters; "/" stays "/".
QString withoutTrailingSlash(const QString &folder);

} // namespace SessionPaths

} // namespace tessivar
