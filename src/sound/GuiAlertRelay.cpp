#include "sound/GuiAlertRelay.h"

#include <QMetaObject>

namespace tessivar {

GuiAlertRelay::GuiAlertRelay(std::function<void(const SoundAlert &)> show, QObject *parent)
    : QObject(parent), m_show(std::move(show))
{
}

void GuiAlertRelay::postAlert(const SoundAlert &alert)
{
    // Always queued, also on the GUI thread itself, so that a caller never waits for the
    // user to answer.
    QMetaObject::invokeMethod(
        this,
        [this, alert] {
            if (m_show)
                m_show(alert);
        },
        Qt::QueuedConnection);
}

} // namespace tessivar
