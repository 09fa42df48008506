/*
 * Holds the temperature graph's state, rebuilt in one pass by setup() from a selection of
 * sessions. One session keeps its readings and their rounded range. Several sessions give one
 * entry per session in date order, plus the activity maximum, the overall limits and bands for
 * gaps of two or more calendar days. span() and reference() come from the first and last point;
 * static helpers handle histograms, day counts, tick intervals and archived readings.
 */
#include "graphs/TemperatureData.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

QList<TemperatureSession> sortedByDate(QList<TemperatureSession> sessions)
{
    // Stable sorting keeps sessions with equal sample dates in selection order.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const TemperatureSession &a, const TemperatureSession &b) {
                         return a.sampleDate < b.sampleDate;
                     });
    return sessions;
}

} // namespace

void TemperatureData::setup(const QList<TemperatureSession> &selected,
                            TemperatureActivity activity, bool listedOnly,
                            const QTimeZone &zone)
{
    if (selected.isEmpty())
        return;
    m_sessions = sortedByDate(selected);
    m_readings.clear();
    m_entries.clear();
    m_bands.clear();
    m_batMax = 0;

    if (m_sessions.size() == 1) {
        m_multiple = false;
        const TemperatureSession &session = m_sessions.first();
        if (session.hasRecord)
            m_readings = session.readings;
        if (m_readings.isEmpty()) {
            m_tempMin = m_tempMax = 0;
            return;
        }
        const auto [lo, hi] = std::minmax_element(
            m_readings.cbegin(), m_readings.cend(),
            [](const TemperaturePoint &a, const TemperaturePoint &b) {
                return a.celsius < b.celsius;
            });
        // The lower limit never exceeds 0, so the axis includes zero: readings from 3.2 to 17.6
        // give limits 0 and 18.
        m_tempMin = std::min(0, int(std::floor(float(lo->celsius))));
        m_tempMax = int(std::ceil(float(hi->celsius)));
        return;
    }

    m_multiple = true;
    const QDateTime first = m_sessions.first().sampleDate;
    QDateTime previous;
    std::optional<double> lowest, highest;
    for (const TemperatureSession &session : std::as_const(m_sessions)) {
        if (previous.isValid()) {
            const int days = daysBetween(previous, session.sampleDate, zone);
            // A gap of at least two calendar days becomes a band starting at the earlier session's
            // offset from the first session and lasting days × 86400 s; consecutive nights give no
            // band.
            if (days >= 2)
                m_bands.append({qint64(first.secsTo(previous)), qint64(days) * 24 * 60 * 60});
        }
        TemperatureEntry entry{session.sampleDate, session.tempMin, session.tempMax, {}};
        if (activity == TemperatureActivity::Recordings)
            entry.recordings = listedOnly ? session.listedCount : session.recordingCount;
        else if (activity == TemperatureActivity::RecordingTime)
            entry.recordings = listedOnly ? session.listedSeconds : session.recordingSeconds;
        // The int conversion truncates, so 59.8 recording seconds count as 59 for batMax.
        if (entry.recordings)
            m_batMax = std::max(m_batMax, int(*entry.recordings));
        if (entry.tempMin)
            lowest = std::min(lowest.value_or(*entry.tempMin), *entry.tempMin);
        if (entry.tempMax)
            highest = std::max(highest.value_or(*entry.tempMax), *entry.tempMax);
        m_entries.append(entry);
        previous = session.sampleDate;
    }
    // A lowest of -3.4 floors to -4 and stays; -2.5 floors to -3 and is lowered to -4; a positive
    // lowest becomes 0.
    m_tempMin = lowest ? int(std::floor(float(*lowest))) : 0;
    m_tempMax = highest ? int(std::ceil(float(*highest))) : 0;
    // An even lower limit keeps the two-degree ticks on whole numbers.
    if (m_tempMin > 0)
        m_tempMin = 0;
    else if (m_tempMin % 2 != 0)
        m_tempMin -= 1;
}

qint64 TemperatureData::span() const
{
    if (isEmpty())
        return 0;
    const QDateTime last = m_multiple ? m_entries.last().date : m_readings.last().date;
    return reference().secsTo(last);
}

QDateTime TemperatureData::reference() const
{
    if (isEmpty())
        return {};
    return m_multiple ? m_entries.first().date : m_readings.first().date;
}

const TemperatureSession *TemperatureData::firstSession() const
{
    return m_sessions.isEmpty() ? nullptr : &m_sessions.first();
}

const TemperatureSession *TemperatureData::lastSession() const
{
    return m_sessions.isEmpty() ? nullptr : &m_sessions.last();
}

std::optional<TemperatureData::Histogram>
TemperatureData::histogram(const QList<TemperatureSession> &selected)
{
    if (selected.isEmpty())
        return std::nullopt;
    Histogram counters{};
    for (const TemperatureSession &session : selected) {
        if (!session.hasRecord)
            continue;
        for (const TemperaturePoint &reading : session.readings) {
            const float t = std::clamp(float(reading.celsius), -10.0f, 40.0f);
            // 21.3 gives 2 × 31.3 = 62.6, rounded to class 63 (21.5); 39.8 rounds to 100 and is
            // clamped into the top class 99.
            const long index = std::lround(2.0f * (t + 10.0f));
            ++counters[std::clamp<long>(index, 0, HistogramSize - 1)];
        }
    }
    return counters;
}

int TemperatureData::daysBetween(const QDateTime &a, const QDateTime &b, const QTimeZone &zone)
{
    return int(a.toTimeZone(zone).date().daysTo(b.toTimeZone(zone).date()));
}

int TemperatureData::yInterval(int min, int max)
{
    if (max <= min)
        return 1;
    const double x = (max - min) / 9.0;
    // p is a power of ten set by x's magnitude, and x is rounded up to a multiple of it: min 0 and
    // max 100 give x ≈ 11.1, p = 10 and an interval of 20.
    const double p = std::pow(10.0, std::ceil(std::log10(x) - 1));
    const double v = std::ceil(x / p) * p;
    return int(std::max(1.0, v));
}

QList<TemperaturePoint> TemperatureData::pointsFromArchive(const QVariantList &readings)
{
    QList<TemperaturePoint> points;
    points.reserve(readings.size());
    for (const QVariant &item : readings) {
        const QVariantMap reading = item.toMap();
        const QVariant date = reading.value(QStringLiteral("date"));
        const QVariant celsius = reading.value(QStringLiteral("tempCelsius"));
        bool ok = false;
        const double value = celsius.toDouble(&ok);
        // Only values stored as a QDateTime count as dates, so a date held as a string is skipped,
        // as are non-numeric, infinite and NaN temperatures.
        if (date.metaType().id() != QMetaType::QDateTime || !date.toDateTime().isValid() || !ok
            || !std::isfinite(value))
            continue;
        points.append({date.toDateTime(), value});
    }
    return points;
}

} // namespace tessivar
