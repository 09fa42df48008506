#pragma once

#include "base/Result.h"
#include "browser/AudioOutput.h"
#include "browser/PlaybackChain.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace tessivar {

// Plays one recording ten times slowed down when it was made at 192000 Hz or more (fed to
// the output at a tenth of its rate), otherwise at its own speed: the first channel,
// looped, through a limiter of 28 dB pre-gain at volume 0.5. Owned by the call browser,
// which makes one per recording; main thread (the output pulls on its own thread).
class EVDelayPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;

    explicit EVDelayPlayer(std::unique_ptr<AudioOutput> output, QObject *parent = nullptr);
    ~EVDelayPlayer() override;

    // Reads the recording and starts playing (togglePlay()). Refused, with nothing loaded,
    // when there is no output device or the file is unreadable or empty.
    Status loadSoundURL(const QString &path);
    // Stops a running player at once, or starts a stopped one StartDelayMs later; presses
    // within that time each schedule a start, and one playback runs.
    void togglePlay();

    bool isRunning() const { return m_running; }
    // The feed rate (Hz) of the loaded recording; 0 before.
    std::uint64_t sampleRate() const { return m_chain.feedRate(); }
    QString fileURL() const { return m_fileURL; }
    void setFileURL(const QString &path) { m_fileURL = path; }
    AudioOutput *output() const { return m_output.get(); }
    const PlaybackChain &chain() const { return m_chain; }

Q_SIGNALS:
    void runningChanged(bool running);
    // The output refused to start; `message` says why.
    void failed(const QString &message);

private:
    void start();

    std::unique_ptr<AudioOutput> m_output;
    PlaybackChain m_chain{PlaybackChain::Mode::TimeExpansion};
    QString m_fileURL;
    bool m_running = false;
};

} // namespace tessivar
