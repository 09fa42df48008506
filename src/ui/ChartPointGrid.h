#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace tessivar {

// Finds the dot under the pointer among many: the dots' view positions sorted into square
// cells of the hit margin, so that a look-up reads the 3 x 3 cells around the pointer
// instead of every dot. Rebuilt when the picture or the view's size changes; GUI thread.
class ChartPointGrid {
public:
    // `positions` in view pixels; dots outside `area` (grown by the margin) cannot be hit.
    void build(const QList<QPointF> &positions, const QRectF &area, double margin);
    // The dot nearest to `pos` no farther than the margin; the later one on a tie (it is
    // drawn on top). -1 when none.
    int nearest(const QPointF &pos) const;
    bool isEmpty() const { return m_indices.empty(); }

private:
    int cellOf(const QPointF &pos) const;

    QList<QPointF> m_positions;
    QRectF m_bounds;
    double m_cell = 10;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<int> m_cellStart;  // m_columns x m_rows + 1 offsets into m_indices
    std::vector<int> m_indices;
};

} // namespace tessivar
