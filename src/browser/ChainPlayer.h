#pragma once

#include "browser/AudioOutput.h"
#include "browser/PlaybackChain.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tessivar {

// What both players share: their chain, the output it plays on, and the toggle that stops
// at once or starts StartDelayMs later (presses within that time each schedule a start; one
// playback runs). A start that the output refuses is logged and reported by failed().
// Main thread; the output pulls the chain on its own thread.
class ChainPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;

    ~ChainPlayer() override;

    bool isRunning() const { return m_running; }
    // The path of the loaded file; empty before.
    QString fileURL() const { return m_fileURL; }
    AudioOutput *output() const { return m_output.get(); }
    bool outputAvailable() const { return m_output && m_output->available(); }
    const PlaybackChain &chain() const { return m_chain; }
    // The feed rate (Hz) of the loaded recording; 0 before.
    std::uint64_t sampleRate() const { return m_chain.feedRate(); }

Q_SIGNALS:
    void runningChanged(bool running);
    // The output refused to start; `message` says why.
    void failed(const QString &message);

protected:
    ChainPlayer(PlaybackChain::Mode mode, std::unique_ptr<AudioOutput> output,
                const QString &name, QObject *parent);
    void toggle();
    // Called just before the output starts (while it is stopped).
    virtual void aboutToStart() {}
    // The message for a missing output device; the player's name leads the log line.
    QString noOutputMessage() const;

    std::unique_ptr<AudioOutput> m_output;
    PlaybackChain m_chain;
    QString m_fileURL;
    bool m_running = false;

private:
    void start();

    QString m_name;
};

} // namespace tessivar
