#include "app/FirmwareDateCheck.h"

#include "base/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessivar {

FirmwareDateCheck::FirmwareDateCheck(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

FirmwareDateCheck::~FirmwareDateCheck()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void FirmwareDateCheck::start(const QUrl &address, int timeoutMs)
{
    if (m_reply)
        return;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &FirmwareDateCheck::onReplyFinished);
}

qint64 FirmwareDateCheck::parseTimeStamp(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == '+' || trimmed[end] == '-'))
        ++end;
    while (end < trimmed.size() && trimmed[end] >= '0' && trimmed[end] <= '9')
        ++end;
    bool ok = false;
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

void FirmwareDateCheck::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    qint64 value = 0;
    // An error page is no firmware date, whatever digits it starts with.
    if (reply->error() == QNetworkReply::NoError)
        value = parseTimeStamp(reply->readAll());
    else
        qCInfo(lcApp).noquote() << QStringLiteral("Cannot read the firmware date at %1: %2")
                                       .arg(reply->url().toString(), reply->errorString());
    Q_EMIT finished(value);
}

} // namespace tessivar
