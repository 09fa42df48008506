#pragma once

#include <QPointF>
#include <QRgb>
#include <QSizeF>

#include <cstdint>
#include <vector>

namespace tessivar {

// One dot of the frequency plot: its frame's lower left corner in the data layer's units
// (the plot's size when it was built; the frame is the layer's dot width wide and 4 high),
// its colour, its opacity and its recording (an index into the build's recordings).
struct FrequencyDot {
    float x = 0;
    float y = 0;
    QRgb color = 0xff000000;
    float opacity = 1.0f;
    std::int32_t recording = 0;
};

// The dots of one build as they are placed, in one flat vector. A call's point either gets
// a dot of its own (translucent dots: every call at opacity 0.3), or, with opaque dots,
// only when no dot lies under it yet; a point outside the layer then adds nothing. The
// dot under a point is found through a grid of 4-unit cells, each listing the dots whose
// frame touches it, so that placing stays cheap at hundreds of thousands of calls. Any
// one thread.
class FrequencyDotLayer {
public:
    static constexpr double DotHeight = 4.0;
    static constexpr double CellSize = 4.0;
    static constexpr float TranslucentOpacity = 0.3f;
    static constexpr float OpacityStep = 0.05f;

    // `dotWidth`: the dots' width in layer units (4 unzoomed, less while zoomed in).
    FrequencyDotLayer(QSizeF layerSize, double dotWidth, bool useOpacity);

    // The call at `point` (layer units) of `recording`.
    void place(QPointF point, std::int32_t recording, QRgb color);

    // The topmost dot whose frame holds `point`, or -1.
    int dotAt(QPointF point) const;
    // The same by looking at every dot: what dotAt() must answer.
    int dotAtByScan(QPointF point) const;

    const std::vector<FrequencyDot> &dots() const { return m_dots; }
    std::vector<FrequencyDot> takeDots() { return std::move(m_dots); }

private:
    bool holds(const FrequencyDot &dot, QPointF point) const;
    int cellIndex(int column, int row) const { return row * m_columns + column; }
    void addToGrid(int index);

    QSizeF m_size;
    double m_dotWidth;
    bool m_useOpacity;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<FrequencyDot> m_dots;
    std::vector<std::vector<std::int32_t>> m_cells;
};

} // namespace tessivar
