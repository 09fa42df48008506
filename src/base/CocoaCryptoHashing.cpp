#include "base/CocoaCryptoHashing.h"

#include <QCryptographicHash>

namespace tessivar::CocoaCryptoHashing {

QString hexOf(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

QByteArray md5Hash(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString md5HexHash(const QByteArray &data)
{
    return hexOf(md5Hash(data));
}

QByteArray sha1Hash(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QString sha1HexHash(const QByteArray &data)
{
    return hexOf(sha1Hash(data));
}

QByteArray md5Hash(const QString &text)
{
    return md5Hash(text.toUtf8());
}

QString md5HexHash(const QString &text)
{
    return md5HexHash(text.toUtf8());
}

QByteArray sha1Hash(const QString &text)
{
    return sha1Hash(text.toUtf8());
}

QString sha1HexHash(const QString &text)
{
    return sha1HexHash(text.toUtf8());
}

} // namespace tessivar::CocoaCryptoHashing
