#pragma once

#include <QStringView>

#include <memory>
#include <optional>

namespace tessivar {

namespace TimestampPattern {
class DateParser;
}

// Reads the time stamps of GPX files. First ISO 8601 as GPS receivers write it: date "T"
// time, optional fractional seconds, then "Z" or a numeric offset ("+02:00", "+0200",
// "+02"); a time without a zone is not read. Failing that, "yyyy-MM-dd HH:mm:ss zzz" (a
// zone name such as "UTC" or "CET") through ICU. One reader per thread; not thread-safe.
class GpxTime {
public:
    GpxTime();
    ~GpxTime();
    GpxTime(const GpxTime &) = delete;
    GpxTime &operator=(const GpxTime &) = delete;

    // Milliseconds since the epoch; none when the text has neither form or names no real
    // date or time (month 13, 24:00).
    std::optional<qint64> read(QStringView text);

    // The ISO 8601 form alone. Pure; any thread.
    static std::optional<qint64> readIso(QStringView text);

private:
    std::unique_ptr<TimestampPattern::DateParser> m_zoneNamed;  // made on first use
};

} // namespace tessivar
