/*
 * Turns a file-name pattern into a skip count and an ICU date pattern, cuts the time stamp out of
 * each name, and parses it strictly with ICU's C date-format API. prepare runs first, and its
 * Prepared feeds both extract and the DateParser. createTimestamps ties them together over the
 * selected recordings inside one undo group.
 */
#include "operations/TimestampPattern.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>

#include <unicode/udat.h>

namespace tessivar::TimestampPattern {

// Trailing X's are chopped before leading ones are counted. "XXXXyyyyMMdd_HHmmssXXXX" gives skip 4
// and datePattern "yyyyMMdd_HHmmss". An all-X pattern becomes empty and gives skip 0.
Prepared prepare(const QString &patternText)
{
    QString text = patternText;
    while (text.endsWith(u'X'))
        text.chop(1);
    int skip = 0;
    while (skip < text.size() && text.at(skip) == u'X')
        ++skip;
    return Prepared{skip, text.mid(skip)};
}

std::optional<QString> extract(const QString &filename, const Prepared &prepared)
{
    // With skip 4 and a 15-character pattern, a name needs at least 19 characters; an 18-character
    // name gives none.
    if (filename.size() < prepared.skip + prepared.datePattern.size())
        return std::nullopt;
    return filename.mid(prepared.skip, prepared.datePattern.size());
}

QString exampleText(const QString &filename, const Prepared &prepared)
{
    return extract(filename, prepared).value_or(filename.mid(prepared.skip));
}

struct DateParser::Impl {
    UDateFormat *format = nullptr;
};

DateParser::DateParser(const QString &pattern, const QString &locale, const QTimeZone &zone)
    : m_impl(std::make_unique<Impl>())
{
    // An empty pattern leaves format null, so isValid is false and parse answers none.
    if (pattern.isEmpty())
        return;
    const QString zoneId = QString::fromUtf8(zone.id());
    const QByteArray localeName = locale.toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    m_impl->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(),
                               reinterpret_cast<const UChar *>(zoneId.utf16()),
                               int32_t(zoneId.size()),
                               reinterpret_cast<const UChar *>(pattern.utf16()),
                               int32_t(pattern.size()), &status);
    // On failure, any handle ICU did return is closed, and format is left null.
    if (U_FAILURE(status)) {
        if (m_impl->format)
            udat_close(m_impl->format);
        m_impl->format = nullptr;
        return;
    }
    // Non-lenient parsing rejects out-of-range fields, such as a month of 13, instead of rolling
    // them over.
    udat_setLenient(m_impl->format, false);
}

DateParser::~DateParser()
{
    if (m_impl->format)
        udat_close(m_impl->format);
}

bool DateParser::isValid() const
{
    return m_impl->format != nullptr;
}

std::optional<QDateTime> DateParser::parse(const QString &text) const
{
    if (!m_impl->format || text.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const UDate date = udat_parse(m_impl->format, reinterpret_cast<const UChar *>(text.utf16()),
                                  int32_t(text.size()), &position, &status);
    // position must reach the end of the text, so a stamp with trailing characters the pattern did
    // not consume is rejected.
    if (U_FAILURE(status) || position != text.size())
        return std::nullopt;
    // UDate counts milliseconds since the epoch. The zone was applied while parsing, so the
    // instant is kept in UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(date), QTimeZone::utc());
}

int createTimestamps(EVDocument &document, const QString &patternText, const QString &locale,
                     const QTimeZone &zone)
{
    const Prepared prepared = prepare(patternText);
    const DateParser parser(prepared.datePattern, locale, zone);
    // An invalid parser returns 0 before any undo group is opened.
    if (!parser.isValid())
        return 0;
    const QList<Recording *> recordings = document.selection()->selectedRecordingRecords();
    ObjectContext *context = document.managedObjectContext();
    context->beginUndoGroup(
        QCoreApplication::translate("TimestampPattern", "Time from file names"));
    int set = 0;
    for (Recording *recording : recordings) {
        const std::optional<QString> stamp = extract(recording->filename(), prepared);
        if (!stamp)
            continue;
        if (const std::optional<QDateTime> time = parser.parse(*stamp)) {
            recording->setRecordingTime(*time);
            ++set;
        }
    }
    context->endUndoGroup();
    return set;
}

} // namespace tessivar::TimestampPattern
