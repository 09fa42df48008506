#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace tessivar {

// The call browser's sonagram pane: the picture of the recording's first seconds stretched
// over the pane's width (0 Hz at the bottom, a quarter of the rate at the top), fixed help
// lines at 22, 30, 42 and 52 kHz with their "%d kHz" labels, and the species result text
// in red. Doubled, the picture and its lines grow upwards from the bottom. Owned by the
// browser; GUI thread.
class SonaPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit SonaPreviewView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Pixels per kHz at zoom 1; 0 hides the help lines.
    void setPixelsPerKHz(double scale);
    double pixelsPerKHz() const { return m_scale; }
    void setZoom(int zoom); // 1 or 2
    int zoom() const { return m_zoom; }
    void setShowFrequency(bool show);
    bool showFrequency() const { return m_showFrequency; }
    void setResultText(const QString &text);
    QString resultText() const { return m_resultText; }

    // Where the help lines and their labels are drawn now, from the bottom line up.
    std::vector<double> helpLineYs() const;
    std::vector<QRectF> labelRects() const;

    QSize sizeHint() const override { return {600, 125}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_scale = 0.0;
    int m_zoom = 1;
    bool m_showFrequency = true;
    QString m_resultText;
};

} // namespace tessivar
