#pragma once

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessivar {

// One GET at a time that bypasses any local cache, for the small checks against web sites
// (reachability, firmware date). Asynchronous: start() returns at once and the subclass's
// replyFinished() runs on the calling thread. GUI thread only.
class UncachedRequest : public QObject {
    Q_OBJECT
public:
    explicit UncachedRequest(QObject *parent = nullptr);
    ~UncachedRequest() override;

    // Ignored while a request runs: the running request's answer serves both callers.
    void start(const QUrl &address, int timeoutMs);
    bool isRunning() const { return m_reply != nullptr; }

protected:
    // The reply is deleted after this returns.
    virtual void replyFinished(QNetworkReply *reply) = 0;

private:
    void onReplyFinished();

    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
};

} // namespace tessivar
