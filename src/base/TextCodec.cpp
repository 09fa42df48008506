#include "base/TextCodec.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <memory>

namespace tessivar::TextCodec {
namespace {

const char *icuName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16: return "UTF-16LE";
    case TextEncoding::MacRoman: return "macintosh";
    case TextEncoding::Ascii: return "US-ASCII";
    case TextEncoding::Latin1: return "ISO-8859-1";
    case TextEncoding::Latin2: return "ISO-8859-2";
    case TextEncoding::Windows1252: return "windows-1252";
    case TextEncoding::Windows1250: return "windows-1250";
    }
    return "UTF-8";
}

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open(const char *name, UErrorCode &status)
{
    return Converter(ucnv_open(name, &status));
}

} // namespace

QString name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf16: return QStringLiteral("UTF-16");
    case TextEncoding::MacRoman: return QStringLiteral("Mac OS Roman");
    case TextEncoding::Ascii: return QStringLiteral("ASCII");
    case TextEncoding::Latin1: return QStringLiteral("Latin 1 (ISO 8859-1)");
    case TextEncoding::Latin2: return QStringLiteral("Latin 2 (ISO 8859-2)");
    case TextEncoding::Windows1252: return QStringLiteral("Windows Latin 1 (CP 1252)");
    case TextEncoding::Windows1250: return QStringLiteral("Windows Latin 2 (CP 1250)");
    }
    return QStringLiteral("UTF-8");
}

QList<TextEncoding> encodings()
{
    return {TextEncoding::Ascii,       TextEncoding::Utf8,        TextEncoding::Latin1,
            TextEncoding::Latin2,      TextEncoding::Utf16,       TextEncoding::Windows1252,
            TextEncoding::Windows1250, TextEncoding::MacRoman};
}

std::optional<TextEncoding> fromNumber(int number)
{
    for (TextEncoding encoding : encodings())
        if (int(encoding) == number)
            return encoding;
    return std::nullopt;
}

QByteArray encode(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    if (encoding == TextEncoding::Utf16) {
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter conv = open(icuName(encoding), status);
    if (U_FAILURE(status))
        return text.toLatin1();
    ucnv_setSubstChars(conv.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    const int32_t capacity = UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(conv.get()));
    QByteArray out(capacity, Qt::Uninitialized);
    const int32_t len = ucnv_fromUChars(conv.get(), out.data(), capacity,
                                        reinterpret_cast<const UChar *>(text.utf16()),
                                        int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return text.toLatin1();
    out.resize(len);
    return out;
}

namespace {

// The first code point of `text` that `conv` cannot convert, with its index; -1 when none.
// Only called after a conversion failed, so its per-character cost does not matter.
qsizetype firstUnencodable(UConverter *conv, const QString &text)
{
    char buffer[16];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(conv);
        ucnv_fromUChars(conv, buffer, sizeof buffer,
                        reinterpret_cast<const UChar *>(text.utf16() + i), int32_t(n), &status);
        if (U_FAILURE(status))
            return i;
        i += n - 1;
    }
    return -1;
}

Error unencodable(const QString &text, qsizetype index, TextEncoding encoding,
                  const QString &what)
{
    const QString source = what.isEmpty() ? QCoreApplication::translate("TextCodec", "The text")
                                          : what;
    const char32_t code = (text.at(index).isHighSurrogate() && index + 1 < text.size())
                              ? QChar::surrogateToUcs4(text.at(index), text.at(index + 1))
                              : char32_t(text.at(index).unicode());
    const qsizetype line = text.left(index).count(QLatin1Char('\n')) + 1;
    const QString shown = QString::fromUcs4(&code, 1);
    return Error(QCoreApplication::translate(
                     "TextCodec",
                     "%1 could not be written as %2 text: the character “%3” (U+%4) in line %5 "
                     "has no place in that encoding. Nothing was written.")
                     .arg(source, name(encoding), shown,
                          QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper())
                     .arg(line));
}

} // namespace

Result<QByteArray> encodeStrict(const QString &text, TextEncoding encoding, const QString &what)
{
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf16) {
        // Unicode encodings hold every character; only a broken surrogate cannot be written.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate())
                return unencodable(text, i, encoding, what);
        }
        return encode(text, encoding);
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter conv = open(icuName(encoding), status);
    if (U_FAILURE(status))
        return Error(QCoreApplication::translate("TextCodec", "No converter for %1.")
                         .arg(name(encoding)));
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    const int32_t capacity =
        UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(conv.get()));
    QByteArray out(capacity, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t len = ucnv_fromUChars(conv.get(), out.data(), capacity,
                                        reinterpret_cast<const UChar *>(text.utf16()),
                                        int32_t(text.size()), &status);
    if (U_FAILURE(status)) {
        const qsizetype index = firstUnencodable(conv.get(), text);
        return unencodable(text, index < 0 ? 0 : index, encoding, what);
    }
    out.resize(len);
    return out;
}

Result<QString> decode(const QByteArray &bytes, TextEncoding encoding, const QString &what)
{
    const QString source = what.isEmpty() ? QCoreApplication::translate("TextCodec", "The text")
                                          : what;
    if (encoding == TextEncoding::Utf8) {
        QByteArray data = bytes;
        if (data.startsWith("\xEF\xBB\xBF"))
            data.remove(0, 3);
        QString text = QString::fromUtf8(data);
        if (text.contains(QChar::ReplacementCharacter) && !data.contains("\xEF\xBF\xBD"))
            return Error(QCoreApplication::translate("TextCodec", "%1 is not valid UTF-8 text.")
                             .arg(source));
        return text;
    }
    if (encoding == TextEncoding::Utf16) {
        if (bytes.size() % 2 != 0)
            return Error(QCoreApplication::translate(
                             "TextCodec", "%1 is not valid UTF-16 text (odd number of bytes).")
                             .arg(source));
        bool bigEndian = bytes.startsWith("\xFE\xFF");
        const int skip = (bigEndian || bytes.startsWith("\xFF\xFE")) ? 2 : 0;
        QString text;
        text.reserve((bytes.size() - skip) / 2);
        for (qsizetype i = skip; i + 1 < bytes.size(); i += 2) {
            const auto lo = uchar(bytes[bigEndian ? i + 1 : i]);
            const auto hi = uchar(bytes[bigEndian ? i : i + 1]);
            text.append(QChar(char16_t(lo | (hi << 8))));
        }
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter conv = open(icuName(encoding), status);
    if (U_FAILURE(status))
        return Error(QCoreApplication::translate("TextCodec", "No converter for %1.")
                         .arg(name(encoding)));
    QString out(bytes.size() * 2 + 1, Qt::Uninitialized);
    const int32_t len = ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(out.data()),
                                      int32_t(out.size()), bytes.constData(),
                                      int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return Error(QCoreApplication::translate("TextCodec", "%1 could not be read as %2 text.")
                         .arg(source, name(encoding)));
    out.resize(len);
    return out;
}

TextEncoding detectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString probe = utf8.decode(bytes);
    Q_UNUSED(probe);
    return utf8.hasError() ? TextEncoding::MacRoman : TextEncoding::Utf8;
}

Result<QString> decodeDetected(const QByteArray &bytes, const QString &what)
{
    return decode(bytes, detectEncoding(bytes), what);
}

} // namespace tessivar::TextCodec
