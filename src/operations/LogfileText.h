#pragma once

#include <QString>

namespace tessivar {

// The text of a recorder log for its viewer: the file read whole as Mac OS Roman, or a
// sentence saying why it cannot be shown, and where the viewer scrolls to for a search
// string. Stateless; any thread (it reads the file and blocks while it does).
namespace LogfileText {

// The viewer shows this many characters from its scroll position.
constexpr int VisibleRange = 2100;
// Larger files are not read: a recorder log stays far below this.
constexpr qint64 MaxBytes = 16 * 1024 * 1024;

struct Loaded {
    QString text;       // the log's text, or the sentence shown instead
    bool found = false; // true: `text` is the log
};

// "Logfile not found" for a missing file; a sentence naming the file for one that cannot
// be read, is too large, or holds binary data (NUL bytes).
Loaded read(const QString &path);

// The position the viewer scrolls to: 10 characters before the first exact occurrence of
// `searchString` (at the occurrence itself when it begins before position 11); 0 when it
// does not occur or is empty.
qsizetype scrollPosition(const QString &text, const QString &searchString);

} // namespace LogfileText

} // namespace tessivar
