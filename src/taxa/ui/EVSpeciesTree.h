#pragma once

#include "mainwindow/document/ui/ChildWindowController.h"
#include "export/ChartImageWriter.h"
#include "taxa/IDTreeComputation.h"
#include "taxa/IDTreeLayout.h"
#include "taxa/ui/TaxaServices.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QProgressDialog;
class QTimer;

namespace tessivar {

class IDTreeView;

// The species tree window of one document: the identification tree of the selected
// sessions with its measure menu (item 0 a heading), the probability and pie options, the
// width scale, the caption naming the selection, image save and print. The tree is rebuilt
// on a worker when the selection (coalesced) or the measure changes; options and the
// scale only lay it out again. Made by the "EVSpeciesTree" window factory; GUI thread.
class EVSpeciesTree : public ChildWindowController {
    Q_OBJECT
public:
    // Limits of the width scale: at 1 or below boxes would have no or negative width.
    static constexpr double MinPixelPerSpecies = 1.0001;
    static constexpr double MaxPixelPerSpecies = 3.0;
    // Selection changes closer together than this make one rebuild.
    static constexpr int SelectionDelayMs = 100;

    EVSpeciesTree(EVDocument *document, const TaxaServices &services, QWidget *parent = nullptr);
    ~EVSpeciesTree() override;

    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    int displayedParameter() const { return int(m_options.measure); }
    bool showProbabilities() const { return m_options.showProbabilities; }
    void setShowProbabilities(bool on);
    bool showPieCharts() const { return m_options.showPieCharts; }
    void setShowPieCharts(bool on);
    float pixelPerSpecies() const { return m_options.pixelPerSpecies; }
    void setPixelPerSpecies(double value);
    QString labelString() const { return m_options.labelString; }
    void updateLabelString();

    // The measure menu chose `index`; the heading (0) puts the menu back and changes nothing.
    void changeDisplayedParameter(int index);
    // Shown again: the measure goes back to recordings, the caption is renewed.
    void broughtToFront() override;
    // Rebuilds the tree in the current measure.
    void updateGraph(QObject *sender) override;
    void saveImage();
    // The view as an image, fitted to the page; false (nothing printed) without a size.
    bool printDocument();

    IDTreeView *treeView() const { return m_view; }
    QWidget *pieView() const;
    QComboBox *parameterSelector() const { return m_selector; }
    QCheckBox *probabilitiesBox() const { return m_probabilities; }
    QCheckBox *pieChartsBox() const { return m_pies; }
    QDoubleSpinBox *pixelPerSpeciesControl() const { return m_scaleControl; }
    IDTreeComputation::Tree tree() const { return m_tree; }
    IDTreeComputation *computation() const { return m_computation; }
    // Rebuilds started and layouts made, so tests can tell a redraw from a rebuild.
    int rebuildCount() const { return m_rebuilds; }
    int layoutCount() const { return m_layouts; }

Q_SIGNALS:
    // A rebuilt tree is shown.
    void treeShown();
    // The print preview is about to show (tests stop here).
    void printReady();

private:
    void startRebuild();
    void treeFinished(quint64 generation, const IDTreeComputation::Tree &tree);
    void runFailed(quint64 generation, const QString &message);
    void cancelRebuild();
    void endProgress();
    void relayout();
    ChartImageWriter::PaintFunction painting() const;

    TaxaServices m_services;
    IDTreeOptions m_options;
    IDTreeComputation *m_computation = nullptr;
    IDTreeComputation::Tree m_tree;
    quint64 m_generation = 0;
    IDTreeView *m_view = nullptr;
    QComboBox *m_selector = nullptr;
    QCheckBox *m_probabilities = nullptr;
    QCheckBox *m_pies = nullptr;
    QDoubleSpinBox *m_scaleControl = nullptr;
    QTimer *m_selectionTimer = nullptr;
    QPointer<QProgressDialog> m_progress;
    int m_rebuilds = 0;
    int m_layouts = 0;
};

} // namespace tessivar
