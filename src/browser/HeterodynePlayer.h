#pragma once

#include "base/Result.h"
#include "browser/ChainPlayer.h"

#include <cstdint>

namespace tessivar {

// The virtual heterodyne detector: a recording played in real time (fed at ten times its
// rate below 192000 Hz, at its own above), band-passed around the oscillator, mixed with
// it, filtered and limited into the audible range. The knobs' angles map to the oscillator
// frequency and the limiter's pre-gain, which take effect with the next block. Owned by
// the heterodyne pop-over; main thread.
class HeterodynePlayer : public ChainPlayer {
    Q_OBJECT
public:
    static constexpr std::int64_t DefaultOsziFreq = 20000;
    static constexpr std::int64_t DefaultPreGain = 24;

    explicit HeterodynePlayer(std::unique_ptr<AudioOutput> output, QObject *parent = nullptr);

    // The frequency knob: trunc(angle x 10000 + 10000) Hz in single precision.
    static std::int64_t frequencyForAngle(float angle);
    // The volume knob: trunc((5 - angle) / 5 x 66) dB.
    static std::int64_t preGainForAngle(float angle);

    // Reads the recording (the active channel of a stereo file) without starting it; a
    // running player plays the new one from its start. Refused, keeping what was loaded,
    // when the file is unreadable or empty.
    Status loadSoundURL(const QString &path);
    // A toggle: stops a running player at once, or starts StartDelayMs later from the
    // recording's second frame with the oscillator at phase 0.
    void startHeterodyne() { toggle(); }
    // Plays from the first frame again.
    void restart();

    bool isStereo() const { return m_stereo; }
    // The channel of a stereo file to play (0 or 1), taken at the next load.
    std::uint64_t activeChannel() const { return m_activeChannel; }
    void setActiveChannel(std::uint64_t channel) { m_activeChannel = channel > 0 ? 1 : 0; }
    std::int64_t osziFreq() const { return m_chain.osziFreq(); }
    void setOsziFreq(std::int64_t hz);
    std::int64_t preGain() const { return m_preGain; }
    void setPreGain(std::int64_t dB);

Q_SIGNALS:
    void osziFreqChanged(std::int64_t hz);

protected:
    // From the second frame, oscillator at phase 0, fresh filters.
    void aboutToStart() override { m_chain.restart(1); }

private:
    bool m_stereo = false;
    std::uint64_t m_activeChannel = 0;
    std::int64_t m_preGain = DefaultPreGain;
};

} // namespace tessivar
