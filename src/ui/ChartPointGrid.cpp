#include "ui/ChartPointGrid.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

void ChartPointGrid::build(const QList<QPointF> &positions, const QRectF &area, double margin)
{
    m_positions = positions;
    m_cell = margin > 0 ? margin : 1;
    m_bounds = area.adjusted(-m_cell, -m_cell, m_cell, m_cell);
    m_columns = std::max(1, int(std::ceil(m_bounds.width() / m_cell)));
    m_rows = std::max(1, int(std::ceil(m_bounds.height() / m_cell)));
    const std::size_t cells = std::size_t(m_columns) * std::size_t(m_rows);
    // Counting sort of the dots into their cells.
    std::vector<int> cellOfPoint(std::size_t(positions.size()), -1);
    m_cellStart.assign(cells + 1, 0);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int c = cellOf(positions[i]);
        cellOfPoint[std::size_t(i)] = c;
        if (c >= 0)
            ++m_cellStart[std::size_t(c) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_indices.assign(std::size_t(m_cellStart[cells]), 0);
    std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int c = cellOfPoint[std::size_t(i)];
        if (c >= 0)
            m_indices[std::size_t(fill[std::size_t(c)]++)] = int(i);
    }
}

int ChartPointGrid::cellOf(const QPointF &pos) const
{
    if (!m_bounds.contains(pos))
        return -1;
    const int column = std::min(m_columns - 1, int((pos.x() - m_bounds.left()) / m_cell));
    const int row = std::min(m_rows - 1, int((pos.y() - m_bounds.top()) / m_cell));
    return row * m_columns + column;
}

int ChartPointGrid::nearest(const QPointF &pos) const
{
    if (m_indices.empty() || !m_bounds.contains(pos))
        return -1;
    const int column = std::min(m_columns - 1, int((pos.x() - m_bounds.left()) / m_cell));
    const int row = std::min(m_rows - 1, int((pos.y() - m_bounds.top()) / m_cell));
    int best = -1;
    double bestDistance = m_cell * m_cell;
    for (int r = std::max(0, row - 1); r <= std::min(m_rows - 1, row + 1); ++r) {
        for (int c = std::max(0, column - 1); c <= std::min(m_columns - 1, column + 1); ++c) {
            const std::size_t cell = std::size_t(r) * std::size_t(m_columns) + std::size_t(c);
            for (int k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
                const int i = m_indices[std::size_t(k)];
                const QPointF d = m_positions[i] - pos;
                const double distance = d.x() * d.x() + d.y() * d.y();
                if (distance < bestDistance || (distance == bestDistance && i > best)) {
                    bestDistance = distance;
                    best = i;
                }
            }
        }
    }
    return best;
}

} // namespace tessivar
