#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace tessivar {

// The one serialisation the program uses for values kept as bytes: archived record
// attributes, pasteboard contents, archived predicates and URIs. (The store's metadata
// dictionary is the exception: it keeps the QDataStream form its files have always had.)
// A fixed header ("TVAR", format version) followed by a tagged, big-endian encoding of a
// value tree that we define ourselves, so the bytes never depend on Qt's type numbers.
// Stateless; any thread.
namespace Archive {

// Format version written by archive(); unarchive() reads every version up to this one.
constexpr quint16 formatVersion = 1;
// Lists and maps nest at most this deep (the outermost value is level 0); deeper values
// are refused both ways, so that bad data cannot exhaust the stack.
constexpr int maxDepth = 200;

// Encodes a value tree. Accepted: invalid (nil), bool, int/qint64 (also the unsigned and
// smaller integer types), float, double, QString, QByteArray, QDateTime (stored as UTC
// milliseconds; an invalid date stays invalid), QDate, QTime, QUrl, QStringList,
// QVariantList, QVariantMap and QVariantHash (both read back as QVariantMap). Any other
// type is refused with an error naming it and `what`.
Result<QByteArray> archive(const QVariant &value, const QString &what = QString());

// Decodes bytes written by archive(). Empty, truncated, foreign or newer data is refused
// with an error naming `what` (a file or record) and the problem.
Result<QVariant> unarchive(const QByteArray &bytes, const QString &what = QString());

// True when the bytes start with the archive header (a cheap test, no decoding).
bool isArchive(const QByteArray &bytes);

} // namespace Archive
} // namespace tessivar
