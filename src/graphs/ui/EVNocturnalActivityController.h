#pragma once

#include "graphs/GraphReading.h"
#include "graphs/NightlyRange.h"
#include "graphs/NocturnalChartGeometry.h"
#include "graphs/ui/GraphHooks.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "services/UserInterfaceService.h"


class QCheckBox;
class QComboBox;
class QSpinBox;
class QTableView;

namespace tessivar {

class EVNocturnalGraph;
class NightlySeriesModel;

// The nightly activity window of a document: bars per time bin of the night for "All"
// and each visible species, genus or group of the selected sessions' listed recordings,
// by clock time, from sunset or as a share of the night. The series are rebuilt on a
// worker behind the sheet "Calculating graph" whenever the selection, the data choice or
// the time base changes; the other controls only redraw. Made by the "NocturnalActivity"
// window factory, one per document; GUI thread.
class EVNocturnalActivityController : public ChildWindowController {
    Q_OBJECT
public:
    EVNocturnalActivityController(EVDocument *document, GraphServices services,
                                  QWidget *parent = nullptr);

    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // Rebuilds the series from the selection (on the worker).
    void setupDataForDisplay();
    // The selection changed: label, series, hour range (asking before it changes a range
    // the user had), redraw.
    void updateSessionDisplay();
    // A click in the series table.
    void toggleVisibleStatus(int row, int column);

    void setSelectedData(int level);
    void setSelectedValues(int values);
    void setBinWidth(int bins);
    void setSunsetBased(bool on);
    void setPercentageBased(bool on);
    void setStapledBars(bool on);
    // The chart's title line and the y-axis maximum the user typed ("" or not a positive
    // number: the automatic maximum).
    void setChartLabel(const QString &label);
    void setUserYMax(bool on, const QString &maximum);
    // The two sheets that ask for them.
    void showLabelPanel();
    void showMaxYPanel();

    // The chart as an image file (the shared image save), with its legend beside it when
    // the legend is not shown in the chart.
    void saveImage();
    // The table behind the chart: item 1 to a file, 2 onto the clipboard, 0 nothing; the
    // pop-up returns to its title. Answers whether the table went anywhere.
    bool saveToCSVFile(int item);
    // The table's text as it would be exported now.
    QString tableText() const;
    // The chart in a print preview; `ready` runs just before it shows (tests end it there).
    bool printDocument(const std::function<void()> &ready = {});

    const NightlyRange &range() const { return m_range; }
    NightlySeriesModel *seriesModel() const { return m_model; }
    EVNocturnalGraph *graph() const { return m_graph; }
    QString chartLabel() const { return m_chartLabel; }
    bool isRebuilding() const { return m_read && m_read->isRunning(); }
    QProgressDialog *progressSheet() const { return m_read ? m_read->progressSheet() : nullptr; }
    GraphReader *reader() const { return m_read ? m_read->reader() : nullptr; }

Q_SIGNALS:
    // A rebuilt series table is shown.
    void seriesShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void redraw();
    void syncRangeControls();
    void rebuildFinished(const QVariant &value);
    QString autoChartLabel() const;
    // An alert on this window with one button (empty: the service's default).
    void tell(AlertStyle style, const QString &title, const QString &text,
              const QString &button = QString());

    GraphServices m_services;
    NightlyRange m_range;
    NightlySeriesModel *m_model = nullptr;
    EVNocturnalGraph *m_graph = nullptr;
    QTableView *m_table = nullptr;
    QComboBox *m_dataSelect = nullptr;
    QComboBox *m_valueSelect = nullptr;
    QSpinBox *m_binWidth = nullptr;
    QSpinBox *m_start = nullptr;
    QSpinBox *m_stop = nullptr;
    QCheckBox *m_sunsetBox = nullptr;
    QCheckBox *m_percentageBox = nullptr;
    QCheckBox *m_stackedBox = nullptr;
    QCheckBox *m_nightBox = nullptr;
    QCheckBox *m_sampleBox = nullptr;
    QComboBox *m_exportSelect = nullptr;
    GraphReadRun *m_read = nullptr;
    bool m_setUp = false;
    bool m_syncing = false;

    int m_selectedData = 0;
    int m_selectedValues = 1;
    int m_bins = 10;
    bool m_stapled = false;
    std::optional<QStringList> m_memory;  // names of visible series across rebuilds
    QString m_chartLabel;
    bool m_hasUserYMax = false;
    QString m_userYMax = QStringLiteral("100");
    NocturnalChartSettings m_shownSettings;
};

} // namespace tessivar
