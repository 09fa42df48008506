#pragma once

#include "base/Result.h"
#include "browser/ChainPlayer.h"

namespace tessivar {

// Plays one recording ten times slowed down when it was made at 192000 Hz or more (fed to
// the output at a tenth of its rate), otherwise at its own speed: the first channel,
// looped, through a limiter of 28 dB pre-gain at volume 0.5. Stopping pauses; starting
// again resumes where it stopped. Owned by the call browser, which makes one per
// recording; main thread.
class EVDelayPlayer : public ChainPlayer {
    Q_OBJECT
public:
    explicit EVDelayPlayer(std::unique_ptr<AudioOutput> output, QObject *parent = nullptr);

    // Reads the recording and starts playing (togglePlay()). Refused, with nothing loaded,
    // when there is no output device or the file is unreadable or empty.
    Status loadSoundURL(const QString &path);
    // Stops a running player at once, or starts a stopped one StartDelayMs later.
    void togglePlay() { toggle(); }
    void setFileURL(const QString &path) { m_fileURL = path; }
};

} // namespace tessivar
