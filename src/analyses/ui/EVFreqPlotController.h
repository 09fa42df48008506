#pragma once

#include "analyses/plots/FrequencyPlotBuild.h"
#include "analyses/plots/FrequencyTimeAxis.h"
#include "analyses/ui/AnalysesServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QFutureWatcher>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tessivar {

class EVFrequencyPlot;

// The frequency plot window of a document: the plot, its settings (value, colours, blur,
// continuous days or nights only, translucent dots, the histogram, the top frequency) and
// its actions (redraw, show all, save as image). It follows the document's session
// selection: 0.1 s after a change the time axis is set up again and a build starts. A
// build reads the call tables on the thread pool while the window shows its progress; a
// newer build cancels it and its answer is dropped by generation number. A click or a
// Ctrl-band on the plot selects recordings in the document window. Made by the
// "EVFreqPlotController" window factory, one per document; GUI thread.
class EVFreqPlotController : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVFreqPlotController");
    // Used while the preference names no top frequency.
    static constexpr int DefaultMaxFreq = 120;

    EVFreqPlotController(EVDocument *document, AnalysesServices services,
                         QWidget *parent = nullptr);
    ~EVFreqPlotController() override;

    // The document's display name and " - Frequency plot".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // The colour table (by abbreviation and genus) from the document's taxa.
    void createColorTable();
    // The time axis from the selected sessions.
    void setupTimesArray();
    // A new build with the current settings and selection (cancels one under way).
    void drawSubLayers();
    // The colour pop-up recolours the dots; any other control rebuilds.
    void redrawView(QObject *sender);
    void changeBlur();
    void updateMaxFreq(int kHz);
    void zoomOut();
    void saveImage();
    void toggleHistoLayer();

    bool showIntervals() const { return m_showIntervals; }
    void setShowIntervals(bool on);
    bool useOpacity() const { return m_useOpacity; }
    void setUseOpacity(bool on);
    const FrequencyPlotValues::ColorTable &colorTable() const { return m_colorTable; }

    bool isBuilding() const { return m_building; }
    // Builds started since the window opened.
    int buildCount() const { return m_buildCount; }
    const FrequencyTimeAxis::Axis &axis() const { return m_axis; }

    EVFrequencyPlot *frequencyPlot() const { return m_plot; }
    QComboBox *parameterSelector() const { return m_parameter; }
    QComboBox *colorChooser() const { return m_color; }
    QSlider *blurRadius() const { return m_blur; }
    QCheckBox *intervalMenuItem() const { return m_intervals; }
    QCheckBox *opacityItem() const { return m_opacity; }
    QPushButton *showAllButton() const { return m_showAll; }
    QPushButton *histogramButton() const { return m_histogram; }
    QSpinBox *maxFreqControl() const { return m_maxFreq; }
    QProgressBar *progress() const { return m_progress; }

Q_SIGNALS:
    // A build's dots are shown.
    void buildFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void selectedSessionsChanged();
    void buildDone();
    void pickRecordings(const QList<int> &recordings);
    FrequencyPlotInput snapshot() const;

    AnalysesServices m_services;
    FrequencyPlotValues::ColorTable m_colorTable;
    FrequencyTimeAxis::Axis m_axis;
    int m_sessionCount = 0;
    bool m_showIntervals = false;
    bool m_useOpacity = false;
    bool m_building = false;
    int m_buildCount = 0;
    quint64 m_generation = 0;
    QFutureWatcher<FrequencyPlotResult> m_watcher;
    QTimer m_selectionDelay;

    EVFrequencyPlot *m_plot = nullptr;
    QComboBox *m_parameter = nullptr;
    QComboBox *m_color = nullptr;
    QSlider *m_blur = nullptr;
    QCheckBox *m_intervals = nullptr;
    QCheckBox *m_opacity = nullptr;
    QPushButton *m_showAll = nullptr;
    QPushButton *m_histogram = nullptr;
    QSpinBox *m_maxFreq = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace tessivar
