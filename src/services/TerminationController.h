#pragma once

#include <QObject>

#include <functional>
#include <map>

namespace tessivar {

// How the application answers a request to quit.
enum class TerminateReply { Now, Cancel, Later };

// Decides whether the application may quit: every open document registers a closer, and a
// quit asks them one after the other to close; any may refuse (unsaved changes, running
// tasks), which ends the round and cancels the quit. Closers may answer at once or later
// (after a sheet). Owned by the application delegate; GUI thread only.
class TerminationController : public QObject {
    Q_OBJECT
public:
    // Called with a reply function that the closer calls exactly once: true when its
    // document closed, false when it refused.
    using Closer = std::function<void(std::function<void(bool closed)> reply)>;

    explicit TerminationController(QObject *parent = nullptr);

    // Returns an id for removeCloser(). Closers are asked in the order they were added.
    int addCloser(Closer closer);
    // A closer removed while a quit is pending is not asked any more.
    void removeCloser(int id);
    int closerCount() const { return int(m_closers.size()); }

    // Asks every closer in turn and answers Later; replyToApplicationShouldTerminate()
    // follows once all closed or one refused, possibly before this returns when every
    // closer answers at once. With no closer: Now. While a quit is pending: Later (the
    // pending round answers both).
    TerminateReply applicationShouldTerminate();
    bool isTerminationPending() const { return m_pending; }

Q_SIGNALS:
    // true: every document closed, the application may quit.
    void replyToApplicationShouldTerminate(bool terminate);

private:
    void askNext(int afterId);
    void documentControllerDidCloseAll(bool allClosed);

    std::map<int, Closer> m_closers;
    int m_nextId = 1;
    int m_round = 0;
    bool m_pending = false;
};

} // namespace tessivar
