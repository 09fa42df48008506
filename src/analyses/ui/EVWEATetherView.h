#pragma once

#include "analyses/environment/Curtailment.h"

#include <QWidget>

#include <vector>

namespace tessivar {

// The tether graph: a year from left to right, noon to noon from top to bottom, hour and
// month lines, the sunset and sunrise curves on a pale green field, one red cell per
// counted 10 minutes, and the share of the year with curtailment. Everything is painted
// from the lists it is given, so a resize keeps the cells in place. GUI thread.
class EVWEATetherView : public QWidget {
    Q_OBJECT
public:
    explicit EVWEATetherView(QWidget *parent = nullptr);

    // The sun curves of `year` (365 days).
    void setSunData(std::vector<SunHours> days, int year);
    void setCells(std::vector<CurtailmentCell> cells, QString percentageText);
    const std::vector<CurtailmentCell> &cells() const { return m_cells; }
    QString percentageText() const { return m_percentage; }

    // Paints the graph into any painter at `size` (the view, an image, a PDF).
    void paint(QPainter &painter, const QSizeF &size) const;
    static void paint(QPainter &painter, const QSizeF &size, const std::vector<SunHours> &sun,
                      int year, const std::vector<CurtailmentCell> &cells,
                      const QString &percentageText);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<SunHours> m_sun;
    int m_year = 0;
    std::vector<CurtailmentCell> m_cells;
    QString m_percentage;
};

} // namespace tessivar
