/*
 * Loads a recording into the time-expansion chain and starts it. It checks the output, reads the
 * file, stops any playback, loads the samples at the time-expansion feed rate and then schedules
 * playback with togglePlay(). On any failure the previous file path stays.
 */
#include "browser/EVDelayPlayer.h"

#include "browser/PlaybackFile.h"
#include "sound/EVSoundContainerLight.h"

#include <QCoreApplication>
#include <QDebug>

namespace tessivar {

EVDelayPlayer::EVDelayPlayer(std::unique_ptr<AudioOutput> output, QObject *parent)
    : ChainPlayer(PlaybackChain::Mode::TimeExpansion, std::move(output),
                  QStringLiteral("Time expansion:"), parent)
{
}

Status EVDelayPlayer::loadSoundURL(const QString &path)
{
    if (!outputAvailable()) {
        qWarning().noquote() << "Time expansion:" << noOutputMessage();
        return Error(noOutputMessage());
    }
    auto container = PlaybackFile::read(path);
    if (!container.ok())
        return container.error();
    const EVSoundContainerLight &sound = **container;
    // m_running is cleared directly so that togglePlay() below schedules a start instead of
    // stopping. The output is stopped before the chain is reloaded.
    m_output->stop();
    m_running = false;
    // The first channel: the container keeps the channels one after another.
    if (!m_chain.load(sound.rawSoundBytes(), sound.sampleCount(),
                      PlaybackChain::timeExpansionFeedRate(sound.sampleRate())))
        return Error(QCoreApplication::translate("EVDelayPlayer", "%1 cannot be played at %2 Hz.")
                         .arg(path)
                         .arg(sound.sampleRate()));
    m_fileURL = path;
    togglePlay();
    return {};
}

} // namespace tessivar
