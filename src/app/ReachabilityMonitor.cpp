#include "app/ReachabilityMonitor.h"

#include "services/ConnectivityProbe.h"
#include "services/MakerWebSite.h"
#include "app/TessivarAppDelegate.h"

namespace tessivar {

ReachabilityMonitor::ReachabilityMonitor(TessivarAppDelegate *delegate, QObject *parent)
    : QObject(parent), m_delegate(delegate), m_probe(new ConnectivityProbe(this))
{
    Q_ASSERT(m_delegate);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &ReachabilityMonitor::probe);
    connect(m_probe, &ConnectivityProbe::finished, this, &ReachabilityMonitor::onProbeFinished);
}

ReachabilityMonitor::~ReachabilityMonitor() = default;

void ReachabilityMonitor::checkInternet(int delayMs)
{
    if (m_probe->isRunning())
        return;
    m_delay.start(qMax(0, delayMs));
}

bool ReachabilityMonitor::isProbing() const
{
    return m_probe->isRunning();
}

void ReachabilityMonitor::probe()
{
    ++m_probeCount;
    // Read at each probe, so a changed address takes effect at the next retry.
    m_probe->start(MakerWebSite::address(*m_delegate->preferences()), m_timeoutMs);
}

void ReachabilityMonitor::onProbeFinished(bool reachable)
{
    m_delegate->setHasInternet(reachable);
    if (reachable)
        m_delegate->setOnlineNewsChecked(true);
    else
        checkInternet(m_retryIntervalMs);
    Q_EMIT probeFinished(reachable);
}

} // namespace tessivar
