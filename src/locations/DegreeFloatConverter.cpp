/*
 * Converts between decimal degrees and degree-minute-second text, and formats degrees for display
 * and for storage. parts splits text at °, ' and ", and readPart reads the number each part begins
 * with. valueForString sums those parts without checking them, while parse checks each part and
 * the axis range before using valueForString for the value. stringForValue writes text in a form
 * valueForString reads back.
 */
#include "locations/DegreeFloatConverter.h"

#include <QCoreApplication>
#include <QVariant>

#include <cmath>

namespace tessivar::DegreeFloatConverter {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DegreeFloatConverter", text);
}

bool isDelimiter(QChar c)
{
    return c == QChar(0x00B0) || c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// The text's parts between delimiters, at most the first three.
QStringList parts(const QString &text)
{
    // Each delimiter closes a part, even an empty one: "12°'5\"" gives "12", "" and "5". Text
    // after the last delimiter forms a part only if it is not empty, and parts beyond the third
    // are dropped.
    QStringList result;
    QString current;
    bool any = false;
    for (QChar c : text) {
        if (isDelimiter(c)) {
            result << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        result << current;
    while (result.size() > 3)
        result.removeLast();
    return result;
}

struct PartNumber {
    bool found = false;    // the part begins with a number
    bool negative = false; // it carries a minus
    double size = 0.0;     // its absolute value
    QString rest;          // what follows the number, trimmed
};

// The number a part begins with (after white space); "," and "." both separate decimals.
PartNumber readPart(const QString &part)
{
    PartNumber n;
    qsizetype i = 0;
    while (i < part.size() && part.at(i).isSpace())
        ++i;
    // At most one sign is read; "--5" has no digits after the first minus and is not a number.
    if (i < part.size() && (part.at(i) == QLatin1Char('-') || part.at(i) == QLatin1Char('+'))) {
        n.negative = part.at(i) == QLatin1Char('-');
        ++i;
    }
    QString digits;
    bool separator = false;
    for (; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c.isDigit()) {
            digits += c;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator) {
            separator = true;
            digits += QLatin1Char('.');
        } else {
            break;
        }
    }
    n.rest = part.mid(i).trimmed();
    bool ok = false;
    const double v = digits.toDouble(&ok);
    n.found = ok;
    n.size = ok ? std::fabs(v) : 0.0;
    // Without digits, as in a lone "-", the part reads as 0 and its minus is dropped, so it cannot
    // flip the sign of the whole value.
    if (!ok)
        n.negative = false;
    return n;
}

} // namespace

QString stringForValue(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QString();
    // The sign goes on every nonzero part: -10.5 becomes "-10° -30' 0\"", which valueForString
    // reads back as -10.5.
    const double sign = value < 0 ? -1.0 : 1.0;
    const double size = std::fabs(value);
    double degrees = std::trunc(size);
    const double minutesExact = (size - degrees) * 60.0;
    double minutes = std::trunc(minutesExact);
    // Seconds rounded to the two decimals shown; a rounding up to 60 carries over.
    double seconds = std::round((minutesExact - minutes) * 60.0 * 100.0) / 100.0;
    // For example, 10.9999999 gives 59 minutes and 59.99964 seconds, which round to 60.00; that
    // carries over to 11° 0' 0".
    if (seconds >= 60.0) {
        seconds = 0.0;
        minutes += 1.0;
    }
    if (minutes >= 60.0) {
        minutes = 0.0;
        degrees += 1.0;
    }
    const auto signedPart = [sign](double part) { return part == 0.0 ? 0.0 : sign * part; };
    QString secondsText = locale.toString(signedPart(seconds), 'f', 2);
    const QString point = locale.decimalPoint();
    // Trailing zeros are stripped only after the locale's decimal point: "12.50" becomes "12.5"
    // and "0.00" becomes "0".
    if (secondsText.contains(point)) {
        while (secondsText.endsWith(QLatin1Char('0')))
            secondsText.chop(1);
        if (secondsText.endsWith(point))
            secondsText.chop(point.size());
    }
    return QStringLiteral("%1%2 %3' %4\"")
        .arg(qint64(signedPart(degrees)))
        .arg(QChar(0x00B0))
        .arg(qint64(signedPart(minutes)))
        .arg(secondsText);
}

double valueForString(const QString &text)
{
    // Any minus makes the whole value negative, and unreadable parts add 0: "-10° 30'" is 10 + 30
    // / 60, giving -10.5.
    static const double scale[] = {1.0, 60.0, 3600.0};
    const QStringList ps = parts(text);
    double size = 0.0;
    bool negative = false;
    for (qsizetype i = 0; i < ps.size(); ++i) {
        const PartNumber n = readPart(ps.at(i));
        size += n.size / scale[i];
        negative = negative || n.negative;
    }
    return negative ? -size : size;
}

Result<double> parse(const QString &text, Axis axis)
{
    const QString name = axis == Axis::Latitude ? tr("Latitude") : tr("Longitude");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Error(tr("%1: no value was entered.").arg(name));
    static const char *const partNames[] = {"degrees", "minutes", "seconds"};
    const QStringList ps = parts(trimmed);
    for (qsizetype i = 0; i < ps.size(); ++i) {
        // Empty minutes or seconds are skipped, so "12°'" is accepted; an empty degrees part is
        // rejected as not a number.
        if (i > 0 && ps.at(i).trimmed().isEmpty())
            continue;
        const PartNumber n = readPart(ps.at(i));
        // Anything after the number fails the part: in "12 N" the rest "N" makes the degrees
        // invalid.
        if (!n.found || !n.rest.isEmpty())
            return Error(tr("%1 “%2”: the %3 are not a number.")
                             .arg(name, text, tr(partNames[i])));
        if (i > 0 && n.size >= 60.0)
            return Error(tr("%1 “%2”: the %3 must be less than 60.")
                             .arg(name, text, tr(partNames[i])));
    }
    const double value = valueForString(trimmed);
    const double limit = axis == Axis::Latitude ? 90.0 : 180.0;
    // The range is checked on the combined value: latitude "90° 0' 1\"" exceeds 90 and is
    // rejected.
    if (std::fabs(value) > limit)
        return Error(tr("%1 “%2”: the value must lie between -%3° and %3°.")
                         .arg(name, text)
                         .arg(limit));
    return value;
}

QString decimalDisplay(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return QString();
    QString text = QString::number(v, 'f', 7);
    // Trailing zeros go, down to four decimals.
    while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) > 5)
        text.chop(1);
    return text + QChar(0x00B0);
}

QString storageText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'f', 7);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative value such as -0.00000001 prints as "-0.0000000" and strips to "-0", which
    // is stored as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace tessivar::DegreeFloatConverter
