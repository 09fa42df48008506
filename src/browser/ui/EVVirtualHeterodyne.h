#pragma once

#include "browser/HeterodynePlayer.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace tessivar {

class AudioOutput;
class MTILcdView;
class ZPFrequenzyTuner;
class ZPVolumeTuner;

// The heterodyne pop-over of the call browser: the frequency read-out, the frequency and
// volume knobs, and a line that says when there is no audio output. Shown as a popup under
// the sonagram preview; half a second after it shows it starts the heterodyne, and closing
// it stops it. Owned by the call browser; GUI thread.
class EVVirtualHeterodyne : public QWidget {
    Q_OBJECT
public:
    explicit EVVirtualHeterodyne(std::unique_ptr<AudioOutput> output, QWidget *parent = nullptr);
    ~EVVirtualHeterodyne() override;

    HeterodynePlayer *player() const { return m_player; }
    MTILcdView *frequencyDisplay() const { return m_display; }
    ZPFrequenzyTuner *frequencyTuner() const { return m_frequencyTuner; }
    ZPVolumeTuner *volumeTuner() const { return m_volumeTuner; }
    QLabel *statusLine() const { return m_status; }

    // Loads the recording; a refusal shows in the status line.
    Status loadSoundURL(const QString &path);
    void startHeterodyne() { m_player->startHeterodyne(); }
    bool isRunning() const { return m_player->isRunning(); }

    // Shows the pop-over below `anchor` (its bottom edge, centred).
    void popUpBelow(QWidget *anchor);

Q_SIGNALS:
    void popoverDidShow();
    void popoverWillClose();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showFrequency();
    void showRunning(bool running);
    void showProblem(const QString &message);

    HeterodynePlayer *m_player = nullptr;
    MTILcdView *m_display = nullptr;
    ZPFrequenzyTuner *m_frequencyTuner = nullptr;
    ZPVolumeTuner *m_volumeTuner = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace tessivar
