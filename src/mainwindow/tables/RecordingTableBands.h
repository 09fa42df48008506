#pragma once

#include <QList>

#include <functional>
#include <optional>

namespace tessivar {

// Time bands of the recordings table: consecutive recordings less than the combine
// interval apart share a band, and bands alternate between the plain and the band colour,
// so that a burst of activity reads as one block. Computed from the top down once per
// list and kept until the list changes. Owned by the recordings table; GUI thread.
class RecordingTableBands {
public:
    // The recording time of a row in seconds; nullopt when the row has none.
    using TimeAt = std::function<std::optional<double>(int row)>;

    // Gaps strictly below `seconds` keep the band ("RecordingCombineInterval").
    void setInterval(double seconds);
    double interval() const { return m_interval; }
    // Forgets the bands (the list was reset, sorted or changed).
    void reset() { m_band.clear(); }

    // Whether `row` lies in a band drawn with the band colour (row 0 never does). Computes
    // the bands of the rows above it that are not known yet; -1 rows answer false.
    bool isBanded(int row, const TimeAt &timeAt);

private:
    double m_interval = 20.0;
    QList<bool> m_band;
    std::optional<double> m_lastTime;
};

} // namespace tessivar
