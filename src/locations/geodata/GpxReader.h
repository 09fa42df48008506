#pragma once

#include "base/CancellationToken.h"
#include "locations/geodata/GeoObject.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace tessivar {

// Why a GPX file was not read to its end. `code` is the XML reader's error number (0 for
// a file that could not be opened or was refused before reading).
struct GpxReadError {
    QString file;
    QString description;
    int code = 0;
    qint64 line = 0;    // 0: not at a place in the file
    qint64 column = 0;
    bool cancelled = false;

    // "<file>: <description>", with the line and column when there are some.
    QString message() const;
};

// The outline of a GPX file, and the error that stopped it early: what was read before
// the error stays (open tracks and segments included, with their finished points).
struct GpxReadResult {
    GpxContents contents;
    std::optional<GpxReadError> error;
};

// Reads GPX tracks, segments, track points and waypoints into a GeoObject tree. Element
// names are matched as written, without namespaces (a prefixed name does not match); other
// elements are ignored. The file is outside input: at most MaxFileBytes, and a document
// type declaration is refused, so no entity is ever expanded. Blocks; any thread.
namespace GpxReader {

inline constexpr qint64 MaxFileBytes = qint64(256) * 1024 * 1024;

// Told now and then with the bytes read so far and the file's size.
using Progress = std::function<void(qint64 done, qint64 total)>;

GpxReadResult readFile(const QString &path, const CancellationToken &cancel = {},
                       const Progress &progress = {});
// From an open device; `name` names it in errors.
GpxReadResult read(QIODevice &device, const QString &name, const CancellationToken &cancel = {},
                   const Progress &progress = {});

} // namespace GpxReader
} // namespace tessivar
