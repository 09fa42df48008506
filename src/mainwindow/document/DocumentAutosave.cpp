#include "mainwindow/document/DocumentAutosave.h"

#include "base/Log.h"
#include "store/ObjectContext.h"

#include <algorithm>

namespace tessivar {

DocumentAutosave::DocumentAutosave(ObjectContext *context, std::function<Status()> save,
                                   std::function<bool()> mayAutosave, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_save(std::move(save)),
      m_mayAutosave(std::move(mayAutosave))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { (void)autosaveNow(); });
    connect(m_context, &ObjectContext::changesMade, this, &DocumentAutosave::changesMade);
}

void DocumentAutosave::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        m_timer.stop();
}

void DocumentAutosave::changesMade()
{
    // Each change moves the autosave back: a burst of edits is saved once, after the last.
    if (m_enabled && m_context->hasChanges())
        m_timer.start(m_delayMs);
}

Status DocumentAutosave::autosaveNow()
{
    m_timer.stop();
    if (!m_enabled || m_saving || !m_context->hasChanges() || (m_mayAutosave && !m_mayAutosave()))
        return {};
    if (m_context->isInUndoGroup()) {
        // Half an edit is not saved: look again once the group may have ended.
        m_timer.start(std::min(UndoGroupRetryMs, m_delayMs));
        return {};
    }
    m_saving = true;
    const Status s = m_save();
    m_saving = false;
    if (s) {
        m_failureReported = false;
        return s;
    }
    qCWarning(lcApp).noquote() << "Autosave failed:" << s.errorMessage();
    if (!m_failureReported) {
        m_failureReported = true;
        Q_EMIT autosaveFailed(s.errorMessage());
    }
    return s;
}

} // namespace tessivar
