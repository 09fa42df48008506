#pragma once

#include "analyses/environment/Curtailment.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace tessivar {

// The tether graph of a year, noon to noon: hour lines labelled on both sides, month lines,
// the sunset and sunrise curves, and one cell of 10 minutes per counted row, all in view
// coordinates (y down) of a view of `size`. The cell area starts 32 px from the left and
// ends 33 px before the right edge; day d of the year stands at d day widths. Pure; any
// thread.
struct TetherGeometry {
    static constexpr double Left = 32;
    static constexpr double RightMargin = 33;

    struct Label {
        QPointF baseLeft;  // the text's left end on its baseline
        QString text;
    };
    QRectF cellArea;
    double dayWidth = 0;
    double hourHeight = 0;
    QList<QLineF> gridLines;  // hours and months
    QList<Label> labels;
    QPolygonF sunset;
    QPolygonF sunrise;
    QRectF percentageBox;

    // "13:00" … "23:00", "00:00" … "12:00": the hours from the top of the graph down.
    static QStringList hourTexts();
    // Day of the year of the first of February to December of `year`.
    static QList<int> monthStarts(int year);
    static TetherGeometry of(const QSizeF &size, const std::vector<SunHours> &sun, int year);

    // The cells as rectangles, in the order given.
    std::vector<QRectF> cellRects(const std::vector<CurtailmentCell> &cells) const;
};

} // namespace tessivar
