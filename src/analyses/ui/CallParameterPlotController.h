#pragma once

#include "analyses/plots/CallParameterData.h"
#include "analyses/ui/AnalysesServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "ui/ChartPicture.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QWidget;

namespace tessivar {

class ChartView;
class GraphReadRun;

// The call-parameter plot of a document: every call of the source recordings as a dot,
// two call measurements chosen freely as X and Y, coloured by species, genus or group.
// Ctrl-drag zooms to a box, a Ctrl double click shows all again, Shift-drag pans, the wheel
// scales; a clicked dot is labelled with its file, its recording's details show in the side
// panel and the recording is selected in the document window. Tables are read on a worker
// behind a progress sheet. Made by the "CallParameterPlotController" window factory, one
// per document; GUI thread.
class CallParameterPlotController : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("CallParameterPlotController");

    CallParameterPlotController(EVDocument *document, AnalysesServices services,
                                QWidget *parent = nullptr);

    // The document's display name and " - Call Parameters".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    void setSourceRecordings(const QList<ObjectId> &recordings) override;
    const QList<ObjectId> &sourceRecordings() const { return m_sourceRecordings; }
    // Reads every table again for the current X and Y choices and shows the whole data
    // when the read ends; the call label goes. The only step that applies a new X or Y.
    void updateGraph(QObject *sender = nullptr) override;
    // Redraws with dots of `size` pixels; nothing is read again.
    void updateSymbolSize(double size);
    // Redraws in the colour choice (0 plain, 1 species, 2 genus, 3 group colour).
    void switchColor();
    void saveImage();
    void saveCSV();

    // The shown ranges: to a box (plot units), back to the whole data rounded outward to
    // multiples of 5, moved by a vector, scaled about a point.
    void zoomIn(const QRectF &box);
    void zoomOut();
    void pan(const QPointF &delta);
    void scale(double factor, const QPointF &centre);

    // A dot was clicked (its index in the data), or empty chart area (-1).
    void selectPoint(int index);

    const CallParameterData &data() const { return m_data; }
    int selectedPoint() const { return m_selected; }
    double symbolSize() const { return m_symbolSize; }
    ChartPicture::Range shownX() const { return m_shownX; }
    ChartPicture::Range shownY() const { return m_shownY; }
    ChartView *chartView() const { return m_view; }
    QComboBox *xAxisValuePopup() const { return m_xPopup; }
    QComboBox *yAxisValuePopup() const { return m_yPopup; }
    QComboBox *colorPopup() const { return m_colorPopup; }
    QDoubleSpinBox *sizeControl() const { return m_size; }
    QWidget *infoDrawer() const { return m_drawer; }
    QLineEdit *drawerFilename() const { return m_drawerFilename; }
    QLineEdit *drawerSpeciesCache() const { return m_drawerSpecies; }
    QLineEdit *drawerGenusCache() const { return m_drawerGenus; }
    GraphReadRun *readRun() const { return m_read; }

    // The chart as drawn for `data`, the shown ranges, the colour choice, the dot size and
    // the selected dot (-1: none).
    static ChartPicture picture(const CallParameterData &data, ChartPicture::Range x,
                                ChartPicture::Range y, int colorChoice, double symbolSize,
                                int selected);


private:
    void buildWindow();
    void readFinished(const QVariant &value);
    void showWhole();
    void redraw();
    void clearCallLabel();

    AnalysesServices m_services;
    GraphReadRun *m_read = nullptr;
    QList<ObjectId> m_sourceRecordings;
    CallParameterData m_data;
    ChartPicture::Range m_shownX;
    ChartPicture::Range m_shownY;
    double m_symbolSize = 4.0;
    int m_selected = -1;

    ChartView *m_view = nullptr;
    QComboBox *m_xPopup = nullptr;
    QComboBox *m_yPopup = nullptr;
    QComboBox *m_colorPopup = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_drawer = nullptr;
    QLineEdit *m_drawerFilename = nullptr;
    QLineEdit *m_drawerSpecies = nullptr;
    QLineEdit *m_drawerGenus = nullptr;
};

} // namespace tessivar
