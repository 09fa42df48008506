#pragma once

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessivar {

// Asks a web site for a page to learn whether the internet is reachable. Asynchronous:
// start() returns at once and finished() reports the answer on the calling thread, so the
// GUI never waits. Owned by the application delegate; GUI thread only.
class ConnectivityProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit ConnectivityProbe(QObject *parent = nullptr);
    ~ConnectivityProbe() override;

    // Sends a GET that bypasses any local cache. While a probe runs, a further start() is
    // ignored: the running probe's answer serves both callers.
    void start(const QUrl &address, int timeoutMs = kDefaultTimeoutMs);
    bool isRunning() const { return m_reply != nullptr; }

Q_SIGNALS:
    // `reachable`: the server answered over HTTP (any status). No answer, a refused
    // connection or the time-out give false.
    void finished(bool reachable);

private:
    void onReplyFinished();

    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
};

} // namespace tessivar
