/*
 * Paints the sonagram pane from its stored image, scale, zoom, label flag and result text; each
 * setter stores its value and schedules a repaint. The help-line positions and label rectangles
 * come from SonaPreviewRequest. paintEvent uses the same helpLineYs and labelRects that callers
 * can read, so what they measure is what is drawn.
 */
#include "browser/ui/SonaPreviewView.h"

#include "browser/SonaPreviewRequest.h"

#include <QPainter>

namespace tessivar {

SonaPreviewView::SonaPreviewView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sonaPreview"));
    // The paint event first fills the whole rect with white, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(0);
}

void SonaPreviewView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void SonaPreviewView::setPixelsPerKHz(double scale)
{
    m_scale = scale;
    update();
}

void SonaPreviewView::setZoom(int zoom)
{
    // Anything but 2 means 1: setZoom(3) gives zoom 1.
    m_zoom = zoom == 2 ? 2 : 1;
    update();
}

void SonaPreviewView::setShowFrequency(bool show)
{
    m_showFrequency = show;
    update();
}

void SonaPreviewView::setResultText(const QString &text)
{
    m_resultText = text;
    update();
}

std::vector<double> SonaPreviewView::helpLineYs() const
{
    std::vector<double> ys;
    // A scale of 0 or below, which is the starting value, yields no lines.
    if (m_scale <= 0.0)
        return ys;
    for (int kHz : SonaPreviewRequest::helpLineKHz())
        ys.push_back(SonaPreviewRequest::helpLineY(kHz, m_scale, height(), m_zoom));
    return ys;
}

std::vector<QRectF> SonaPreviewView::labelRects() const
{
    std::vector<QRectF> rects;
    // One rectangle per help line, in the order of helpLineKHz; paintEvent pairs them with the kHz
    // values by index.
    if (!m_showFrequency)
        return rects;
    for (double y : helpLineYs())
        rects.push_back(SonaPreviewRequest::helpLabelRect(y, width()));
    return rects;
}

void SonaPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double h = height();
    // With h = 125, zoom 1 gives a target from y 0 to 125. Zoom 2 gives y -125 to 125, so only the
    // picture's lower half, the lower frequencies, falls inside the pane.
    if (!m_image.isNull()) {
        // Stretched over the width; doubled, it grows upwards from the bottom.
        const QRectF target(0.0, h - h * m_zoom, width(), h * m_zoom);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, m_image);
    }
    const QColor lineColor = QColor::fromRgbF(1.0f, 0.0f, 0.03f, 0.333f);
    // One-pixel red lines at 0.333 alpha, drawn over the picture.
    for (double y : helpLineYs())
        painter.fillRect(QRectF(0.0, y, width(), 1.0), lineColor);
    if (m_showFrequency) {
        QFont labelFont(QStringLiteral("Helvetica"));
        labelFont.setPixelSize(11); // the drawing's points are pixels
        painter.setFont(labelFont);
        painter.setPen(Qt::black);
        const auto lines = SonaPreviewRequest::helpLineKHz();
        const auto rects = labelRects();
        // Each label rect is widened 40 pixels to the right so the text is not cut short.
        for (size_t i = 0; i < rects.size(); ++i)
            painter.drawText(rects[i].adjusted(0, 0, 40, 0), Qt::AlignLeft | Qt::AlignBottom,
                             SonaPreviewRequest::helpLabelText(lines[i]));
    }
    // The result text goes in the top left, in a 300-pixel-wide box that wraps.
    if (!m_resultText.isEmpty()) {
        QFont resultFont = font();
        resultFont.setPixelSize(12);
        painter.setFont(resultFont);
        painter.setPen(QColor::fromRgbF(1.0f, 0.0f, 0.03f, 1.0f));
        painter.drawText(QRectF(10.0, 10.0, 300.0, h - 20.0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_resultText);
    }
}

} // namespace tessivar
