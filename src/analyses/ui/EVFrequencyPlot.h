#pragma once

#include "analyses/plots/FrequencyPlotBuild.h"
#include "analyses/plots/FrequencyPlotGeometry.h"

#include <QFutureWatcher>
#include <QImage>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace tessivar {

// The frequency plot: every call as a small square dot by the time of its recording
// (across) and one frequency (up), over hour or day lines and kHz lines, with an optional
// calls-per-kHz histogram at the right, a red band while dragging and a label naming the
// recording of a clicked dot. The dots are drawn into a layer image and blurred on the
// thread pool, so that hundreds of thousands of them never hold up the GUI thread; a
// repaint copies the latest layer, and a resize, zoom, recolouring or new blur has it
// drawn again (the previous one is shown, stretched, meanwhile). A drag wider than 10 px
// zooms the time axis to it (dots stay 4 px wide); Ctrl-drag selects the recordings under
// the band; a click names and selects a dot's recording. Owned by its window; GUI thread.
class EVFrequencyPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr double HistogramWidth = 100.0;

    explicit EVFrequencyPlot(QWidget *parent = nullptr);

    double maxFreq() const { return m_maxFreq; }
    void setMaxFreq(double kHz);
    void setTimesArray(const QStringList &labels);
    const QStringList &timesArray() const { return m_timesArray; }

    // The build's scales for the current size: layer units per axis unit and per kHz.
    double xScale() const;
    double yScale() const;
    // The width of new dots in layer units (4 unzoomed).
    double dotWidth() const { return m_zoom.dotWidth(); }

    // Shows a finished build; the label goes.
    void setResult(FrequencyPlotResult result);
    const FrequencyPlotResult &result() const { return m_result; }
    // Removes every dot (a build starts).
    void clearDots();
    // Recolours every dot in the colour choice (0 black, 1 species, 2 genus) without a build.
    void updateColors(int colorChoice);
    void setBlurRadius(double radius);
    double blurRadius() const { return m_blurRadius; }

    void toggleHistoLayer();
    bool isHistogramShown() const { return m_histogramShown; }

    bool zoomedIn() const { return m_zoom.isZoomed(); }
    const FrequencyPlotZoom &zoom() const { return m_zoom; }
    void zoomOut();

    QString infoText() const { return m_infoText; }
    bool isInfoShown() const { return !m_infoText.isEmpty(); }
    // The band as the user drags it, in plot units (origin at the lower left).
    QRectF band() const { return m_band; }

    // A dot's frame on screen, in plot units (origin at the lower left).
    QRectF dotFrame(const FrequencyDot &dot) const;
    // Whether the shown dot layer is the one for the current dots, size, zoom and blur.
    bool isDotLayerCurrent() const;
    // The topmost dot at a widget position; -1 for none.
    int dotAtWidgetPoint(QPointF point) const;

    // Draws the whole plot at `size` (view units) into `painter`, whose scale may differ
    // from the screen's: the dot layer is drawn afresh at the painter's resolution.
    void paintPlot(QPainter &painter, const QSizeF &size) const;

Q_SIGNALS:
    // A click on a dot (one recording) or a Ctrl-band (any number, also none), as indexes
    // into the result's sources.
    void recordingsPicked(const QList<int> &recordings);
    // A band zoomed in: the show-all control applies now.
    void zoomedInChanged(bool zoomed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF toPlot(QPointF widgetPoint) const;
    // On screen the latest finished dot layer is copied; elsewhere it is drawn afresh.
    void paintLayers(QPainter &painter, const QSizeF &size, bool onScreen) const;
    // What drawing the dot layer needs, copied so that a worker can draw it.
    struct DotLayerRequest {
        std::vector<FrequencyDot> dots;
        QSizeF viewSize;
        QSizeF builtSize;
        FrequencyPlotZoom zoom;
        double blurRadius = 0;
        QSize pixels;
        double scaleX = 1;
        double scaleY = 1;
        quint64 generation = 0;
    };
    DotLayerRequest layerRequest(QSize pixels, double scaleX, double scaleY) const;
    static QRectF frameOf(const FrequencyDot &dot, QSizeF viewSize, QSizeF builtSize,
                          const FrequencyPlotZoom &zoom);
    static QImage renderDotLayer(const DotLayerRequest &request);
    void requestDotLayer();
    void dotLayerDone();
    void paintAxis(QPainter &painter, const QSizeF &size) const;
    void paintHistogram(QPainter &painter, const QSizeF &size) const;
    void invalidateDots();
    QRectF infoFrame() const;

    double m_maxFreq = 80;
    QStringList m_timesArray{QStringLiteral("00:00"), QStringLiteral("00:00")};
    FrequencyPlotResult m_result;
    FrequencyPlotZoom m_zoom;
    double m_blurRadius = 1.0;
    bool m_histogramShown = false;
    QString m_infoText;
    QRectF m_band;
    bool m_trackingStarted = false;
    bool m_cursorPushed = false;
    QPointF m_trackPoint;
    QImage m_cachedDots;
    quint64 m_layerGeneration = 0;   // what the dots, size, zoom and blur look like now
    quint64 m_cachedGeneration = 0;  // what m_cachedDots shows
    quint64 m_pendingGeneration = 0; // what the worker draws
    QFutureWatcher<QImage> m_layerWatcher;
};

} // namespace tessivar
