/*
 * Issues one GET at a time through its own QNetworkAccessManager, with the cache bypassed and a
 * transfer timeout, then hands the finished reply to the subclass.
 */
#include "services/UncachedRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessivar {

UncachedRequest::UncachedRequest(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

UncachedRequest::~UncachedRequest()
{
    if (m_reply) {
        // Disconnecting first keeps abort() from reaching onReplyFinished() while this object is
        // being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UncachedRequest::start(const QUrl &address, int timeoutMs)
{
    if (m_reply)
        return;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UncachedRequest::onReplyFinished);
}

void UncachedRequest::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    // Cleared before the callback, so replyFinished() may call start() again.
    m_reply = nullptr;
    reply->deleteLater();
    replyFinished(reply);
}

} // namespace tessivar
