#pragma once

#include "sound/SoundContainerDelegate.h"

#include <QObject>

#include <functional>

namespace tessivar {

// Carries alerts raised on worker threads to the GUI thread: postAlert() queues the alert
// and returns at once, and `show` runs later on the thread this relay lives on. Create it
// on the GUI thread; postAlert() may be called from any thread.
class GuiAlertRelay : public QObject, public SoundAlertSink {
    Q_OBJECT
public:
    explicit GuiAlertRelay(std::function<void(const SoundAlert &)> show,
                           QObject *parent = nullptr);

    void postAlert(const SoundAlert &alert) override;

private:
    std::function<void(const SoundAlert &)> m_show;
};

} // namespace tessivar
