#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace tessivar::test {

// Runs the GUI thread's event loop until `done` holds; false after `boundMs`, a bound for a
// hung test only, never a measurement.
inline bool waitUntil(const std::function<bool()> &done, int boundMs = 20000)
{
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace tessivar::test
