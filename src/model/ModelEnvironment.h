#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace tessivar {

// What the records take from the world around them: the clock, the local time zone and
// locale used for insertion defaults, and the moon-phase calculator. One shared read-only
// instance per store, handed to every record by the class factories; tests pass their
// own fixed clock and zone. Immutable after construction; any thread.
struct ModelEnvironment {
    std::function<QDateTime()> now;              // current moment; empty: the system clock
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    QLocale locale;                              // default: the current locale
    // Moon phase of a date, 0 new moon to 1 full moon; empty: the moon is left unset.
    std::function<float(const QDateTime &)> moonPhase;

    QDateTime currentTime() const { return now ? now() : QDateTime::currentDateTimeUtc(); }

    // The system's clock, zone and locale, with the moon-phase calculator.
    static std::shared_ptr<const ModelEnvironment> system();
};

} // namespace tessivar
