#pragma once

#include "analyses/environment/BoxPlotGeometry.h"

#include <QWidget>

#include <array>
#include <optional>

namespace tessivar {

// One vertical box plot: whiskers from minimum to maximum, a white box between the
// quartiles and a red median line, on a scale the caller gives (the statistics tab puts two
// of them on the all-rows scale). Empty until given values. GUI thread.
class EVBoxPlotView : public QWidget {
    Q_OBJECT
public:
    explicit EVBoxPlotView(QWidget *parent = nullptr);

    // Minimum, lower quartile, median, upper quartile, maximum, drawing minimum, drawing
    // maximum; nullopt draws nothing.
    void setupBoxWithQuartileData(const std::optional<std::array<float, 7>> &values);
    const std::optional<BoxPlotValues> &values() const { return m_values; }

    static void paint(QPainter &painter, const QSizeF &size, const BoxPlotValues &values);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<BoxPlotValues> m_values;
};

} // namespace tessivar
