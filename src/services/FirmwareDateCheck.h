#pragma once

#include "services/UncachedRequest.h"

namespace tessivar {

// Reads the maker's firmware-date text: an integer, the seconds since 1970 of the latest
// recorder firmware. Asynchronous: start() returns at once and finished() reports the
// value on the calling thread. Owned by the start-up; GUI thread only.
class FirmwareDateCheck : public UncachedRequest {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 10000;

    explicit FirmwareDateCheck(QObject *parent = nullptr);

    void start(const QUrl &address, int timeoutMs = kDefaultTimeoutMs)
    {
        UncachedRequest::start(address, timeoutMs);
    }

    // The leading integer of `text` after white space (UTF-8), as a number parser that
    // stops at the first non-digit reads it; 0 when there is none.
    static qint64 parseTimeStamp(const QByteArray &text);

Q_SIGNALS:
    // `serverTime`: seconds since 1970; 0 when the text could not be read or is no number.
    void finished(qint64 serverTime);

protected:
    void replyFinished(QNetworkReply *reply) override;
};

} // namespace tessivar
