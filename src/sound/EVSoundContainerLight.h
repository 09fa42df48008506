#pragma once

#include "base/Result.h"
#include "sound/AudioStreamDescription.h"
#include "sound/SampleBuffer.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace tessivar {

class SoundContainerDelegate;

// A stretch of samples: the first index and the number of samples.
struct SampleRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
};

// A stretch of the horizontal display axis (fractional units).
struct DisplayRange {
    double location = 0.0;
    double length = 0.0;
};

// The samples of one recording in memory as 32-bit floats (full scale 1.0), planar: the
// sampleCount() samples of channel 0, then those of channel 1, and so on. Reads raw
// recordings (headerless 16-bit little-endian mono), everything the sound-file library
// reads, and as a last resort ".wav" files with a damaged header; writes, resamples, cuts
// and measures levels. Owned by its user; used by one thread at a time, and once loaded
// a player's audio callback may read rawSoundBytes() without a lock as long as nobody
// edits or destroys the container meanwhile.
class EVSoundContainerLight : public QObject {
    Q_OBJECT
public:
    // An empty container: 500000 Hz, one channel, no samples.
    explicit EVSoundContainerLight(SoundContainerDelegate *delegate = nullptr);
    // Loads `path` at once (loadSoundFromURL()); the outcome is loadStatus().
    explicit EVSoundContainerLight(const QString &path,
                                   SoundContainerDelegate *delegate = nullptr);
    // Reads a headerless file in the layout named by the settings "sampleformat" ("8-bit",
    // "16-bit Intel", "16-bit PPC") at the rate "samplerate" (Hz), tells the delegate the
    // file type "Imported" and fills the overview cache.
    EVSoundContainerLight(const QString &path, const QVariantMap &settings,
                          SoundContainerDelegate *delegate = nullptr);
    ~EVSoundContainerLight() override;

    // Replaces the samples by those of `path`, chosen by its extension: ".raw" (any case)
    // is read directly, anything else through the sound-file library, a refused ".wav"
    // through the RIFF scan. Failures raise the alert the user sees (through the
    // delegate) and leave no samples; the error names the file. Blocks while reading.
    Status loadSoundFromURL(const QString &path);
    // The outcome of the loading constructors.
    const Status &loadStatus() const { return m_loadStatus; }

    // Writes the samples as "Echovane Audio" (raw, mono: a stereo container becomes mono
    // after an alert), "Windows Wave" (16-bit) or "AIFF Audio" (32-bit), replacing `path`
    // whole or leaving it untouched. Values beyond full scale are clamped, never wrapped.
    Status writeSoundToURL(const QString &path, const QString &format);

    // Resamples every channel to `newRate` (Hz); `highQuality` follows the preference
    // "ResamplingInHQ". sampleRate() stays the old rate until setSampleRate() is called.
    // Nothing changes when either rate is 0 or the conversion fails.
    Status convertSampleRateTo(double newRate, bool highQuality = false);

    // Removes `size` samples from `first` in every channel (clipped to the sound).
    void cutFrom(std::int64_t first, std::int64_t size);
    // Opens a gap of `size` zero samples at `first` (0 to sampleCount()) in every channel.
    void insertZerosFrom(std::int64_t first, std::int64_t size);

    // Copies channelCount() x sampleCount() floats from `samples` over the samples.
    void setNewSoundBytes(const float *samples);
    float *rawSoundBytes() { return m_samples.data(); }
    const float *rawSoundBytes() const { return m_samples.data(); }
    // The samples of `range`, each multiplied by 1/32768; the range is clipped.
    std::vector<float> soundDataFloatWithRange(SampleRange range) const;

    double sampleRate() const { return m_clientFormat.sampleRate; }
    void setSampleRate(double rate) { m_clientFormat.sampleRate = rate; }
    // Seconds; 0 when the sample rate is 0.
    float soundLength() const;
    int channelCount() const { return int(m_clientFormat.channelsPerFrame); }
    // Makes the container hold `count` (>= 1) channels, keeping the first planes.
    void setChannelCount(int count);
    std::uint32_t byteFormat() const { return m_clientFormat.formatFlags; }
    bool littleEndian() const;
    bool stereo() const { return channelCount() == 2; }
    AudioStreamDescription clientFormat() const { return m_clientFormat; }

    std::int64_t sampleCount() const { return m_sampleCount; }
    // Resizes every channel to `count` samples (new samples are 0).
    void setSampleCount(std::int64_t count);
    bool touched() const { return m_touched; }
    void setTouched(bool touched) { m_touched = touched; }
    SoundContainerDelegate *delegate() const { return m_delegate; }
    void setDelegate(SoundContainerDelegate *delegate) { m_delegate = delegate; }

    // Levels. RMS x sqrt(2) (a full-scale sine gives 1.0), capped at 1.0.
    static float RMSforSamples(const float *samples, std::int64_t count);
    // Stores nothing when the range is empty or not shorter than the sound; otherwise min
    // and max start at 0 and take in every sample of the range (clipped to the buffer).
    void findMin(float &min, float &max, SampleRange range) const;
    // Peak, DC offset and level of `range` in windows of `windowMs` ms: offset and rms are
    // the averages over the windows. An empty range stores -1 in max, min and offset.
    void getWaveLinearMax(float &max, float &min, float &offset, float &rms,
                          SampleRange range, double windowMs) const;
    // 20 log10 |x|; 0 gives minus infinity.
    static double convertLinearToDecibels(double x);

    // Overview of the whole sound: point k = (k, level of the 50 samples from 25 k) of the
    // delegate's active channel. Filled by the settings constructor and after every edit.
    void fillCache();
    const std::vector<QPointF> &overview() const { return m_overview; }
    // Index of the last overview point; -1 when there is none (fewer than 51 samples).
    std::int64_t overviewCount() const { return std::int64_t(m_overview.size()) - 1; }

    // A polyline (first point: move to; the others: lines) of the waveform, or of its
    // envelope from the overview when `zoom` (samples per display unit) is above 25.
    QList<QPointF> pathForSamplesFromRange(DisplayRange range, double zoom) const;
    // The envelope over `range` (samples) at `zoom` overview points per display step.
    QList<QPointF> pathForSamplesFromSampleRange(SampleRange range, double zoom) const;

Q_SIGNALS:
    // stereo() may have changed (setChannelCount()).
    void stereoChanged();

private:
    Status loadRaw(const QString &path);
    Status loadWithLibrary(const QString &path, bool isWav);
    Status loadByRiffScan(const QString &path);
    Status loadWithSettings(const QString &path, const QVariantMap &settings);
    Status fail(const QString &title, const QString &text, bool alert = true);
    Status writeRaw(const QString &path);
    Status writeWithLibrary(const QString &path, const QString &format);
    void clearSamples();
    const float *activePlane() const;

    AudioStreamDescription m_clientFormat;
    SampleBuffer m_samples;
    std::int64_t m_sampleCount = 0;
    std::vector<QPointF> m_overview;
    bool m_touched = false;
    SoundContainerDelegate *m_delegate = nullptr;
    Status m_loadStatus;
};

} // namespace tessivar
