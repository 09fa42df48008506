#pragma once

#include "graphs/SunYear.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QDate>
#include <QList>

#include <functional>

class QLabel;

namespace tessivar {

class EVSunTimesGraph;

// The sun-times window of a place: sunset and sunrise over the current year as curves,
// and the dates, sunrises and sunsets of the ten days under the graph's band in three rows
// of ten cells. Made once per document by showSunTimes() and kept; GUI thread.
class EVSunGraph : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVSunGraph");

    explicit EVSunGraph(EVDocument *document, QWidget *parent = nullptr);

    // Tests pin the day the window takes for today.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    void setCoords(double latitude, double longitude);
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    // 366 days from 1 January of the current year, then (0.1 s later) the tables for the
    // ten days starting four days before today.
    void updateGraph(QObject *sender) override;
    // Ten days from `index`, clamped to the data.
    void updateTables(int index);
    // Shows the window and puts the band on today.
    void showWindow();

    const QList<SunDay> &sunData() const { return m_sunData; }
    EVSunTimesGraph *sunGraph() const { return m_graph; }
    int firstShownIndex() const { return m_firstShown; }
    // The cell texts of one row: 0 dates, 1 sunrises, 2 sunsets.
    QStringList rowTexts(int row) const;

private:
    QDate today() const { return m_today ? m_today() : QDate::currentDate(); }

    std::function<QDate()> m_today;
    double m_latitude = SunYear::SunGraphLatitude;
    double m_longitude = SunYear::SunGraphLongitude;
    QList<SunDay> m_sunData;
    EVSunTimesGraph *m_graph = nullptr;
    QList<QLabel *> m_cells[3];
    int m_firstShown = -1;
};

} // namespace tessivar
