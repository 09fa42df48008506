#pragma once

#include <QString>

namespace tessivar {

// A message for the user raised by sound work: a short title and one sentence naming the
// file and the problem, shown with a single "Ok" button.
struct SoundAlert {
    QString title;
    QString text;
};

// Where sound work sends its alerts. Sound work runs on worker threads, so postAlert() may
// be called from any thread and must return at once; GuiAlertRelay carries the alert to
// the GUI thread.
class SoundAlertSink {
public:
    virtual ~SoundAlertSink() = default;
    virtual void postAlert(const SoundAlert &alert) = 0;
};

// The object that asked a sound container for a recording: the document (call finding),
// the call browser or one of the players. The container asks it which stereo channel is
// shown, tells it a file-type label and hands it alerts. Called on the thread that works
// the container; the defaults do nothing.
class SoundContainerDelegate : public SoundAlertSink {
public:
    // 0 = first channel, 1 = second channel of stereo recordings.
    virtual int activeChannel() const { return 0; }
    // "Batsound Wave" (read by the RIFF scan) or "Imported" (headerless file with settings).
    virtual void setFileType(const QString &label) { Q_UNUSED(label); }
    void postAlert(const SoundAlert &alert) override { Q_UNUSED(alert); }
};

} // namespace tessivar
