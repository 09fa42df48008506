#pragma once

#include "graphs/GraphPainting.h"

#include <QWidget>

namespace tessivar {

// The chart view of the nightly activity window: paints the picture its window hands it
// and keeps the y maximum in use. GUI thread.
class EVNocturnalGraph : public QWidget {
    Q_OBJECT
public:
    explicit EVNocturnalGraph(QWidget *parent = nullptr);

    void setPicture(NocturnalChartPicture picture);
    const NocturnalChartPicture &picture() const { return m_picture; }
    double maxYValue() const { return m_maxY; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NocturnalChartPicture m_picture;
    double m_maxY = 5;
};

} // namespace tessivar
