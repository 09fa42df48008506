#pragma once

#include "services/UncachedRequest.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace tessivar {

// The current versions of the two recorder software lines as the maker's feed gives them;
// 0 for a line the feed does not name.
struct SoftwareFeed {
    float onlineSWVersion2 = 0.0f;
    float onlineSWVersion3 = 0.0f;
};

// Tells whether the recorder software version of a log is the one the maker publishes.
// Fetches the version feed without blocking the sheet: compare() returns at once and
// answered() follows on the calling thread, after the answer or the time-out. No
// connection counts as not current; a feed that cannot be read as current. GUI thread.
class EVSWCompare : public UncachedRequest {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 10000;

    explicit EVSWCompare(QObject *parent = nullptr);

    // "/Tessivar/Tessivar3Feed.xml" on the maker's site.
    static QUrl feedAddress(const QUrl &site);
    // The versions of "evSW2" and "evSW3" ("evversion" children); none when the text is
    // not well-formed XML. External entities are never fetched.
    static std::optional<SoftwareFeed> parseFeed(const QByteArray &xml);
    // The rule: below 2.0 always current; 2.x against the feed's line 2, 3.0 and above
    // against line 3 (exact single-precision equality); without a readable feed, current.
    static bool isCurrentVersion(float version, const std::optional<SoftwareFeed> &feed);

    // Asks about `version`. Without internet (`hasInternet` false) the answer is "not
    // current", posted without any request.
    void compare(float version, bool hasInternet, const QUrl &site,
                 int timeoutMs = kDefaultTimeoutMs);

Q_SIGNALS:
    void answered(bool current);

protected:
    void replyFinished(QNetworkReply *reply) override;

private:
    float m_version = 0.0f;
};

} // namespace tessivar
