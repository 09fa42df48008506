/*
 * Writes the nightly chart's numbers as delimited text and encodes that text for export. `text`
 * builds a header from the series names. It then walks the same bar positions the chart uses. Each
 * row gets a label (a percentage step, an offset from sunset, or a local date and time) and, while
 * the row lies inside the shown range, one summed field per series. The helpers format seconds, a
 * time with seconds and a sunset offset. `encode` hands the finished text to the codec as UTF-16.
 */
#include "graphs/NocturnalActivityTable.h"

#include "base/TextCodec.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessivar {
namespace NocturnalActivityTable {

namespace {

// Seconds as the chart holds them (single precision), without grouping separators: the
// locale's grouping may be the column separator.
QString secondsText(double value, bool decimalComma)
{
    // Rounding through float matches the chart's single precision. Three decimals are then
    // trimmed: 12.5 gives "12.500" and then "12.5", and 7.0 gives "7.000", "7." and then "7".
    QString text = QString::number(double(float(value)), 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // The dot is swapped only after trimming, so the trim above always looks for '.'.
    if (decimalComma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// The medium time style: the locale's short time with seconds.
QString mediumTime(const QLocale &locale, const QTime &time)
{
    // If the short pattern has no seconds, ":ss" goes right after its last "mm", so "HH:mm"
    // becomes "HH:mm:ss". A pattern without "mm" stays as it is.
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    if (!pattern.contains(QLatin1Char('s'))) {
        const qsizetype minutes = pattern.lastIndexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            pattern.insert(minutes + 2, QStringLiteral(":ss"));
    }
    return locale.toString(time, pattern);
}

// The offset of a bin from sunset (bin 180), as the chart's hour axis counts.
QString sunsetOffset(int bin)
{
    // Bins are minutes from 12:00, so bin 180 is 15:00. Bin 105 gives -75 minutes, written
    // "-1:15", and bin 270 gives "01:30". Negative hours get no zero padding.
    const int minutes = bin - 180;
    if (minutes < 0)
        return QStringLiteral("-%1:%2").arg(-minutes / 60).arg(-minutes % 60, 2, 10,
                                                               QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString text(const QList<SpeciesElement> &series, const NocturnalChartSettings &settings,
             const QDateTime &earliestSampleDate, const NocturnalTableFormat &format,
             const QTimeZone &zone)
{
    const QString &sep = format.columnSeparator;
    QString out = QCoreApplication::translate("NightlyActivity", "Time") + sep;
    for (const SpeciesElement &s : series)
        out += s.name + sep;
    out += format.lineSeparator;
    if (!earliestSampleDate.isValid())
        return out;

    // Percentage mode overrides the sunset base. It always writes 13 rows over bins 0 to 11, one
    // bin per row.
    const bool percentage = settings.percentageBased;
    const bool sunset = settings.sunsetBased && !percentage;
    const qint64 binWidth = std::max<qint64>(settings.binWidth, 1);
    // `first` is the start hour's bin, never below 0; a start hour of 18 gives bin 360. `rows`
    // counts bar edges: 12 hours of 5-minute bars give 720 / 5 + 1 = 145 rows. The last row lies
    // at the range's end, so it gets a label but no fields.
    const int first = percentage ? 0 : int(std::max<qint64>((settings.startHour - 12) * 60, 0));
    const int bins = percentage ? 12 : int(60 * std::max<qint64>(settings.numberOfHours, 0));
    const int width = percentage ? 1 : int(binWidth);
    const int rows = percentage ? 13 : int(settings.numberOfHours * 60 / binWidth + 1);

    const QTimeZone fixed =
        QTimeZone(zone.offsetFromUtc(earliestSampleDate));
    // `start` is midnight of the sample's local date plus `startHour` hours, so start hours past
    // 23 fall on the next day.
    const QDateTime start =
        QDateTime(earliestSampleDate.toTimeZone(fixed).date(), QTime(0, 0), fixed)
            .addSecs(settings.startHour * 3600);

    for (int row = 0; row < rows; ++row) {
        const int window = first + row * width;
        if (percentage) {
            out += QStringLiteral("%1-%2%").arg(10 * row - 10).arg(10 * row);
        } else if (sunset) {
            out += sunsetOffset(window);
        } else {
            // Each clock row lies `width` minutes after the one before it; with 5-minute bars, row
            // 3 is start + 15 minutes.
            const QDateTime at = start.addSecs(qint64(row) * width * 60);
            out += format.locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                   + mediumTime(format.locale, at.time());
        }
        out += sep;
        // Fields are written only for windows inside the shown range. `end` also stops at the last
        // of the 1,380 bins, so windows beyond it sum to zero.
        if (window < first + bins) {
            const int end = std::min(window + width, SpeciesElement::Bins);
            for (const SpeciesElement &s : series) {
                // The first series is "All", recognised by its address in the list.
                const bool all = &s == &series.first();
                quint64 count = 0;
                double seconds = 0;
                for (int b = window; b < end; ++b) {
                    const std::size_t i = std::size_t(b);
                    // A value of 0 sums sequences and 1 sums seconds. For any other value, "All"
                    // sums its minute entries, while every other series counts the bins of the
                    // window that hold at least one sequence.
                    if (settings.selectedValues == 0)
                        count += s.countsArray[i];
                    else if (settings.selectedValues == 1)
                        seconds += s.secondsArray[i];
                    else if (all)
                        count += s.minutesArray[i];
                    else if (s.countsArray[i] != 0)
                        ++count;
                }
                out += (settings.selectedValues == 1 ? secondsText(seconds, format.decimalComma)
                                                     : QString::number(count))
                       + sep;
            }
        }
        out += format.lineSeparator;
    }
    return out;
}

QByteArray encode(const QString &text)
{
    return TextCodec::encode(text, TextEncoding::Utf16);
}

} // namespace NocturnalActivityTable
} // namespace tessivar
