/*
 * Fetches the firmware list, parses it into entries and downloads one entry's file with a hash
 * check. FirmwareListFetch GETs the list, caps its size and passes the bytes to
 * FirmwareUpdate::parseList, which keeps only entries with a usable download name.
 * FirmwareDownload streams an entry's "url" into a QSaveFile in the chosen folder while hashing.
 * When the reply finishes it checks size, errors and the hash against the entry's "md5" value
 * before committing, and any failure discards the temporary file. The FirmwareUpdate functions
 * build the user-facing alerts both classes report.
 */
#include "import/FirmwareUpdate.h"

#include "base/CocoaCryptoHashing.h"
#include "import/ImportLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FirmwareUpdate", text);
}

// The transfer timeout aborts a reply once no data has moved for TimeoutMs.
QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(FirmwareUpdate::TimeoutMs);
    // Never from https down to http, never to another scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Errors that mean no server could be reached at all.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Selects the "No internet connection" alert instead of a generic one carrying Qt's error
    // string.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

} // namespace

// "1" and "2" give 1 and 2. Anything else gives 3, including a missing or non-numeric value, which
// toInt() turns into 0.
int FirmwareEntry::generation() const
{
    const int version = value(QStringLiteral("evversion")).trimmed().toInt();
    return version == 1 || version == 2 ? version : 3;
}

Result<QString> FirmwareEntry::downloadName() const
{
    const QString text = value(QStringLiteral("url"));
    const QUrl url(text);
    if (!isWebAddress(url))
        return Error(tr("The firmware address %1 is not a web address.").arg(text));
    // The last component as written: an encoded slash must not hide a path part.
    const QString name = QUrl::fromPercentEncoding(
        url.path(QUrl::FullyEncoded).section(u'/', -1).toUtf8());
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(u'/')
        || name.contains(u'\\') || name.startsWith(u'.'))
        return Error(tr("The firmware address %1 names no plain file.").arg(text));
    return name;
}

namespace FirmwareUpdate {

ImportAlert parsingError(qint64 code, const QString &description, qint64 line, qint64 column)
{
    return {tr("Parsing Error!"), tr("Error %1, Description: %2, Line: %3, Column: %4")
                                      .arg(code)
                                      .arg(description)
                                      .arg(line)
                                      .arg(column)};
}

ImportAlert noInternetConnection()
{
    return {tr("No internet connection"),
            tr("No connection to the download server possible. Please check your internet "
               "connection.")};
}

ImportAlert downloadDamaged()
{
    return {tr("Download damaged"),
            tr("The downloaded file differs from the original update file. To avoid echovane "
               "damage the update process is cancelled.")};
}

ImportAlert cardNotAccessible()
{
    return {tr("SDHC card not accessible"),
            tr("The SDHC card couldn't not be accessed for reformatting. No valid disk ID "
               "could be acquired.")};
}

ImportAlert processFinished()
{
    return {tr("Process finished"),
            tr("The SDHC card was ejected and is now ready for updating your echovane.")};
}

ImportAlert reminder()
{
    return {tr("Please be reminded"),
            tr("Make sure your echovane is able to be updated via SDHC card. Click the link "
               "below the table to visit the page with update requirements.")};
}

// The size limit is checked before any parsing. Trimmed text is gathered per element and cleared
// at every tag, so only leaf text becomes a field, keyed by element name. Elements outside an
// "update" are ignored. A nested "update" restarts the entry.
ParsedList parseList(const QByteArray &bytes)
{
    ParsedList out;
    if (bytes.size() > MaxListBytes) {
        out.problem = parsingError(0, tr("The list is larger than 1 MB."), 0, 0);
        return out;
    }
    QXmlStreamReader xml(bytes);
    std::optional<FirmwareEntry> entry;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // A document type declaration stops the parse at once with a custom error.
        case QXmlStreamReader::DTD:
            out.problem = parsingError(QXmlStreamReader::CustomError,
                                       tr("A document type is not allowed."),
                                       xml.lineNumber(), xml.columnNumber());
            return out;
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("update"))
                entry = FirmwareEntry();
            text.clear();
            text.reserve(50);
            break;
        case QXmlStreamReader::Characters:
            text += xml.text().trimmed();
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == QLatin1String("update")) {
                if (entry) {
                    // Entries without a valid download name are logged and dropped; the rest of
                    // the list still loads.
                    if (auto name = entry->downloadName(); name)
                        out.entries.append(*entry);
                    else
                        qCWarning(lcImport).noquote() << name.errorMessage();
                }
                entry.reset();
            } else if (entry && !text.isEmpty()) {
                entry->fields.insert(xml.name().toString(), text);
            }
            text.clear();
            break;
        default:
            break;
        }
    }
    // Any XML error clears every entry, so a partly read list is never returned.
    if (xml.hasError()) {
        out.entries.clear();
        out.problem = parsingError(xml.error(), xml.errorString(), xml.lineNumber(),
                                   xml.columnNumber());
    }
    return out;
}

} // namespace FirmwareUpdate

FirmwareListFetch::FirmwareListFetch(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network)
{
}

// Aborting the previous reply still fires its finished(); the `reply != m_reply` check then
// ignores it. The read buffer and the progress check both bound the data held to one byte over
// MaxListBytes.
void FirmwareListFetch::start(const QUrl &address)
{
    if (m_reply)
        m_reply->abort();
    QNetworkReply *reply = m_network->get(requestFor(address));
    m_reply = reply;
    reply->setReadBufferSize(FirmwareUpdate::MaxListBytes + 1);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > FirmwareUpdate::MaxListBytes)
            reply->abort();
    });
    // Every reply, stale or current, is scheduled for deletion.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            const ImportAlert problem =
                isConnectionError(reply->error())
                    ? FirmwareUpdate::noInternetConnection()
                    : ImportAlert{tr("Firmware list not loaded"), reply->errorString()};
            Q_EMIT finished({}, problem);
            return;
        }
        // Reading one byte over the limit lets parseList's size check catch an oversized body.
        const FirmwareUpdate::ParsedList list =
            FirmwareUpdate::parseList(reply->read(FirmwareUpdate::MaxListBytes + 1));
        Q_EMIT finished(list.entries, list.problem);
    });
}

FirmwareDownload::FirmwareDownload(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network)
{
}

// Disconnecting first keeps the abort's finished() from reaching done() during destruction.
FirmwareDownload::~FirmwareDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// A call during a running download is ignored without a signal. The name is checked before any
// file is created. Without direct-write fallback, an existing file of that name is replaced only
// by commit().
void FirmwareDownload::start(const FirmwareEntry &entry, const QString &folder)
{
    if (m_reply)
        return;
    auto name = entry.downloadName();
    if (!name) {
        Q_EMIT finished({}, {tr("Download refused"), name.errorMessage()});
        return;
    }
    m_file = std::make_unique<QSaveFile>(QDir(folder).filePath(*name));
    m_file->setDirectWriteFallback(false);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString why = m_file->errorString();
        m_file.reset();
        Q_EMIT finished({}, {tr("Download failed"),
                             tr("The folder %1 cannot take the download: %2").arg(folder, why)});
        return;
    }
    // All per-download state is reset, so nothing from an earlier download carries over.
    m_expected = entry.value(QStringLiteral("md5"));
    m_hash.reset();
    m_received = 0;
    m_tooLarge = false;
    QNetworkReply *reply = m_network->get(requestFor(QUrl(entry.value(QStringLiteral("url")))));
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &FirmwareDownload::readSome);
    connect(reply, &QNetworkReply::finished, this, &FirmwareDownload::done);
}

// Counts bytes before hashing. A chunk that passes MaxFirmwareBytes is neither hashed nor written,
// and the reply is aborted. A short write also aborts, and done() then reports damage because
// bytes were received.
void FirmwareDownload::readSome()
{
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > FirmwareUpdate::MaxFirmwareBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    m_hash.addData(chunk);
    if (m_file->write(chunk) != chunk.size())
        m_reply->abort();
}

void FirmwareDownload::done()
{
    // m_reply is cleared first and restored only briefly, because readSome() reads through it to
    // drain bytes still buffered at finish.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (!m_tooLarge && reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0) {
        m_reply = reply;
        readSome();
        m_reply = nullptr;
    }
    // Example: a Content-Length of 1000 with 900 bytes received counts as damaged.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool shortened = announced.isValid() && m_received < announced.toLongLong();
    if (m_tooLarge || shortened) {
        fail(FirmwareUpdate::downloadDamaged());
        return;
    }
    // An error after some data counts as damage. With no data, the error decides between no
    // connection and a generic failure.
    if (reply->error() != QNetworkReply::NoError) {
        if (m_received > 0)
            fail(FirmwareUpdate::downloadDamaged());
        else if (isConnectionError(reply->error()))
            fail(FirmwareUpdate::noInternetConnection());
        else
            fail({tr("Download failed"), reply->errorString()});
        return;
    }
    // The list gives lower-case hexadecimal; anything else never matches.
    if (CocoaCryptoHashing::hexOf(m_hash.result()) != m_expected) {
        fail(FirmwareUpdate::downloadDamaged());
        return;
    }
    // commit() moves the temporary file onto `path`; on failure the error names that path.
    const QString path = m_file->fileName();
    if (!m_file->commit()) {
        const QString why = m_file->errorString();
        m_file.reset();
        Q_EMIT finished({}, {tr("Download failed"),
                             tr("The file %1 could not be written: %2").arg(path, why)});
        return;
    }
    m_file.reset();
    Q_EMIT finished(path, {});
}

// Every failure after the file was opened ends here, and finished() then carries an empty path.
void FirmwareDownload::fail(const ImportAlert &problem)
{
    // The temporary file goes; a file of that name from before stays.
    m_file->cancelWriting();
    m_file->commit();
    m_file.reset();
    Q_EMIT finished({}, problem);
}

} // namespace tessivar
