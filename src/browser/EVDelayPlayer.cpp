#include "browser/EVDelayPlayer.h"

#include "browser/PlaybackFile.h"
#include "sound/EVSoundContainerLight.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace tessivar {

EVDelayPlayer::EVDelayPlayer(std::unique_ptr<AudioOutput> output, QObject *parent)
    : QObject(parent), m_output(std::move(output))
{
}

EVDelayPlayer::~EVDelayPlayer()
{
    if (m_output)
        m_output->stop();
}

Status EVDelayPlayer::loadSoundURL(const QString &path)
{
    if (!m_output || !m_output->available()) {
        const QString message = m_output ? m_output->errorString()
                                         : QCoreApplication::translate(
                                               "AudioOutput", "No audio output device was found.");
        qWarning().noquote() << "Time expansion:" << message;
        return Error(message);
    }
    auto container = PlaybackFile::read(path);
    if (!container.ok())
        return container.error();
    const EVSoundContainerLight &sound = **container;
    m_output->stop();
    m_running = false;
    // The first channel: the container keeps the channels one after another.
    if (!m_chain.load(sound.rawSoundBytes(), sound.sampleCount(),
                      PlaybackChain::timeExpansionFeedRate(sound.sampleRate())))
        return Error(QCoreApplication::translate("EVDelayPlayer",
                                                 "%1 cannot be played at %2 Hz.")
                         .arg(path)
                         .arg(sound.sampleRate()));
    m_fileURL = path;
    togglePlay();
    return {};
}

void EVDelayPlayer::togglePlay()
{
    if (m_running) {
        m_output->stop();
        m_running = false;
        Q_EMIT runningChanged(false);
        return;
    }
    QTimer::singleShot(StartDelayMs, this, &EVDelayPlayer::start);
}

void EVDelayPlayer::start()
{
    if (!m_output->start(&m_chain)) {
        qWarning().noquote() << "Time expansion: the output did not start:"
                             << m_output->errorString();
        Q_EMIT failed(m_output->errorString());
        return;
    }
    if (!m_running) {
        m_running = true;
        Q_EMIT runningChanged(true);
    }
}

} // namespace tessivar
