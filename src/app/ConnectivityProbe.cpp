#include "app/ConnectivityProbe.h"

#include "base/Log.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessivar {

ConnectivityProbe::ConnectivityProbe(QObject *parent) : UncachedRequest(parent) {}

void ConnectivityProbe::replyFinished(QNetworkReply *reply)
{
    const bool answered =
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered) {
        qCInfo(lcApp).noquote() << QStringLiteral("No answer from %1: %2")
                                       .arg(reply->url().toString(), reply->errorString());
    }
    Q_EMIT finished(answered);
}

} // namespace tessivar
