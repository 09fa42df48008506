#pragma once

#include "graphs/GraphPainting.h"
#include "graphs/GraphReading.h"
#include "graphs/ImageFilters.h"
#include "graphs/SunYear.h"
#include "graphs/YearlyActivityImage.h"
#include "graphs/ui/GraphHooks.h"
#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QImage>
#include <QTimeZone>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace tessivar {

class YearGraphView;

// The yearly activity window of a document: for the year of the first selected session,
// a column per night and a row per five minutes shaded by the recordings in each time bin
// (or bars of recordings per night), under the year's sun curves, moons and the recorder's
// run times. Its filters (colour controls, colour map, sonagram-like blur, invert) work on
// the image alone; a Ctrl-drag selects the recordings inside the rectangle; the picture
// saves as an image file. The recording times are read on a worker from what is saved.
// Made by the "EVYearlyGraph" window factory, one per document; GUI thread.
class ROZYearlyGraph : public ChildWindowController {
    Q_OBJECT
public:
    ROZYearlyGraph(EVDocument *document, GraphServices services, QWidget *parent = nullptr);
    ~ROZYearlyGraph() override;

    // The document's display name and " - Yearly activity".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // Reads the selection again: year, place, sun times, runs, then the recording times.
    void updateGraph(QObject *sender) override;
    void broughtToFront() override { updateGraph(nullptr); }

    // The window's controls, as their widgets call them.
    void adjustBinWidth(int minutes);
    void changeColFilter(int tag, double value);
    void replaceColormap(int tag);
    void setInvertGraph(bool on);
    void setSonagramLike(bool on);
    void setBarGraph(bool on);
    void setPlotRunTimes(bool on);
    // The image export: the save panel with the image options, then the file.
    void saveImage();

    // The recordings inside a rectangle of the view become the document's selected
    // recordings; false (nothing changed) when none lies inside.
    bool selectRecordingsIn(const QRectF &viewRectangle);

    int binWidth() const { return m_binWidth; }
    int year() const { return m_year; }
    int days() const { return m_days; }
    const QList<RecorderRun> &runtimeData() const { return m_runs; }
    const QList<SunDay> &sunData() const { return m_sunData; }
    const QList<RecordingTime> &recordingTimes() const { return m_times; }
    // The time-bin or bar image before the filters, and after them.
    const QImage &graphImage() const { return m_image; }
    QImage filteredImage() const;

    // How the image is filtered: the inverted look and the bars keep their own colours, the
    // others are mapped through the gradient; the sonagram look is blurred by `blurRadius`.
    struct Look {
        bool invert = false;
        bool bars = false;
        bool sonagramLike = false;
        double blurRadius = 1.0;
        ColourControls controls;
    };
    static QImage filtered(const QImage &image, const Look &look, const QImage &gradient);
    YearGraphView *yearView() const { return m_view; }
    bool isReading() const { return m_read && m_read->isRunning(); }
    GraphReader *reader() const { return m_read ? m_read->reader() : nullptr; }
    QProgressDialog *progressSheet() const { return m_read ? m_read->progressSheet() : nullptr; }
    // The picture as the export draws it at `size`: view contents plus the legend.
    YearGraphPicture exportPicture() const;

Q_SIGNALS:
    // A new image is shown (after a read or a control change).
    void imageShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void readFinished(const QVariant &times);
    void regenerateImage();
    void refilter();
    QImage filteredLegend() const;
    QImage colourMapImage() const;

    GraphServices m_services;
    YearGraphView *m_view = nullptr;
    QLabel *m_legend = nullptr;
    QComboBox *m_binWidthBox = nullptr;
    QCheckBox *m_invertBox = nullptr;
    QCheckBox *m_sonagramBox = nullptr;
    QCheckBox *m_barBox = nullptr;
    QCheckBox *m_runsBox = nullptr;
    GraphReadRun *m_read = nullptr;
    bool m_setUp = false;

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    int m_year = 0;
    int m_days = 365;
    QList<YearSession> m_sessions;
    QList<SunDay> m_sunData;
    QList<MoonMark> m_moons;
    QList<RecorderRun> m_runs;
    QList<RecordingTime> m_times;

    int m_binWidth = 5;
    bool m_invert = false;
    bool m_sonagramLike = false;
    bool m_barGraph = false;
    bool m_plotRunTimes = false;
    ColourControls m_controls;
    int m_colourMap = 0;
    QImage m_image;
};

} // namespace tessivar
