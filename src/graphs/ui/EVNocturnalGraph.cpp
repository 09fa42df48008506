#include "graphs/ui/EVNocturnalGraph.h"

#include <QPainter>

namespace tessivar {

EVNocturnalGraph::EVNocturnalGraph(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noctGraph"));
    setMinimumSize(400, 260);
}

void EVNocturnalGraph::setPicture(NocturnalChartPicture picture)
{
    m_picture = std::move(picture);
    update();
}

void EVNocturnalGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_maxY = GraphPainting::paintNocturnalChart(painter, size(), m_picture);
}

} // namespace tessivar
