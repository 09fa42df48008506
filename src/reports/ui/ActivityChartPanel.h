#pragma once

#include "reports/ActivityChart.h"
#include "reports/ui/ReportServices.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace tessivar {

class ActivityChartProperties;
class ChartView;
class EVActivityReporter;
struct ChartPicture;

// The chart of an activity report window: a window-modal sheet with the chart, the list of
// rows to show, the properties pop-over, saving as an image, and the chart print that the
// report's Print uses while the sheet shows. Attaches itself to the report window (its
// "Chart" button) and lives as its child; GUI thread.
class ActivityChartPanel : public QDialog {
    Q_OBJECT
public:
    ActivityChartPanel(EVActivityReporter *reporter, ReportServices services);

    // Builds the chart when there is none and shows the sheet.
    void showPlot();
    // Ends the sheet and drops the chart, so the next showing builds afresh.
    void closeGraphPanel();
    void showGraphProperties();
    // Applies the pop-over's options in their order.
    void popoverDidClose();
    void toogleDisplayedRow(int row);
    // Asks for a file and writes the chart in the chosen format; failures are shown.
    void saveImage();
    // While the sheet shows: closes it and prints the chart fitted to the page. Answers
    // whether it printed (otherwise the table is printed).
    bool printChart();

    const ActivityChart &chart() const { return m_chart; }
    ActivityChartOptions &options() { return m_options; }
    const QList<ActivityReportTableRow> &rows() const { return m_rows; }
    ChartView *view() const { return m_view; }
    QListWidget *displayRowTable() const { return m_rowList; }
    ActivityChartProperties *graphPropertyPopover() const { return m_properties; }
    // The picture of the chart as built, for any paint device.
    ChartPicture picture() const;

Q_SIGNALS:
    // The chart print's preview is about to show (tests stop here).
    void chartPrintReady();

private:
    const ActivityReportTable &table() const;
    void build();
    void tableChanged();
    void refresh();
    void fillRowList();
    void layoutLabels();
    ActivityChartSessions selectedSessions() const;

    EVActivityReporter *m_reporter;
    ReportServices m_services;
    ActivityChart m_chart;
    ActivityChartOptions m_options;
    QList<ActivityReportTableRow> m_rows;
    ChartView *m_view = nullptr;
    QListWidget *m_rowList = nullptr;
    ActivityChartProperties *m_properties = nullptr;
    QTimer *m_labelTimer = nullptr;
    bool m_filling = false;
};

} // namespace tessivar
