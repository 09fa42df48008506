#pragma once

#include "services/UncachedRequest.h"

#include <optional>

namespace tessivar {

// Asks a web site for a page to learn whether the internet is reachable. Asynchronous:
// start() returns at once and finished() reports the answer on the calling thread, so the
// GUI never waits. Logs only a change of the answer (the first failure, and the first
// success after failures), so a probe repeated while offline does not fill the log.
// Owned by the application delegate; GUI thread only.
class ConnectivityProbe : public UncachedRequest {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit ConnectivityProbe(QObject *parent = nullptr);

    void start(const QUrl &address, int timeoutMs = kDefaultTimeoutMs)
    {
        UncachedRequest::start(address, timeoutMs);
    }
    // The last answer; none before the first.
    std::optional<bool> lastAnswer() const { return m_lastAnswer; }

Q_SIGNALS:
    // `reachable`: data came back (a page of any HTTP status). No answer, an empty reply,
    // a refused connection or the time-out give false.
    void finished(bool reachable);

protected:
    void replyFinished(QNetworkReply *reply) override;

private:
    std::optional<bool> m_lastAnswer;
};

} // namespace tessivar
