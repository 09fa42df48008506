#pragma once

#include "export/MSTablePrint.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "reports/ActivityReportChoices.h"
#include "reports/ActivityReportOutputs.h"
#include "reports/ReportFolder.h"
#include "reports/ui/ReportServices.h"

#include <QHash>
#include <QPointer>
#include <QProgressDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;

class QPushButton;
class QTableView;

namespace tessivar {

class ActivityReportComputation;
class ActivityReportModel;
class EVPrintTextView;
class EVReporterWebView;

// The activity report window of a document: the four pop-ups (taxon key, column grouping,
// measure, averaging), the report table, the comment of the HTML report and the output
// buttons. It follows the document's selected sessions (in list order); every change of a
// choice or of the selection starts a run on the report's worker behind a progress sheet
// whose Cancel keeps the table shown before. Made by the "ActivityReport" window factory,
// one per document; GUI thread.
class EVActivityReporter : public ChildWindowController {
    Q_OBJECT
public:
    EVActivityReporter(EVDocument *document, ReportServices services,
                       QWidget *parent = nullptr);
    ~EVActivityReporter() override;

    // The document's display name and " - Activity report".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    const ActivityReportChoices &choices() const { return m_choices; }
    ActivityReportModel *model() const { return m_model; }
    QTableView *resultsTable() const { return m_table; }
    QComboBox *speciesSelector() const { return m_speciesSelector; }
    QComboBox *dataSelector() const { return m_dataSelector; }
    QComboBox *displayedParameterSelector() const { return m_measureSelector; }
    QComboBox *averagingSelector() const { return m_averagingSelector; }
    QCheckBox *timeLineCheckbox() const { return m_timeLine; }
    QLineEdit *htmlComment() const { return m_comment; }
    // The row of output buttons; the chart adds its button here.
    QHBoxLayout *outputButtons() const { return m_buttons; }
    bool isTimeLine() const { return m_isTimeLine; }
    // While the chart shows, Print prints it instead of the table (the hook answers true).
    void setChartPrint(std::function<bool()> print) { m_chartPrint = std::move(print); }

    bool isComputing() const { return m_runningGeneration != 0; }
    // Runs started since the window opened (tests count recomputations).
    int runCount() const { return m_runCount; }
    QProgressDialog *progressSheet() const { return m_progress; }

    // The two serialisations of the table shown, with the preferences of the moment.
    QList<QStringList> exportArray() const;
    QString exportString() const;
    ActivityReportTextOptions textOptions() const;
    QString columnSeparator() const;

    // The printed table: the row form at 8 pt with shaded alternate rows.
    std::unique_ptr<EVPrintTextView> makePrintView() const;
    static MSTablePrint printLook();
    // The HTML report: rendered, written into its temporary folder (replaced), and shown in
    // a viewer sheet. Answers the viewer; null when it failed (the user was told).
    EVReporterWebView *generateHTMLReport();
    // The report's file path once written.
    QString reportPath() const { return m_reportPath; }

public Q_SLOTS:
    // Recomputes the table with the current choices and selection.
    void generateTableData();
    // Cancel of the progress sheet: the run stops and the table shown before stays, with
    // the pop-ups that made it.
    void cancelComputation();
    void saveToCSV();
    void printDocument();

Q_SIGNALS:
    // A computed table is shown.
    void tableShown();
    // The print view is made and the preview is about to show (tests stop here).
    void printViewReady(tessivar::EVPrintTextView *view);
    void reportViewerOpened(tessivar::EVReporterWebView *viewer);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildWindow();
    void syncControls();
    void changeSpeciesSelector();
    void changeDataSelector();
    void changeDisplayedParameter();
    void startRun(bool rebuildColumns);
    void runFinished(quint64 generation, const ActivityReportTable &table);
    void runFailed(quint64 generation, const QString &message);
    void endProgress();
    void takeTimeBase();

    ReportServices m_services;
    ActivityReportChoices m_choices;
    // The choices of the table shown; a cancelled run returns the pop-ups to them.
    ActivityReportChoices m_shownChoices;
    ActivityReportComputation *m_computation = nullptr;
    ActivityReportModel *m_model = nullptr;
    LoggingTemplateDelegate m_templateLog;
    QTableView *m_table = nullptr;
    QComboBox *m_speciesSelector = nullptr;
    QComboBox *m_dataSelector = nullptr;
    QComboBox *m_measureSelector = nullptr;
    QComboBox *m_averagingSelector = nullptr;
    QCheckBox *m_timeLine = nullptr;
    QLineEdit *m_comment = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPointer<QProgressDialog> m_progress;
    QHash<quint64, bool> m_rebuildOfRun;
    quint64 m_runningGeneration = 0;
    QString m_reportPath;
    int m_runCount = 0;
    bool m_setUp = false;
    bool m_isTimeLine = false;
    bool m_timeLineChange = false;
    bool m_syncing = false;
    std::function<bool()> m_chartPrint;
};

} // namespace tessivar
