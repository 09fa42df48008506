/*
 * Turns the reply of a firmware-date request into seconds. Only a reply without a network error is
 * parsed, and finished() carries 0 for a failed request or for a text with no leading integer.
 */
#include "services/FirmwareDateCheck.h"

#include "base/Log.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessivar {

FirmwareDateCheck::FirmwareDateCheck(QObject *parent) : UncachedRequest(parent) {}

// Reads an optional sign and then digits, and converts only that prefix. For example, "  -42xyz"
// gives -42, while "abc" gives 0, and so does a digit run too large for qint64, because it fails
// to convert.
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

void FirmwareDateCheck::replyFinished(QNetworkReply *reply)
{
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
