/*
 * Implements the shared toggle. A running player stops at once, and a stopped one schedules
 * start() after StartDelayMs. start() checks the output, lets the subclass prepare in
 * aboutToStart(), and then hands the chain to the output. Every failure is logged with the
 * player's name and emitted through failed().
 */
#include "browser/ChainPlayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace tessivar {

ChainPlayer::ChainPlayer(PlaybackChain::Mode mode, std::unique_ptr<AudioOutput> output,
                         const QString &name, QObject *parent)
    : QObject(parent), m_output(std::move(output)), m_chain(mode), m_name(name)
{
}

ChainPlayer::~ChainPlayer()
{
    // Playback stops here, before the members go, because the output pulls m_chain on its own
    // thread.
    if (m_output)
        m_output->stop();
}

QString ChainPlayer::noOutputMessage() const
{
    return m_output && !m_output->errorString().isEmpty()
               ? m_output->errorString()
               : QCoreApplication::translate("AudioOutput", "No audio output device was found.");
}

void ChainPlayer::toggle()
{
    if (m_running) {
        m_output->stop();
        m_running = false;
        Q_EMIT runningChanged(false);
        return;
    }
    QTimer::singleShot(StartDelayMs, this, &ChainPlayer::start);
}

void ChainPlayer::start()
{
    // Several presses within the delay each schedule a start. The first one sets m_running and the
    // rest return here.
    if (m_running)
        return;
    if (!outputAvailable()) {
        qWarning().noquote() << m_name << noOutputMessage();
        Q_EMIT failed(noOutputMessage());
        return;
    }
    aboutToStart();
    if (!m_output->start(&m_chain)) {
        qWarning().noquote() << m_name << "the output did not start:" << m_output->errorString();
        Q_EMIT failed(m_output->errorString());
        return;
    }
    m_running = true;
    Q_EMIT runningChanged(true);
}

} // namespace tessivar
