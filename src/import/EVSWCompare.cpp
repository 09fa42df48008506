/*
 * Decides whether a recorder software version matches the one the maker's feed publishes.
 * compare() stores the version in m_version and either posts a queued "not current" answer when
 * offline or starts the inherited request at feedAddress(site). replyFinished() then sorts the
 * reply into no connection, unreadable or readable, parses it with parseFeed() and emits
 * answered() with isCurrentVersion()'s verdict. A second compare() before the reply overwrites
 * m_version.
 */
#include "import/EVSWCompare.h"

#include "import/ImportLog.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QXmlStreamReader>

namespace tessivar {

EVSWCompare::EVSWCompare(QObject *parent) : UncachedRequest(parent) {}

QUrl EVSWCompare::feedAddress(const QUrl &site)
{
    QUrl url = site;
    url.setPath(QStringLiteral("/Tessivar/Tessivar3Feed.xml"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::optional<SoftwareFeed> EVSWCompare::parseFeed(const QByteArray &xml)
{
    SoftwareFeed feed;
    QXmlStreamReader reader(xml);
    // The element being collected ("evSW2" or "evSW3") and its "evversion" text.
    QString line;
    QString text;
    QString version;
    // `text` is cleared at every start and end tag, so it holds only the innermost element's text.
    // An "evversion" end inside an open line sets `version`, and the line's end stores it.
    // toFloat() gives 0 for empty or non-numeric text, and a repeated line keeps its last value.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == QLatin1String("evSW2") || reader.name() == QLatin1String("evSW3")) {
                line = reader.name().toString();
                version.clear();
            }
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text += reader.text().trimmed();
            break;
        case QXmlStreamReader::EndElement:
            if (reader.name() == line && !line.isEmpty()) {
                const float value = version.toFloat();
                (line == QLatin1String("evSW2") ? feed.onlineSWVersion2
                                                : feed.onlineSWVersion3) = value;
                line.clear();
            } else if (!line.isEmpty() && reader.name() == QLatin1String("evversion")) {
                version = text;
            }
            text.clear();
            break;
        default:
            break;
        }
    }
    // A parse error discards any values already collected.
    if (reader.hasError())
        return std::nullopt;
    return feed;
}

bool EVSWCompare::isCurrentVersion(float version, const std::optional<SoftwareFeed> &feed)
{
    if (!feed)
        return true;
    if (version >= 2.0f && version < 3.0f)
        return version == feed->onlineSWVersion2;
    if (version >= 3.0f)
        return version == feed->onlineSWVersion3;
    return true;
}

void EVSWCompare::compare(float version, bool hasInternet, const QUrl &site, int timeoutMs)
{
    m_version = version;
    // Queued, so answered() never fires inside compare() itself, just as on the network path.
    if (!hasInternet) {
        QMetaObject::invokeMethod(this, [this] { Q_EMIT answered(false); },
                                  Qt::QueuedConnection);
        return;
    }
    start(feedAddress(site), timeoutMs);
}

void EVSWCompare::replyFinished(QNetworkReply *reply)
{
    // Only a missing HTTP status counts as no connection. An HTTP error such as 404 carries a
    // status, so it falls through to the unreadable case.
    const QNetworkReply::NetworkError error = reply->error();
    // No answer at all (refused, unreachable, timed out) is no connection: not current.
    const bool noConnection =
        error != QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    if (noConnection) {
        qCInfo(lcImport).noquote() << "Recorder software feed not reached:"
                                   << reply->errorString();
        Q_EMIT answered(false);
        return;
    }
    // An error page is no feed: it counts as unreadable.
    const std::optional<SoftwareFeed> feed =
        error == QNetworkReply::NoError ? parseFeed(reply->readAll()) : std::nullopt;
    if (!feed)
        qCInfo(lcImport).noquote() << "Recorder software feed unreadable:"
                                   << reply->url().toString();
    // A nullopt feed from either branch makes isCurrentVersion() answer current.
    Q_EMIT answered(isCurrentVersion(m_version, feed));
}

} // namespace tessivar
