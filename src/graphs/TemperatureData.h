#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantList>

#include <array>
#include <optional>

namespace tessivar {

// One logged temperature: the moment and degrees Celsius.
struct TemperaturePoint {
    QDateTime date;
    double celsius = 0;
    friend bool operator==(const TemperaturePoint &, const TemperaturePoint &) = default;
};

// What the temperature graph reads of one selected session, as plain values (the readings
// read and decoded on the window's worker, the rest on the GUI thread).
struct TemperatureSession {
    QDateTime sampleDate;
    QString identifierLabel;
    std::optional<double> tempMin;
    std::optional<double> tempMax;
    bool hasRecord = false;             // the session's details hold a temperature record
    QList<TemperaturePoint> readings;   // of the record, in log order
    // Activity: all recordings of the session, and those the recordings list shows.
    int recordingCount = 0;
    double recordingSeconds = 0;
    int listedCount = 0;
    double listedSeconds = 0;
};

// The daily values of one session in the several-session plot; a value the session lacks
// is absent and gives no point.
struct TemperatureEntry {
    QDateTime date;
    std::optional<double> tempMin;
    std::optional<double> tempMax;
    std::optional<double> recordings;
};

// A stretch of missing days on the time axis, in seconds from the first session's date.
struct TemperatureBand {
    qint64 start = 0;
    qint64 length = 0;
    friend bool operator==(const TemperatureBand &, const TemperatureBand &) = default;
};

enum class TemperatureActivity { Recordings = 0, RecordingTime = 1 };

// The data behind the temperature graph: the readings of one session or the daily values
// of several, axis limits, the bands of missing days and the histogram counters.
// Pure values; any thread.
class TemperatureData {
public:
    static constexpr int HistogramSize = 100;  // classes −10.0, −9.5, … 39.5 degrees
    using Histogram = std::array<int, HistogramSize>;

    // Recomputes everything from `selected` (any order). An empty selection keeps the
    // previous values. `listedOnly`: count only the recordings the recordings list shows.
    void setup(const QList<TemperatureSession> &selected, TemperatureActivity activity,
               bool listedOnly, const QTimeZone &zone);

    bool multipleSessions() const { return m_multiple; }
    const QList<TemperaturePoint> &readings() const { return m_readings; }
    const QList<TemperatureEntry> &entries() const { return m_entries; }
    const QList<TemperatureBand> &limitBands() const { return m_bands; }
    int tempMin() const { return m_tempMin; }
    int tempMax() const { return m_tempMax; }
    int batMax() const { return m_batMax; }
    // Number of points along the time axis (readings or entries).
    int count() const { return m_multiple ? m_entries.size() : m_readings.size(); }
    bool isEmpty() const { return count() == 0; }
    // Seconds from the first to the last point; 0 without points.
    qint64 span() const;
    // The moment of the first point (the time axis' zero).
    QDateTime reference() const;
    // First and last session of the selection by date (equal with one session).
    const TemperatureSession *firstSession() const;
    const TemperatureSession *lastSession() const;
    const QList<TemperatureSession> &sortedSessions() const { return m_sessions; }

    // Counters of all readings of `selected` in half-degree classes (readings limited to
    // −10 … 40, the top class also takes 39.75 and above); nullopt for no selection.
    static std::optional<Histogram> histogram(const QList<TemperatureSession> &selected);
    // Calendar days from a's day to b's day in `zone` (negative when b lies before a).
    static int daysBetween(const QDateTime &a, const QDateTime &b, const QTimeZone &zone);
    // The major tick interval of an axis from min to max showing ten intervals.
    static int yInterval(int min, int max);
    // Reads an archived reading list ("date", "tempCelsius" maps); readings without a
    // valid moment or a number are left out.
    static QList<TemperaturePoint> pointsFromArchive(const QVariantList &readings);

private:
    QList<TemperatureSession> m_sessions;  // sorted by sample date
    QList<TemperaturePoint> m_readings;
    QList<TemperatureEntry> m_entries;
    QList<TemperatureBand> m_bands;
    bool m_multiple = false;
    int m_tempMin = 0;
    int m_tempMax = 0;
    int m_batMax = 0;
};

} // namespace tessivar
