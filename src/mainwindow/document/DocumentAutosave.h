#pragma once

#include "base/Result.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace tessivar {

class ObjectContext;

// Saves a document in place a few seconds after its last change while autosaving is on,
// and at once when asked (the window lost activation, the document closes). Never saves in
// the middle of a named undo group: it waits for the group to end. A failed autosave keeps
// the changes in memory, is retried after the next change, and is reported once until a
// save succeeds again. Owned by EVDocument; GUI thread only.
class DocumentAutosave : public QObject {
    Q_OBJECT
public:
    // How often an autosave that found an undo group open looks again (ms).
    static constexpr int UndoGroupRetryMs = 250;

    // `save` writes the document (the same save as an explicit one); `mayAutosave` says
    // whether the document may be saved unasked now (a file, not closing, not browsing
    // an earlier version).
    DocumentAutosave(ObjectContext *context, std::function<Status()> save,
                     std::function<bool()> mayAutosave, QObject *parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Delay between the last change and the autosave (ms).
    void setDelay(int delayMs) { m_delayMs = delayMs; }
    int delay() const { return m_delayMs; }
    bool isScheduled() const { return m_timer.isActive(); }
    void cancel() { m_timer.stop(); }

    // Saves now when autosaving is on and there is something to save; an open undo group
    // puts it off until the group ends. A failure is answered and reported (once).
    Status autosaveNow();
    // A save of any kind succeeded: the next failure is worth telling again.
    void noteSaved() { m_failureReported = false; }

Q_SIGNALS:
    // An autosave failed for the first time since the last successful save; the changes
    // are still in memory.
    void autosaveFailed(const QString &message);

private:
    void changesMade();

    ObjectContext *m_context;
    std::function<Status()> m_save;
    std::function<bool()> m_mayAutosave;
    QTimer m_timer;
    int m_delayMs = 5000;
    bool m_enabled = false;
    bool m_saving = false;
    bool m_failureReported = false;
};

} // namespace tessivar
