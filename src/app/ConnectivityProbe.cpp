#include "app/ConnectivityProbe.h"

#include "base/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessivar {

ConnectivityProbe::ConnectivityProbe(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

ConnectivityProbe::~ConnectivityProbe()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ConnectivityProbe::start(const QUrl &address, int timeoutMs)
{
    if (m_reply)
        return;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &ConnectivityProbe::onReplyFinished);
}

void ConnectivityProbe::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const bool answered =
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered) {
        qCInfo(lcApp).noquote() << QStringLiteral("No answer from %1: %2")
                                       .arg(reply->url().toString(), reply->errorString());
    }
    Q_EMIT finished(answered);
}

} // namespace tessivar
