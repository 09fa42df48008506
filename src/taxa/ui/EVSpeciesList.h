#pragma once

#include "mainwindow/document/ui/ChildWindowController.h"
#include "taxa/SpeciesListComputation.h"
#include "taxa/SpeciesListOutputs.h"
#include "taxa/ui/TaxaServices.h"

#include <QPointer>
#include <QProgressDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeView;

namespace tessivar {

class EVReporterWebView;
class SpeciesListModel;

// The species list window of one document: the presence table of the selected sessions as
// an outline with one image column per file code, date, location, project or flag, the
// probability option, a comment, and the outputs (CSV file or clipboard, HTML report in
// the report viewer). The table is computed on a worker when the window opens and when the
// column selector changes, never when brought to the front. Made by the "EVSpeciesList"
// window factory; GUI thread.
class EVSpeciesList : public ChildWindowController {
    Q_OBJECT
public:
    EVSpeciesList(EVDocument *document, const TaxaServices &services, QWidget *parent = nullptr);
    ~EVSpeciesList() override;

    // The picture of a cell image, from the template folder ("SpeciesList_Yes.png", ...).
    static QImage image(SpeciesListImage which, const QString &folder = QString());

    // Items 1 to 5 of the selector; others keep the current choice. Recomputes.
    void changeDataSelector(int index);
    bool includeProbs() const;
    void setIncludeProbs(bool on);
    void expandAll();
    void collapseAll();
    // The text options of the moment, from the preferences and the window.
    SpeciesListTextOptions textOptions() const;
    void saveToCSV();
    // Writes the report and shows it; null when it failed (the user was told).
    EVReporterWebView *generateHTMLReport();

    SpeciesListModel *model() const { return m_model; }
    QTreeView *resultsTable() const { return m_view; }
    QComboBox *dataSelector() const { return m_selector; }
    QCheckBox *includeProbsBox() const { return m_includeProbs; }
    QLineEdit *comment() const { return m_comment; }
    SpeciesListComputation *computation() const { return m_computation; }
    int runCount() const { return m_runs; }

Q_SIGNALS:
    void tableShown();

private:
    void startRun();
    void tableFinished(quint64 generation, const SpeciesListComputation::Table &table);
    void runFailed(quint64 generation, const QString &message);
    void cancelRun();
    QString folder() const;

    TaxaServices m_services;
    SpeciesListSelector m_selectorValue = SpeciesListSelector::Filecode;
    SpeciesListModel *m_model = nullptr;
    SpeciesListComputation *m_computation = nullptr;
    quint64 m_generation = 0;
    QTreeView *m_view = nullptr;
    QComboBox *m_selector = nullptr;
    QCheckBox *m_includeProbs = nullptr;
    QLineEdit *m_comment = nullptr;
    QPointer<QProgressDialog> m_progress;
    int m_runs = 0;
};

} // namespace tessivar
