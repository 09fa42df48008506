/*
 * Builds the sun-times window: an EVSunTimesGraph above a grid of three labelled rows (date,
 * sunrise, sunset) with TableDays cells each. updateGraph computes the year's sun and moon data
 * for the stored coordinates, keeps the sun data and hands the picture to the graph. updateTables
 * then fills the cells from that kept data, starting at an index the graph reports through
 * tableIndexChanged or at today's index. setCoords only stores the place, so updateGraph must run
 * afterwards for a new place to show.
 */
#include "graphs/ui/EVSunGraph.h"

#include "graphs/SunGraphGeometry.h"
#include "graphs/ui/EVSunTimesGraph.h"
#include "model/EVMoonPhase.h"
#include "model/EVSunTimes.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

EVSunGraph::EVSunGraph(EVDocument *document, QWidget *parent)
    : ChildWindowController(document, parent)
{
    setObjectName(Layout);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_graph = new EVSunTimesGraph(central);
    layout->addWidget(m_graph, 1);
    auto *tables = new QGridLayout;
    const QString names[3] = {tr("Date"), tr("Sunrise"), tr("Sunset")};
    for (int row = 0; row < 3; ++row) {
        tables->addWidget(new QLabel(names[row], central), row, 0);
        // Each row gets TableDays cells in columns 1 onward, with column 0 holding the row name;
        // m_cells[row] keeps them in column order for updateTables and rowTexts.
        for (int c = 0; c < SunGraphGeometry::TableDays; ++c) {
            auto *cell = new QLabel(central);
            cell->setAlignment(Qt::AlignCenter);
            cell->setMinimumWidth(64);
            tables->addWidget(cell, row, c + 1);
            m_cells[row].append(cell);
        }
    }
    layout->addLayout(tables);
    setCentralWidget(central);
    connect(m_graph, &EVSunTimesGraph::tableIndexChanged, this, &EVSunGraph::updateTables);
    resize(900, 520);
}

void EVSunGraph::setCoords(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
}

void EVSunGraph::updateGraph(QObject *)
{
    // The year comes from today(), which tests can pin through setToday.
    const QDate first(today().year(), 1, 1);
    const EVSunTimes sun;
    const EVMoonPhase moon;
    // One day more than a common year, so that the last curve point is 1 January.
    constexpr int Days = 366;
    SunGraphPicture picture;
    picture.sunData = SunYear::sunData(sun, first, Days, m_latitude, m_longitude);
    picture.moons = SunYear::moonMarks(moon, first, Days);
    picture.monthLines = SunGraphGeometry::monthLines(first.year());
    picture.zone = sun.timeZone();
    m_sunData = picture.sunData;
    m_graph->setPicture(std::move(picture));
    // The functor is bound to this window, so Qt drops it if the window is destroyed during the
    // 100 ms wait.
    QTimer::singleShot(100, this, [this] {
        updateTables(SunGraphGeometry::todayIndex(today()));
    });
}

void EVSunGraph::updateTables(int index)
{
    // Before the first updateGraph there is no data, so band moves leave the cells as they are.
    if (m_sunData.isEmpty())
        return;
    // The loop bound below still stops at the end of the data, so a short data list leaves the
    // trailing cells unchanged.
    const int first = SunGraphGeometry::firstTableIndex(index, int(m_sunData.size()));
    m_firstShown = first;
    const QLocale locale;
    for (int c = 0; c < SunGraphGeometry::TableDays && first + c < m_sunData.size(); ++c) {
        const SunDay &day = m_sunData.at(first + c);
        m_cells[0][c]->setText(locale.toString(day.date, QLocale::ShortFormat));
        // An invalid time leaves the cell empty; valid ones are converted to local time and shown
        // in the locale's short format.
        m_cells[1][c]->setText(day.sunrise.isValid()
                                   ? locale.toString(day.sunrise.toLocalTime().time(), QLocale::ShortFormat)
                                   : QString());
        m_cells[2][c]->setText(day.sunset.isValid()
                                   ? locale.toString(day.sunset.toLocalTime().time(), QLocale::ShortFormat)
                                   : QString());
    }
}

void EVSunGraph::showWindow()
{
    show();
    raise();
    activateWindow();
    // Moving the band can also refill the tables, through the graph's tableIndexChanged signal.
    m_graph->showToday(today());
}

QStringList EVSunGraph::rowTexts(int row) const
{
    QStringList texts;
    // Any row outside 0 to 2 gives an empty list.
    if (row < 0 || row > 2)
        return texts;
    for (const QLabel *cell : m_cells[row])
        texts.append(cell->text());
    return texts;
}

} // namespace tessivar
