/*
 * Turns an environment table's file into text: bytesOf reads the raw bytes, and read either
 * decodes them with the detected encoding, falling back to Mac OS Roman, or uses the encoding the
 * caller names. availableEncodings and numberFromEncodingName map the codec's encodings to the
 * (name, number) pairs the window shows. canPick and previewText answer the file chooser and the
 * preview.
 */
#include "analyses/environment/EnvironmentFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace tessivar::EnvironmentFile {
namespace {

Result<QByteArray> bytesOf(const QString &path)
{
    QFile file(path);
    // A failed open yields an Error naming the path in native separators, with Qt's reason for the
    // failure.
    if (!file.open(QIODevice::ReadOnly))
        return Error(QCoreApplication::translate("EnvironmentFile", "%1 could not be read: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

} // namespace

Result<Text> read(const QString &path)
{
    auto bytes = bytesOf(path);
    if (!bytes)
        return bytes.error();
    // Detection only picks the encoding; the decoded text must also be non-empty before the
    // detected encoding is kept.
    const TextEncoding detected = TextCodec::detectEncoding(*bytes);
    auto text = TextCodec::decode(*bytes, detected, path);
    if (text && !text->isEmpty())
        return Text{*text, detected};
    // Second attempt: when the detected encoding fails or yields empty text, the same bytes are
    // decoded as Mac OS Roman.
    text = TextCodec::decode(*bytes, TextEncoding::MacRoman, path);
    if (text && !text->isEmpty())
        return Text{*text, TextEncoding::MacRoman};
    return Error(QCoreApplication::translate("EnvironmentFile", "%1 holds no text.")
                     .arg(QDir::toNativeSeparators(path)));
}

Result<QString> read(const QString &path, TextEncoding encoding)
{
    auto bytes = bytesOf(path);
    if (!bytes)
        return bytes.error();
    return TextCodec::decode(*bytes, encoding, QDir::toNativeSeparators(path));
}

QList<QPair<QString, int>> availableEncodings()
{
    QList<QPair<QString, int>> pairs;
    // Pairs follow the order of TextCodec::encodings(), with each encoding's number being its enum
    // value.
    for (TextEncoding encoding : TextCodec::encodings())
        pairs.append({TextCodec::name(encoding), int(encoding)});
    return pairs;
}

int numberFromEncodingName(const QString &name)
{
    int number = 0;
    // The loop never stops early, so with duplicate names the last pair's number wins.
    for (const auto &[title, value] : availableEncodings())
        if (title == name)
            number = value;
    return number;
}

bool canPick(const QString &path, bool isFolder)
{
    // Folders always pass so the user can browse into them; files need a "csv" suffix in any case,
    // e.g. "Wind.CSV".
    return isFolder || QFileInfo(path).suffix().toLower() == QLatin1String("csv");
}

QString previewText(const QString &text)
{
    // Text shorter than 1024 characters comes back whole.
    return text.left(1024);
}

} // namespace tessivar::EnvironmentFile
