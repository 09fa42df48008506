#pragma once

#include "base/Result.h"
#include "import/SessionImporter.h"

#include <QCryptographicHash>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

class QSaveFile;

namespace tessivar {

// One firmware file the recorder maker publishes: the text of each child element of an
// "update" element under its name ("evversion", "url", "md5", and whatever else the list
// describes the file with).
struct FirmwareEntry {
    QMap<QString, QString> fields;

    QString value(const QString &key) const { return fields.value(key); }
    // 1, 2 or 3 (any other generation), as the row images are numbered.
    int generation() const;
    // The download's file name: the last path component of "url"; an error when the address
    // is not http or https, or when the name is empty, "..", or holds a path part.
    Result<QString> downloadName() const;
};

// The firmware list and its download, checked against the list's MD5. Network work never
// blocks: answers arrive as signals on the GUI thread.
namespace FirmwareUpdate {

inline const QString ListPath = QStringLiteral("/echovane/evupdate-de.xml");
inline const QString InfoPath = QStringLiteral("/cnt-evupdate.html");
constexpr qint64 MaxListBytes = 1024 * 1024;
constexpr qint64 MaxFirmwareBytes = 256 * 1024 * 1024;
constexpr int TimeoutMs = 60 * 1000;

// Alerts the window shows.
ImportAlert parsingError(qint64 code, const QString &description, qint64 line, qint64 column);
ImportAlert noInternetConnection();
ImportAlert downloadDamaged();
ImportAlert cardNotAccessible();
ImportAlert processFinished();
ImportAlert reminder();

// The list's entries; an entry whose address cannot be downloaded from is left out. A list
// over MaxListBytes, with a document type, or not well formed is a "Parsing Error!".
struct ParsedList {
    QList<FirmwareEntry> entries;
    ImportAlert problem;  // title empty: none
    bool ok() const { return problem.title.isEmpty(); }
};
ParsedList parseList(const QByteArray &bytes);

} // namespace FirmwareUpdate

// Fetches the firmware list from `address` (time-out, at most MaxListBytes). GUI thread.
class FirmwareListFetch : public QObject {
    Q_OBJECT
public:
    FirmwareListFetch(QNetworkAccessManager *network, QObject *parent = nullptr);
    void start(const QUrl &address);

Q_SIGNALS:
    // `problem.title` empty: the list came.
    void finished(const QList<tessivar::FirmwareEntry> &entries,
                  const tessivar::ImportAlert &problem);

private:
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
};

// Downloads one firmware file into a folder, computing its MD5 as it streams into a
// temporary file there. Only a file whose digest equals the entry's "md5" takes the
// file name, replacing an older one; anything else is deleted and the older file stays.
// GUI thread; one download at a time.
class FirmwareDownload : public QObject {
    Q_OBJECT
public:
    FirmwareDownload(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~FirmwareDownload() override;

    void start(const FirmwareEntry &entry, const QString &folder);
    bool isRunning() const { return m_reply != nullptr; }

Q_SIGNALS:
    // `path` is the checked file; empty with a problem otherwise.
    void finished(const QString &path, const tessivar::ImportAlert &problem);

private:
    void readSome();
    void done();
    void fail(const ImportAlert &problem);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Md5};
    QString m_expected;
    qint64 m_received = 0;
    bool m_tooLarge = false;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::FirmwareEntry)
