/*
 * Wraps a heterodyne-mode PlaybackChain with knob-to-value mappings, file loading and restarting.
 * Loading and restarting stop a running output, change the chain, then start the output again,
 * because the render reads the chain without a lock. The oscillator frequency and the pre-gain go
 * straight to the chain's setters.
 */
#include "browser/HeterodynePlayer.h"

#include "browser/PlaybackFile.h"
#include "sound/EVSoundContainerLight.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace tessivar {

HeterodynePlayer::HeterodynePlayer(std::unique_ptr<AudioOutput> output, QObject *parent)
    : ChainPlayer(PlaybackChain::Mode::Heterodyne, std::move(output),
                  QStringLiteral("Heterodyne:"), parent)
{
    m_chain.setOsziFreq(DefaultOsziFreq);
    m_chain.setPreGain(float(DefaultPreGain));
}

std::int64_t HeterodynePlayer::frequencyForAngle(float angle)
{
    // Angle 0 gives 10000 Hz, and FrequencyInitialAngle 1.0 gives 20000 Hz, which equals
    // DefaultOsziFreq.
    return std::int64_t(std::trunc(angle * 10000.0f + 10000.0f));
}

std::int64_t HeterodynePlayer::preGainForAngle(float angle)
{
    // Angle 0 gives 66 dB and angle 5 gives 0; VolumeInitialAngle 2 gives trunc(39.6) = 39.
    return std::int64_t(std::trunc((5.0f - angle) / 5.0f * 66.0f));
}

Status HeterodynePlayer::loadSoundURL(const QString &path)
{
    auto container = PlaybackFile::read(path);
    if (!container.ok())
        return container.error();
    const EVSoundContainerLight &sound = **container;
    const bool stereo = sound.channelCount() >= 2;
    const float *channel = sound.rawSoundBytes();
    // The second channel starts sampleCount() floats past the first, so the samples are laid out
    // one whole channel after the other.
    if (stereo && m_activeChannel == 1)
        channel += sound.sampleCount();
    const bool wasRunning = m_running;
    // The render reads the samples without a lock: hand them over while it is stopped.
    if (wasRunning)
        m_output->stop();
    if (!m_chain.load(channel, sound.sampleCount(),
                      PlaybackChain::heterodyneFeedRate(sound.sampleRate()))) {
        // The chain keeps its previous recording after a refused load, so the restarted output
        // goes on playing it.
        if (wasRunning)
            m_output->start(&m_chain);
        return Error(QCoreApplication::translate("HeterodynePlayer",
                                                 "%1 cannot be played at %2 Hz.")
                         .arg(path)
                         .arg(sound.sampleRate()));
    }
    // Stays true once any stereo file has been loaded, even if a later file is mono.
    m_stereo = m_stereo || stereo;
    m_fileURL = path;
    if (wasRunning)
        m_output->start(&m_chain);
    return {};
}

void HeterodynePlayer::restart()
{
    const bool wasRunning = m_running;
    if (wasRunning)
        m_output->stop();
    m_chain.restart(0);
    if (wasRunning)
        m_output->start(&m_chain);
}

void HeterodynePlayer::setOsziFreq(std::int64_t hz)
{
    if (hz == m_chain.osziFreq())
        return;
    m_chain.setOsziFreq(hz);
    // Emitted only when the frequency actually changes.
    Q_EMIT osziFreqChanged(hz);
}

void HeterodynePlayer::setPreGain(std::int64_t dB)
{
    m_preGain = dB;
    m_chain.setPreGain(float(dB));
}

} // namespace tessivar
