#pragma once

#include "graphs/TemperatureChart.h"
#include "graphs/TemperatureCsv.h"
#include "graphs/TemperatureData.h"
#include "graphs/ui/GraphHooks.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "ui/ChartPicture.h"

#include <QTimeZone>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tessivar {

class ChartView;
class GraphReadRun;

// The temperature graph of a document: the readings of one selected session over the
// night, or for several the daily minima (blue) and maxima (red) with the activity as bars
// on a right-hand scale and red bands over missing days; or a histogram of all readings.
// Ctrl-drag zooms the time axis, a Ctrl double click zooms out, Shift-drag pans; the data
// save as CSV in three layouts and the chart as an image. Follows the session selection.
// Made by the "EVTemperatureGraph" window factory, one per document; GUI thread.
class EVTemperatureGraph : public ChildWindowController {
    Q_OBJECT
public:
    EVTemperatureGraph(EVDocument *document, GraphServices services, QWidget *parent = nullptr);

    // The document's display name and " - Temperature graph".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // Reads the selected sessions again on the window's worker; the graph is redrawn when
    // the answer of the latest read comes (an empty selection keeps the data).
    void setupTempArray();
    // Draws the line plot, or shows the no-data label and alert (not while a read runs:
    // its answer draws).
    void showPlot() override;
    void setupHistogram();
    void updateGraph(QObject *) override { redraw(); }
    void broughtToFront() override { redraw(); }

    // The window's controls, as their widgets call them.
    void switchPlotStyle();
    void switchActivityDisplay(int activityType);
    void setFilteredRecsOnly(bool on);
    void saveCSV();
    void saveImage();

    // The time axis: zoomed to two plot positions (equal ones are ignored), back to the
    // whole, moved by `dx` seconds. The vertical ranges never change; none on the histogram.
    void zoomIn(double x1, double x2);
    void zoomOut();
    void pan(double dx);

    const TemperatureData &data() const { return m_data; }
    bool histogramShown() const { return m_histoPlot; }
    ChartView *chartView() const { return m_view; }
    QLabel *noDataLabel() const { return m_noData; }
    QComboBox *exportDataOptions() const { return m_exportOptions; }
    QWidget *saveAsCSVAccessory() const { return m_csvAccessory; }
    QPushButton *plotStyleButton() const { return m_plotStyle; }
    QComboBox *activityPopUp() const { return m_activity; }
    QCheckBox *filterBox() const { return m_filter; }
    GraphReadRun *readRun() const { return m_read; }

    // The pictures of the chart base for the line plot with the time axis `x`, and for the
    // histogram.
    static ChartPicture linePicture(const TemperatureChartLayout &layout,
                                    const TemperatureAxis &x, const QTimeZone &zone);
    static ChartPicture histogramPicture(const TemperatureHistogramLayout &layout);


private:
    void buildWindow();
    void redraw();
    // The selected sessions' values without their readings, and the ids of their details
    // (an invalid id for a session without).
    QList<TemperatureSession> selectedSessions(QList<ObjectId> &details);
    void readFinished(const QVariant &sessions);
    // Recomputes the data and histogram from the sessions last read.
    void applySessions();
    TemperatureCsv::Format csvFormat() const;

    GraphServices m_services;
    GraphReadRun *m_read = nullptr;
    QList<TemperatureSession> m_sessions;  // the latest answer, with readings
    ChartView *m_view = nullptr;
    QLabel *m_noData = nullptr;
    QPushButton *m_plotStyle = nullptr;
    QComboBox *m_activity = nullptr;
    QCheckBox *m_filter = nullptr;
    QWidget *m_csvAccessory = nullptr;
    QComboBox *m_exportOptions = nullptr;

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    TemperatureData m_data;
    std::optional<TemperatureData::Histogram> m_histogram;
    TemperatureChartLayout m_layout;
    TemperatureAxis m_whole;   // the time axis unzoomed
    TemperatureAxis m_shown;   // the time axis as shown
    bool m_histoPlot = false;
    TemperatureActivity m_activityType = TemperatureActivity::Recordings;
};

} // namespace tessivar
