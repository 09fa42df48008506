#pragma once

#include "reports/SessionComparison.h"

#include <QList>
#include <QScrollBar>

namespace tessivar {

// The comparison's left vertical scroll bar: over the standard bar it paints a marker for
// each run of rows that holds only a left recording (orange) or only a right one (blue),
// placed by row over the bar's height, so that rows without a partner can be found in a
// long list. Owned by the left table; GUI thread.
class EVCompareSessionsScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit EVCompareSessionsScroller(QWidget *parent = nullptr);

    void setMarkers(const QList<RowRange> &left, const QList<RowRange> &right,
                    qint64 elementCount);
    const QList<RowRange> &markersLeft() const { return m_markersLeft; }
    const QList<RowRange> &markersRight() const { return m_markersRight; }
    qint64 elementCount() const { return m_elementCount; }

    // Where a run's marker is painted in a bar of `size`.
    static QRectF markerRect(const RowRange &range, qint64 elementCount, const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<RowRange> m_markersLeft;
    QList<RowRange> m_markersRight;
    qint64 m_elementCount = 0;
};

} // namespace tessivar
