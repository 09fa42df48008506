#pragma once

#include <QString>

#include <functional>

namespace tessivar {

// The name of the volume a file lives on, and whether that volume is a recorder's memory
// card. Card files must be copied to a disk before they are added: a card is emptied and
// reused. Stateless; any thread (reads the mount table).
class VolumeLabel {
public:
    // Answers the volume name of a path; tests replace the mount table by their own.
    using Lookup = std::function<QString(const QString &path)>;

    // Recorder cards are formatted with this volume name (compared without case, as a
    // prefix, so "ECHOVANE1" is a card too).
    static inline const QString RecorderCardName = QStringLiteral("ECHOVANE");

    // The label of the file system holding `path` (or its nearest existing folder); when
    // the file system has no label, the name of its mount point's folder, which is where
    // desktops mount removable media (/media/<user>/<label>). Empty for the root volume
    // or an unreadable path.
    static QString ofPath(const QString &path);

    static bool isRecorderCard(const QString &label);
};

} // namespace tessivar
