#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tessivar::test {

// Sets the process's local time zone (TZ) for the life of the object and puts the former
// one back afterwards, so that tests of local clock times give the same answers on every
// machine. Make it before any date of the test is made.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_former(qgetenv("TZ"))
    {
        qputenv("TZ", QByteArray(zone));
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_former);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool m_hadZone;
    QByteArray m_former;
};

} // namespace tessivar::test
