#include "mainwindow/tables/RecordingTableBands.h"

#include <cmath>

namespace tessivar {

void RecordingTableBands::setInterval(double seconds)
{
    if (seconds == m_interval)
        return;
    m_interval = seconds;
    reset();
}

bool RecordingTableBands::isBanded(int row, const TimeAt &timeAt)
{
    if (row < 0)
        return false;
    if (m_band.isEmpty()) {
        m_band.reserve(row + 1);
        m_band << false;
        m_lastTime = timeAt(0);
    }
    while (m_band.size() <= row) {
        const std::optional<double> time = timeAt(int(m_band.size()));
        // A row without a time cannot be close to its neighbour: it starts a band.
        const bool joins = time && m_lastTime && std::abs(*time - *m_lastTime) < m_interval;
        m_band << (joins ? m_band.last() : !m_band.last());
        m_lastTime = time;
    }
    return m_band.at(row);
}

} // namespace tessivar
