#pragma once

#include "analyses/environment/AnalysisBundle.h"
#include "analyses/environment/Curtailment.h"
#include "analyses/environment/GapTableModel.h"
#include "analyses/ui/AnalysesServices.h"
#include "model/EVSunTimes.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;

namespace tessivar {

class EVBoxPlotView;
class EVDocument;
class EVWEATetherView;

// The table analysis window of a document: the gaps of an environment table (tab 0), the
// statistics of a value column over all rows and over night rows with two box plots (tab
// 1), and the curtailment check on the tether graph with its power curve and export (tab
// 2). The environment window hands it a table and calls one entry point; each recomputes
// its tab. One per document, reused and only hidden when closed. GUI thread.
class EVCSVAnalyser : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVCSVAnalyser");
    enum Tab { GapsTab, StatisticsTab, TetherTab };

    EVCSVAnalyser(EVDocument *document, AnalysesServices services, QWidget *parent = nullptr);
    ~EVCSVAnalyser() override;

    // The document's display name and " - CSV Analysis".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    void setBundle(AnalysisBundle bundle);
    const AnalysisBundle &bundle() const { return m_bundle; }

    // The gap list from the header row `header`; false after telling of a wrong pattern.
    bool timeGapsInDataStartingAt(qsizetype header);
    // The statistics tab from the first data row; false (fields unchanged) after telling of
    // a wrong pattern.
    bool calculateDataStatisticsForColumn(qsizetype column, qsizetype first);
    // The nightly table's text; nullopt after telling of a wrong pattern.
    std::optional<QString> nightlyCSVStringForColumn(qsizetype column, qsizetype first);
    // The tether tab: sun curves of this year at the site, then the cells.
    void algoGraphStartingAt(qsizetype first);

    // The tether tab's controls.
    void redrawStopGraph();
    void adjustTetherTimeRange();
    // Reads a power curve (asks for the file when `path` is empty); false when nothing was
    // read (the reason is shown).
    bool loadPowerCurve(const QString &path = QString());
    // Writes the export text (asks where); false when nothing was written.
    bool exportRawTether();
    // The statistics tab or the tether graph as an image, whichever is shown.
    void saveImage();

    CurtailmentSettings curtailmentSettings() const;
    const CurtailmentResult &curtailment() const { return m_curtailment; }
    const std::optional<PowerCurve> &powerCurve() const { return m_powerCurve; }

    QTabWidget *resultsTabView() const { return m_tabs; }
    QTableView *gapTableView() const { return m_gapTable; }
    GapTableModel *gapModel() const { return m_gaps; }
    QPushButton *saveImageButton() const { return m_saveImage; }
    QLabel *dataName() const { return m_dataName; }
    // The statistics fields by name ("dataMedian", "nightCount" …).
    QLabel *field(const QString &name) const;
    EVBoxPlotView *dataBoxPlotView() const { return m_dataBox; }
    EVBoxPlotView *nightBoxPlotView() const { return m_nightBox; }
    QLineEdit *weastart() const { return m_weastart; }
    QLineEdit *tetherStart() const { return m_tetherStart; }
    QDateEdit *tetherFrom() const { return m_tetherFrom; }
    QDateEdit *tetherTo() const { return m_tetherTo; }
    QComboBox *tetherSunsetOffset() const { return m_sunsetOffset; }
    QComboBox *tetherSunsetToOffset() const { return m_sunsetToOffset; }
    QComboBox *tetherSunriseOffset() const { return m_sunriseOffset; }
    EVWEATetherView *weaAlgoView() const { return m_tetherView; }

private:
    void buildWindow();
    QWidget *buildGapTab();
    QWidget *buildStatisticsTab();
    QWidget *buildTetherTab();
    void setNarrow();
    void setWide();
    void tellDateFormat();
    void tell(const QString &title, const QString &text);
    void showStatistics(const struct TableStatistics &statistics);
    SunHoursOfDay sun() const;

    QPointer<EVDocument> m_document;
    AnalysesServices m_services;
    AnalysisBundle m_bundle;
    EVSunTimes m_sunTimes;  // in the computer's zone
    qsizetype m_startAt = 0;
    std::optional<SunTable> m_sunData;
    std::optional<PowerCurve> m_powerCurve;
    CurtailmentResult m_curtailment;

    QTabWidget *m_tabs = nullptr;
    GapTableModel *m_gaps = nullptr;
    QTableView *m_gapTable = nullptr;
    QPushButton *m_saveImage = nullptr;
    QLabel *m_dataName = nullptr;
    QWidget *m_statistics = nullptr;
    EVBoxPlotView *m_dataBox = nullptr;
    EVBoxPlotView *m_nightBox = nullptr;
    QLineEdit *m_weastart = nullptr;
    QLineEdit *m_tetherStart = nullptr;
    QDateEdit *m_tetherFrom = nullptr;
    QDateEdit *m_tetherTo = nullptr;
    QComboBox *m_sunsetOffset = nullptr;
    QComboBox *m_sunsetToOffset = nullptr;
    QComboBox *m_sunriseOffset = nullptr;
    EVWEATetherView *m_tetherView = nullptr;
};

} // namespace tessivar
