/*
 * Renders the temperature graph's data as delimited text and writes it to a file. text() begins
 * with a translated header for the chosen layout and appends rows, each prefixed by the line
 * separator. Rows use the Format's column separator, decimal mark, locale and zone. write()
 * encodes the finished string strictly and hands the bytes to an atomic file write.
 */
#include "graphs/TemperatureCsv.h"

#include "base/SafeFile.h"
#include "export/ExportFormat.h"

#include <QCoreApplication>

namespace tessivar::TemperatureCsv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TemperatureCsv", text);
}

QString number(std::optional<double> value, const Format &format)
{
    // An absent value becomes an empty field, so every row keeps the same column count.
    if (!value)
        return QString();
    // The decimal mark follows the format flag, not the locale, so dates and numbers can use
    // different conventions.
    return ExportFormat::number(*value, ExportFormat::NumberFractionDigits,
                                format.decimalComma ? QChar(u',') : QChar(u'.'));
}

QString dateAndTime(const QDateTime &date, const Format &format)
{
    return ExportFormat::mediumDate(date, format.locale, format.zone) + u' '
        + format.locale.toString(date.toTimeZone(format.zone).time(), QLocale::ShortFormat);
}

} // namespace

QString text(Layout layout, const TemperatureData &data,
             const std::optional<TemperatureData::Histogram> &histogram, const Format &format)
{
    QString out;
    switch (layout) {
    case Layout::Readings:
        out = tr("timestamp%1temp C").arg(format.column);
        for (const TemperatureSession &session : data.sortedSessions()) {
            // Sessions without a temperature record give no rows; the others come in sample-date
            // order because sortedSessions is sorted.
            if (!session.hasRecord)
                continue;
            for (const TemperaturePoint &reading : session.readings)
                out += format.line + dateAndTime(reading.date, format) + format.column
                    + number(reading.celsius, format);
        }
        break;
    case Layout::DailyValues:
        out = tr("Date%1Min Temp C%2Max Temp C").arg(format.column, format.column);
        if (data.multipleSessions()) {
            for (const TemperatureEntry &entry : data.entries())
                out += format.line
                    + ExportFormat::mediumDate(entry.date, format.locale, format.zone)
                    + format.column + number(entry.tempMin, format) + format.column
                    + number(entry.tempMax, format);
        } else if (const TemperatureSession *session = data.firstSession()) {
            // Readings carry no minimum or maximum: the session's stored ones stand in.
            out += format.line
                + ExportFormat::mediumDate(session->sampleDate, format.locale, format.zone)
                + format.column + number(session->tempMin, format) + format.column
                + number(session->tempMax, format);
        }
        break;
    case Layout::Histogram:
        out = tr("temp C%1count").arg(format.column);
        if (histogram) {
            for (int i = 0; i < TemperatureData::HistogramSize; ++i)
                out += format.line + QString::asprintf("%.1f", i * 0.5 - 10) + format.column
                    + QString::number((*histogram)[i]);
        }
        break;
    }
    return out;
}

Status write(const QString &path, const QString &text, TextEncoding encoding)
{
    auto bytes = TextCodec::encodeStrict(text, encoding, path);
    // An encoding failure returns its error before any file is touched.
    if (!bytes)
        return bytes.error();
    return writeFileAtomically(path, *bytes);
}

} // namespace tessivar::TemperatureCsv
