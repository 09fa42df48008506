#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

// The text encodings the system reads and writes, numbered as stored in preferences and
// files (string-encoding numbers). Qt lacks Mac OS Roman, so all conversion goes through
// ICU here. Stateless; any thread.
enum class TextEncoding {
    Ascii = 1,
    Utf8 = 4,
    Latin1 = 5,
    Latin2 = 9,
    Utf16 = 10,
    Windows1252 = 12,
    Windows1250 = 15,
    MacRoman = 30,
};

namespace TextCodec {

// Encodes text; UTF-16 is written little-endian with a byte-order mark. Characters that
// a one-byte encoding cannot hold become '?'.
QByteArray encode(const QString &text, TextEncoding encoding);

// Encodes text without substituting anything: a character the encoding cannot hold (or a
// broken surrogate pair) fails, naming `what` (a file path), the first such character and
// its line. For writers that must not change what the user exported.
Result<QByteArray> encodeStrict(const QString &text, TextEncoding encoding,
                                const QString &what = QString());

// Decodes bytes; UTF-16 honours a byte-order mark and defaults to little-endian.
// `what` names the source (a file path) for the error message on malformed input.
Result<QString> decode(const QByteArray &bytes, TextEncoding encoding,
                       const QString &what = QString());

QString name(TextEncoding encoding);
// Every encoding above, in number order; an unknown number answers none.
QList<TextEncoding> encodings();
std::optional<TextEncoding> fromNumber(int number);

// The encoding text of unknown origin most likely has: a byte-order mark decides (UTF-8 or
// UTF-16); else UTF-8 when every byte sequence is valid UTF-8; else Mac OS Roman, which
// reads any byte. Pure ASCII counts as UTF-8.
TextEncoding detectEncoding(const QByteArray &bytes);
// Decodes with detectEncoding()'s choice, the byte-order mark dropped.
Result<QString> decodeDetected(const QByteArray &bytes, const QString &what = QString());

} // namespace TextCodec
} // namespace tessivar
