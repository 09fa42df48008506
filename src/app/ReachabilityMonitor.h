#pragma once

#include <QObject>
#include <QTimer>

namespace tessivar {

class ConnectivityProbe;
class TessivarAppDelegate;

// The launch-time reachability chain: probes the maker's web site after a delay and, while
// it does not answer, again every retry interval until one probe succeeds; then stops.
// Sets the delegate's hasInternet and onlineNewsChecked. Probes are asynchronous, so the
// GUI never waits. Owned by the start-up; GUI thread only.
class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 7000;
    static constexpr int kDefaultRetryIntervalMs = 60000;

    explicit ReachabilityMonitor(TessivarAppDelegate *delegate, QObject *parent = nullptr);
    ~ReachabilityMonitor() override;

    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    void setRetryIntervalMs(int intervalMs) { m_retryIntervalMs = intervalMs; }
    int retryIntervalMs() const { return m_retryIntervalMs; }

    // Probes after `delayMs`. A call while a probe is scheduled moves it; a call while one
    // runs is ignored (its answer decides what follows).
    void checkInternet(int delayMs);

    bool isProbeScheduled() const { return m_delay.isActive(); }
    bool isProbing() const;
    int probeCount() const { return m_probeCount; }

Q_SIGNALS:
    // After every probe, once hasInternet has been set from it.
    void probeFinished(bool reachable);

private:
    void probe();
    void onProbeFinished(bool reachable);

    TessivarAppDelegate *m_delegate;
    ConnectivityProbe *m_probe;
    QTimer m_delay;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_retryIntervalMs = kDefaultRetryIntervalMs;
    int m_probeCount = 0;
};

} // namespace tessivar
