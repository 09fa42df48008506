#pragma once

#include "graphs/GraphPainting.h"
#include "graphs/SunGraphGeometry.h"

#include <QWidget>

namespace tessivar {

// The graph of the sun-times window: the year's sunset and sunrise curves, moons, month
// lines and the ten-day band, which a click centres and a drag moves by whole days. Asks
// its window for new tables through tableIndexChanged. GUI thread.
class EVSunTimesGraph : public QWidget {
    Q_OBJECT
public:
    explicit EVSunTimesGraph(QWidget *parent = nullptr);

    void setPicture(SunGraphPicture picture);
    const SunGraphPicture &picture() const { return m_picture; }
    const SunBand &band() const { return m_band; }
    // The band on the ten days starting four days before `today`.
    void showToday(const QDate &today);

Q_SIGNALS:
    void tableIndexChanged(int firstIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void bandMoved(std::optional<int> index);

    SunGraphPicture m_picture;
    SunBand m_band;
};

} // namespace tessivar
