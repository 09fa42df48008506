/*
 * Reads the identification program's result files. It finds the ".res" file beside a sound file
 * and reads its bytes whole. It then picks UTF-8 or Mac OS Roman by scanning those bytes, and
 * splits the decoded text at tabs into groups of four fields. read() opens or drains the file;
 * decode() rejects empty or NUL-holding bytes and chooses the encoding; parse() turns the fields
 * into ResultGroup values, reading each probability with leadingValue() and checking it with
 * isProbability(). Nothing is kept between calls.
 */
#include "sound/ResultFile.h"

#include "base/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ResultFile", text);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// True when the bytes hold at least one multi-byte UTF-8 sequence and nothing that is not
// valid UTF-8: Mac OS Roman text almost never looks like that by chance.
bool looksLikeUtf8(const QByteArray &bytes)
{
    bool multiByte = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int follow = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes C2 to DF, E0 to EF and F0 to F4 start sequences of two, three and four bytes.
        // C0, C1, F5 to FF and a stray continuation byte (80 to BF) are not accepted as leads and
        // end the scan with false.
        if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // A sequence that would run past the last byte fails: for a lone C3 at the end, i + 1
        // equals n.
        if (i + follow >= n)
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        multiByte = true;
        i += follow + 1;
    }
    // Pure ASCII gives false and is read as Mac OS Roman, which decodes ASCII bytes the same way;
    // the bytes C3 A9 give true.
    return multiByte;
}

} // namespace

QString ResultFile::pathForSoundFile(const QString &soundPath)
{
    const QFileInfo info(soundPath);
    // Only the last extension is cut: "a/b.x.wav" gives "a/b.x.res". A name without an extension
    // just gets ".res" appended, so "a/b" gives "a/b.res".
    const QString base = info.suffix().isEmpty()
                             ? soundPath
                             : soundPath.left(soundPath.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".res");
}

double ResultFile::leadingValue(const QString &field)
{
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && field.at(i).isSpace())
        ++i;
    // start marks the sign or first digit; both conversions below read from here up to i.
    const qsizetype start = i;
    if (i < n && (field.at(i) == QLatin1Char('+') || field.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(field.at(i)))
        ++i, ++digits;
    if (i < n && field.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(field.at(i)))
            ++i, ++digits;
    }
    // A sign or dot with no digit, as in "-" or ".", and a field that starts with a letter both
    // read as 0.
    if (digits == 0)
        return 0.0;
    // An exponent counts only when digits follow it ("1e" is the number 1 and a letter).
    if (i < n && (field.at(i) == QLatin1Char('e') || field.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (field.at(j) == QLatin1Char('+') || field.at(j) == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(field.at(j))) {
            while (j < n && isDigit(field.at(j)))
                ++j;
            i = j;
        }
    }
    // The text is a well-formed decimal number of ASCII characters: converted as such,
    // correctly rounded like the locale's conversion below and far cheaper. Results the two
    // might treat differently (beyond the range of normal doubles) take the locale's way.
    {
        char ascii[64];
        const qsizetype length = i - start;
        // A number of 64 characters or more goes straight to the locale conversion.
        if (length < qsizetype(sizeof ascii)) {
            // std::from_chars accepts a leading minus but not a plus, so the plus is left out of
            // the copy. For " +2.5e3x", start is at the plus, length is 6, and "2.5e3" converts to
            // 2500.
            const qsizetype plus = field.at(start) == QLatin1Char('+') ? 1 : 0;
            for (qsizetype k = plus; k < length; ++k)
                ascii[k - plus] = char(field.at(start + k).unicode());
            double value = 0.0;
            const auto [end, error] = std::from_chars(ascii, ascii + length - plus, value);
            // Out-of-range results, subnormal values and text not consumed to its end fall through
            // to the locale conversion.
            if (error == std::errc() && end == ascii + length - plus
                && (value == 0.0 || std::isnormal(value)))
                return value;
        }
    }
    bool ok = false;
    const QString number = field.mid(start, i - start);
    const double value = QLocale::c().toDouble(number, &ok);
    if (ok)
        return value;
    // The text is a well-formed number, so the conversion failed on its size: an exponent
    // beyond the double range, or one so small that it rounds to zero.
    const qsizetype e = number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    // For "1e-999" the exponent is negative, so the result is a zero with the number's sign;
    // "-1e999" gives negative infinity.
    const bool tiny = e >= 0 && number.mid(e + 1).startsWith(QLatin1Char('-'));
    const bool negative = number.startsWith(QLatin1Char('-'));
    if (tiny)
        return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
}

bool ResultFile::isProbability(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= 100.0;
}

ResultFileContents ResultFile::parse(const QString &text)
{
    ResultFileContents contents;
    const QStringList fields = text.split(QLatin1Char('\t'));
    // Splitting empty text still yields one empty field, so the count is forced to 0 in that case.
    contents.fieldCount = text.isEmpty() ? 0 : int(fields.size());
    const int m = contents.fieldCount;
    int g = 1;
    // Group g takes fields 4g-3 to 4g, and the loop runs while field 4g exists. With 9 fields (0
    // to 8), groups 1 and 2 are read; with 7 fields only group 1 is read, and fields 5 and 6 are
    // left over.
    for (; 4 * g < m; ++g) {
        const double preProb = leadingValue(fields.at(4 * g - 2));
        const double prob = leadingValue(fields.at(4 * g));
        if (!isProbability(preProb) || !isProbability(prob)) {
            // When both probabilities fail, the preliminary one is the field reported.
            const QString &bad = fields.at(isProbability(preProb) ? 4 * g : 4 * g - 2);
            contents.unreadableGroups.append({g, bad.trimmed()});
            // A skipped group still uses up its four fields, so later groups keep their numbers.
            continue;
        }
        ResultGroup group;
        group.preName = fields.at(4 * g - 3);
        group.preProb = float(preProb);
        QString abbrev = fields.at(4 * g - 1);
        if (abbrev.endsWith(QStringLiteral("Soz"))) {
            abbrev.chop(3);
            group.social = true;
        }
        group.abbrev = abbrev;
        group.prob = float(prob);
        contents.groups.append(group);
    }
    // f starts after the last group the loop consumed, readable or not. Blank trailing fields,
    // such as the empty one after a final tab, are not counted.
    for (int f = 4 * (g - 1) + 1; f < m; ++f)
        if (!fields.at(f).trimmed().isEmpty())
            ++contents.leftoverFields;
    return contents;
}

Result<ResultFileContents> ResultFile::decode(const QByteArray &bytes, const QString &path)
{
    if (bytes.isEmpty())
        return Error(tr("The result file %1 is empty.").arg(path));
    // Any NUL byte rejects the file as not text before decoding is tried.
    if (bytes.contains('\0'))
        return Error(tr("The result file %1 is not text.").arg(path));
    const bool utf8 = looksLikeUtf8(bytes);
    Result<QString> text =
        TextCodec::decode(bytes, utf8 ? TextEncoding::Utf8 : TextEncoding::MacRoman, path);
    if (!text)
        return text.error();
    ResultFileContents contents = parse(*text);
    contents.readAsUtf8 = utf8;
    return contents;
}

Result<ResultFileContents> ResultFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The result file %1 cannot be read: %2.").arg(path, file.errorString()));
    return read(file, path);
}

Result<ResultFileContents> ResultFile::read(QFile &file, const QString &path)
{
    const QByteArray bytes = file.readAll();
    // A read error is taken from the file's error state after readAll(), and bytes from such a
    // read are not decoded.
    if (file.error() != QFileDevice::NoError)
        return Error(tr("The result file %1 cannot be read: %2.").arg(path, file.errorString()));
    return decode(bytes, path);
}

int ResultFile::batchSize(bool importConcurrently, int concurrencySettingResults)
{
    // Settings 0 to 2 pick fixed sizes; any other value, negative ones included, takes the default
    // row.
    switch (concurrencySettingResults) {
    case 0:
        return importConcurrently ? 5 : 50;
    case 1:
        return importConcurrently ? 10 : 25;
    case 2:
        return importConcurrently ? 20 : 10;
    default:
        return importConcurrently ? 2 : 50;
    }
}

} // namespace tessivar
