#include "browser/CallDisplayLayout.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

constexpr double MaxDisplayWidth = 1073741824.0; // 2^30 pixels
constexpr double MinPixelPerMS = CallDisplayLayout::StartPixelPerMS / 1024.0;
constexpr double EndPadMs = 5.0;

} // namespace

void CallDisplayLayout::setCalls(std::vector<BrowserCall> calls)
{
    m_calls = std::move(calls);
    m_selected = 0;
    layoutFresh();
}

void CallDisplayLayout::setViewSize(double width, double height)
{
    m_viewWidth = std::max(0.0, width);
    m_height = std::max(0.0, height);
    m_pixelPerHz = m_height / TopKHz;
    layoutFresh();
}

void CallDisplayLayout::resetScale()
{
    m_pixelPerMS = StartPixelPerMS;
    layoutFresh();
}

void CallDisplayLayout::placeSpeciesLabel(Item &item) const
{
    // 15 pixels above the bottom, 25 high, 15 pixels wider than the call on either side.
    item.speciesLabel = QRectF(item.frame.x() - 15.0, m_height - 15.0 - 25.0,
                               item.frame.width() + 30.0, 25.0);
}

void CallDisplayLayout::layoutFresh()
{
    m_items.assign(m_calls.size(), Item());
    double positionMs = 0.0;
    double previousStart = 0.0;
    for (size_t i = 0; i < m_calls.size(); ++i) {
        const BrowserCall &call = m_calls[i];
        Item &item = m_items[i];
        positionMs += GapPixels / m_pixelPerMS;
        item.frame = QRectF(positionMs * m_pixelPerMS, 0.0, call.sizeMs * m_pixelPerMS,
                            m_height);
        if (call.hasSpecies) {
            item.hasSpecies = true;
            item.speciesText = QStringLiteral("%1\n%2 %").arg(call.discrSpecies).arg(
                int(call.discrProb * 100.0));
            placeSpeciesLabel(item);
        }
        if (call.callNumber > 1) {
            item.hasInterval = true;
            item.intervalLabel =
                QRectF((positionMs - 5.0) * m_pixelPerMS, 15.0, 20.0, 15.0);
            item.intervalText = QString::number(call.startMs - previousStart, 'f', 0);
        }
        previousStart = call.startMs;
        positionMs += call.sizeMs;
    }
    if (m_calls.empty())
        m_width = m_viewWidth;
    else
        m_width = std::max((positionMs + EndPadMs) * m_pixelPerMS, m_viewWidth);
}

void CallDisplayLayout::relayoutAfterZoom()
{
    // Moving the columns rather than laying out afresh keeps the interval labels spanning
    // from one call's end to the next call's end, as they were stretched by earlier zooms.
    double x = 0.0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        x += GapPixels;
        item.frame = QRectF(x, 0.0, m_calls[i].sizeMs * m_pixelPerMS, m_height);
        if (item.hasSpecies)
            placeSpeciesLabel(item);
        x += item.frame.width();
    }
    for (size_t i = 1; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (!item.hasInterval)
            continue;
        const QRectF before = m_items[i - 1].frame;
        const QRectF frame = item.frame;
        item.intervalLabel.setX(before.right());
        item.intervalLabel.setWidth(frame.right() - before.center().x());
    }
    if (!m_items.empty() && m_items[0].hasInterval)
        m_items[0].intervalLabel.moveLeft(m_items[0].frame.x() - timeMarkerWidth());
    m_width = std::max(x + GapPixels, m_viewWidth);
    if (m_items.empty())
        m_width = m_viewWidth;
}

bool CallDisplayLayout::zoomIn()
{
    double calls = 0.0;
    for (const BrowserCall &call : m_calls)
        calls += call.sizeMs;
    const double newScale = m_pixelPerMS * 2.0;
    const double newWidth = GapPixels * double(m_calls.size() + 1) + calls * newScale;
    if (newWidth > MaxDisplayWidth || !std::isfinite(newScale))
        return false;
    m_pixelPerMS = newScale;
    relayoutAfterZoom();
    return true;
}

bool CallDisplayLayout::zoomOut()
{
    const double newScale = m_pixelPerMS * 0.5;
    if (newScale < MinPixelPerMS)
        return false;
    m_pixelPerMS = newScale;
    relayoutAfterZoom();
    return true;
}

std::pair<double, double> CallDisplayLayout::point(int call, int k) const
{
    const BrowserCall &c = m_calls[size_t(call)];
    const double ms = c.points[size_t(k) * 2];
    const double kHz = c.points[size_t(k) * 2 + 1];
    return {m_items[size_t(call)].frame.x() + m_pixelPerMS * ms, yForKHz(kHz)};
}

std::pair<int, int> CallDisplayLayout::itemsInRange(double x0, double x1) const
{
    // Columns are in order and never overlap, so both ends are found by bisection.
    const auto first = std::partition_point(m_items.begin(), m_items.end(),
                                            [x0](const Item &item) {
                                                return item.frame.right() < x0;
                                            });
    const auto last = std::partition_point(first, m_items.end(), [x1](const Item &item) {
        return item.frame.left() < x1;
    });
    return {int(first - m_items.begin()), int(last - m_items.begin())};
}

void CallDisplayLayout::selectCallAt(int index)
{
    const int n = count();
    if (n == 0) {
        m_selected = 0;
        return;
    }
    if (index < 0)
        index = n - 1;
    else if (index >= n)
        index = 0;
    m_selected = index;
}

QRectF CallDisplayLayout::selectionFrame() const
{
    return hasSelection() ? m_items[size_t(m_selected)].frame : QRectF();
}

} // namespace tessivar
