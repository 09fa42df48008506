#include "services/ConnectivityProbe.h"

#include "base/Log.h"

#include <QNetworkReply>

namespace tessivar {

ConnectivityProbe::ConnectivityProbe(QObject *parent) : UncachedRequest(parent) {}

void ConnectivityProbe::replyFinished(QNetworkReply *reply)
{
    // Only data proves the way out works: an empty error reply may come from a proxy or a
    // captive gateway on this side of the connection.
    const bool dataReceived = reply->bytesAvailable() > 0;
    if (!dataReceived && m_lastAnswer != false) {
        qCInfo(lcApp).noquote() << QStringLiteral("No data from %1: %2")
                                       .arg(reply->url().toString(), reply->errorString());
    } else if (dataReceived && m_lastAnswer == false) {
        qCInfo(lcApp).noquote()
            << QStringLiteral("%1 answers again").arg(reply->url().toString());
    }
    m_lastAnswer = dataReceived;
    Q_EMIT finished(dataReceived);
}

} // namespace tessivar
