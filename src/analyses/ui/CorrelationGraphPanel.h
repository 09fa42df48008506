#pragma once

#include "analyses/environment/CorrelationChart.h"
#include "analyses/ui/AnalysesServices.h"
#include "export/ui/ChartImageSave.h"
#include "ui/ChartPicture.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tessivar {

class ChartView;
class EVDocument;

// The sheet of the correlation chart: bars per value class or cumulative curves, the
// series menu, the filter of the lowest classes, the settings pop-over (axis maxima, bin
// width, titles), a press that marks a threshold in the cumulative view, image save and
// print. Owned by the environment window; GUI thread.
class CorrelationGraphPanel : public QDialog {
    Q_OBJECT
public:
    CorrelationGraphPanel(EVDocument *document, AnalysesServices services, QWidget *parent);

    // New results: a new chart without band or hidden series, keeping the style.
    void showResults(EnvironmentCorrelation::Outcome outcome, const QList<QColor> &colors,
                     const QString &valueTitle, EnvironmentCorrelation::Basis basis);
    void setChartTitle(const QString &title);

    const CorrelationChart &chart() const { return m_chart; }
    ChartPicture picture() const;
    ChartView *view() const { return m_view; }
    QComboBox *ignorePopup() const { return m_ignore; }
    QMenu *seriesMenu() const { return m_seriesMenu; }
    QDialog *settingsPopover() const { return m_settings; }

    void togglePlotStyle();
    void setSeriesVisible(const QString &key, bool visible);
    // The pop-over's fields are filled from the chart when it opens and applied when it
    // closes.
    void showGraphProperties();
    void applyGraphProperties();
    void saveImage();
    void printChart();

private:
    void buildPanel();
    void redraw();
    void fillSeriesMenu();
    QColor allColor() const;
    ChartImageRequest imageRequest() const;

    EVDocument *m_document;
    AnalysesServices m_services;
    CorrelationChart m_chart;
    ChartView *m_view = nullptr;
    QPushButton *m_style = nullptr;
    QToolButton *m_series = nullptr;
    QMenu *m_seriesMenu = nullptr;
    QComboBox *m_ignore = nullptr;
    QDialog *m_settings = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QLineEdit *m_maxX = nullptr;
    QLineEdit *m_maxY = nullptr;
    QLineEdit *m_binWidth = nullptr;
    QLineEdit *m_xTitle = nullptr;
    QLineEdit *m_yTitle = nullptr;
};

} // namespace tessivar
