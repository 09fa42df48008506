#pragma once

#include <QByteArray>
#include <QString>

namespace tessivar {

// MD5 and SHA-1 digests of data, or of text as its UTF-8 bytes: raw, or as lower-case
// hexadecimal ("%02x" per byte), the form published digests are compared in. Pure; any
// thread.
namespace CocoaCryptoHashing {

QByteArray md5Hash(const QByteArray &data);      // 16 bytes
QString md5HexHash(const QByteArray &data);      // 32 characters
QByteArray sha1Hash(const QByteArray &data);     // 20 bytes
QString sha1HexHash(const QByteArray &data);     // 40 characters

QByteArray md5Hash(const QString &text);
QString md5HexHash(const QString &text);
QByteArray sha1Hash(const QString &text);
QString sha1HexHash(const QString &text);

// The lower-case hexadecimal form of any digest.
QString hexOf(const QByteArray &digest);

} // namespace CocoaCryptoHashing
} // namespace tessivar
