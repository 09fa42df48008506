/*
 * Places call dots in one flat vector and, for opaque dots only, keeps a grid of cells that each
 * list the dots whose frame touches them, so the dot under a point is found without walking all
 * dots. The constructor sizes the grid from the layer size. place() either appends a translucent
 * dot, or asks dotAt() for the dot under the point and appends a new dot, registered through
 * addToGrid(), only when there is none. dotAtByScan() gives the same answer by walking every dot,
 * and dotAt() uses it when there is no grid.
 */
#include "analyses/plots/FrequencyDotLayer.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

FrequencyDotLayer::FrequencyDotLayer(QSizeF layerSize, double dotWidth, bool useOpacity)
    : m_size(layerSize), m_dotWidth(dotWidth), m_useOpacity(useOpacity)
{
    // Translucent dots never ask what lies under a point: no grid.
    if (!useOpacity && layerSize.width() > 0 && layerSize.height() > 0) {
        // One extra column and row take the frames that reach past the right or top edge; e.g. a
        // 100-unit width gives ceil(25) + 1 = 26 columns.
        m_columns = int(std::ceil(layerSize.width() / CellSize)) + 1;
        m_rows = int(std::ceil(layerSize.height() / CellSize)) + 1;
        m_cells.resize(std::size_t(m_columns) * std::size_t(m_rows));
    }
}

bool FrequencyDotLayer::holds(const FrequencyDot &dot, QPointF point) const
{
    return point.x() >= dot.x && point.x() < dot.x + m_dotWidth && point.y() >= dot.y
           && point.y() < dot.y + DotHeight;
}

void FrequencyDotLayer::place(QPointF point, std::int32_t recording, QRgb color)
{
    // The frame's corner lies 2 units left of and below the point, so the 4-high frame is centred
    // on it vertically, and horizontally only at the unzoomed width of 4.
    FrequencyDot dot{float(point.x() - 2.0), float(point.y() - 2.0), color, 1.0f, recording};
    if (m_useOpacity) {
        dot.opacity = TranslucentOpacity;
        m_dots.push_back(dot);
        return;
    }
    // The negated test also drops a point with a NaN coordinate.
    if (!(point.x() >= 0 && point.x() < m_size.width() && point.y() >= 0
          && point.y() < m_size.height()))
        return;
    const int under = dotAt(point);
    // A covered point adds no dot of its own: the dot already there stands for the call.
    if (under >= 0) {
        FrequencyDot &existing = m_dots[std::size_t(under)];
        if (existing.opacity < 1.0f)
            existing.opacity = std::min(1.0f, existing.opacity + OpacityStep);
        return;
    }
    m_dots.push_back(dot);
    // The grid stores each dot by its position in m_dots, which is why the index is taken right
    // after the push.
    addToGrid(int(m_dots.size()) - 1);
}

void FrequencyDotLayer::addToGrid(int index)
{
    const FrequencyDot &dot = m_dots[std::size_t(index)];
    const auto clampColumn = [this](double v) {
        return int(std::clamp(std::floor(v / CellSize), 0.0, double(m_columns - 1)));
    };
    const auto clampRow = [this](double v) {
        return int(std::clamp(std::floor(v / CellSize), 0.0, double(m_rows - 1)));
    };
    // The frame's right and top edges belong to the next dot's cells, not this one's.
    const int c0 = clampColumn(dot.x);
    // Stepping just below the far edge keeps a frame that ends on a cell boundary out of the next
    // cell; e.g. x 8 with width 4 ends at 12 and is listed in column 2 only.
    const int c1 = clampColumn(std::nextafter(dot.x + m_dotWidth, -1e30));
    const int r0 = clampRow(dot.y);
    const int r1 = clampRow(std::nextafter(dot.y + DotHeight, -1e30));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            m_cells[std::size_t(cellIndex(c, r))].push_back(index);
}

int FrequencyDotLayer::dotAt(QPointF point) const
{
    if (m_cells.empty())
        return dotAtByScan(point);
    // A NaN coordinate has no cell, so it finds no dot.
    if (!(point.x() == point.x()) || !(point.y() == point.y()))
        return -1;
    // Frames at the edges reach beyond the layer; they are listed in the edge cells.
    const int column =
        int(std::clamp(std::floor(point.x() / CellSize), 0.0, double(m_columns - 1)));
    const int row = int(std::clamp(std::floor(point.y() / CellSize), 0.0, double(m_rows - 1)));
    const std::vector<std::int32_t> &cell = m_cells[std::size_t(cellIndex(column, row))];
    // Walking a cell from its last entry back makes the most recently placed dot win, as
    // dotAtByScan() does.
    for (auto it = cell.rbegin(); it != cell.rend(); ++it) {
        if (holds(m_dots[std::size_t(*it)], point))
            return *it;
    }
    return -1;
}

int FrequencyDotLayer::dotAtByScan(QPointF point) const
{
    // Counting down with i-- > 0 walks from the newest dot back and does nothing on an empty
    // vector.
    for (std::size_t i = m_dots.size(); i-- > 0;) {
        if (holds(m_dots[i], point))
            return int(i);
    }
    return -1;
}

} // namespace tessivar
