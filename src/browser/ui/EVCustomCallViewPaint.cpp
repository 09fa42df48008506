// The drawing of the call view: the display at the current scroll position, the whole
// display for image export, and the overlays (key-info panel, read-out).
#include "browser/ui/EVCustomCallView.h"

#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace tessivar {

namespace {

// Gives the fill colour of a flag button whose state is not None. All three enumerators return
// from the switch, so the black fallback is reached only for a value outside them.
QColor flagColor(RecordingFlags::Flag flag)
{
    switch (flag) {
    case RecordingFlags::Flag::Marked:
        return QColor::fromRgbF(0.3f, 0.7f, 0.3f);
    case RecordingFlags::Flag::Unsafe:
        return QColor::fromRgbF(0.8f, 0.3f, 0.3f);
    case RecordingFlags::Flag::Audited:
        return QColor::fromRgbF(0.3f, 0.3f, 0.8f);
    }
    return Qt::black;
}

// Used as the 1-pixel pen of every point of one call in paintCalls.
QColor callColor(int callClass)
{
    // Class 1 calls are faint; every other class, known or not, is drawn black.
    return callClass == 1 ? QColor::fromRgbF(0.45f, 0.0f, 0.0f, 0.33f) : QColor(Qt::black);
}

// Sizes in the drawing's own units: one point is one pixel of the view.
QFont sizedFont(const QFont &base, int pixels)
{
    // Works on a copy, so the widget's own font keeps its size.
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

} // namespace

// Paints the scrolled display with the selection frame and records how many calls it drew for
// lastPaintedCallCount(). Then it paints the overlays in untranslated viewport coordinates, above
// everything else and undimmed.
void EVCustomCallView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    PaintArea area;
    area.offset = scrollX();
    area.width = viewport()->width();
    area.height = viewport()->height();
    m_lastPainted = paintDisplay(painter, area);
    paintOverlays(painter);
}

// Offset 0 and the full display width put every call in range. The selection frame and the
// overlays are left out. The call count is discarded, so m_lastPainted keeps the last on-screen
// paint's value.
void EVCustomCallView::paintWholeDisplay(QPainter &painter) const
{
    PaintArea area;
    area.width = displaySize().width();
    area.height = displaySize().height();
    area.selection = false;
    paintDisplay(painter, area);
}

// Returns the number of calls drawn: last − first with calls, otherwise 0. The order is white
// fill, selection frame, labels, axis, calls, and it sets the stacking, so calls cover the axis
// and the axis covers the labels.
int EVCustomCallView::paintDisplay(QPainter &painter, const PaintArea &area) const
{
    painter.fillRect(QRectF(0.0, 0.0, area.width, area.height), Qt::white);
    const bool calls = m_content == Content::Calls;
    const double dim = m_keyInfoShown ? 0.1 : 1.0;
    int first = 0, last = 0;
    if (calls) {
        // Labels reach 15 pixels beyond their call and interval labels back to the call
        // before, so one more call is taken on the left.
        const auto range =
            m_layout.itemsInRange(area.offset - 15.0, area.offset + area.width + 15.0);
        // Example: if itemsInRange gives {4, 9}, calls 3 to 8 are drawn. A range starting at 0
        // stays at 0.
        first = std::max(0, range.first - 1);
        last = range.second;
    }
    painter.save();
    // Maps display x to viewport x, so the call at display x = offset lands at viewport x 0.
    painter.translate(-area.offset, 0);
    if (calls && area.selection && m_layout.hasSelection()) {
        painter.setOpacity(dim);
        // The frame grows 1 pixel left and right and shrinks 1 pixel at top and bottom.
        const QRectF frame = m_layout.selectionFrame().adjusted(-1, 1, 1, -1);
        // A halo under the frame scales with m_pulse. At 1.0 it is a 10-pixel pen at alpha 0.45;
        // at 0 it is skipped.
        if (m_pulse > 0.0) {
            painter.setPen(QPen(QColor::fromRgbF(1.0f, 0.5f, 0.5f, float(0.45 * m_pulse)),
                                2.0 + 8.0 * m_pulse));
            painter.drawRoundedRect(frame, 2, 2);
        }
        painter.setPen(QPen(QColor::fromRgbF(1.0f, 0.5f, 0.5f), 2.0));
        painter.drawRoundedRect(frame, 2, 2);
        painter.setOpacity(1.0);
    }
    if (calls)
        paintLabels(painter, first, last);
    painter.restore();

    painter.save();
    // The axis is painted untranslated, so it stays over the visible part while the calls scroll.
    // With NoCalls it fades to 0.1; otherwise it follows the key-info dimming.
    painter.setOpacity(m_content == Content::NoCalls ? 0.1 : dim);
    paintAxis(painter, area.width, area.height);
    painter.restore();

    if (calls) {
        painter.save();
        painter.setOpacity(dim);
        painter.translate(-area.offset, 0);
        paintCalls(painter, first, last);
        painter.restore();
        return last - first;
    }
    // The box is drawn for both NoCalls and NotOneRecording. It has 10-pixel side margins and is
    // 50 pixels tall, with its bottom 20 pixels above the bottom edge.
    const QRectF box(10.0, area.height - 20.0 - 50.0, area.width - 20.0, 50.0);
    painter.save();
    painter.setOpacity(0.8);
    painter.fillRect(box, QColor::fromRgbF(0.33f, 0.33f, 0.33f));
    painter.setPen(Qt::white);
    painter.setFont(sizedFont(font(), 18));
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, tr("No calls found"));
    painter.restore();
    return 0;
}

void EVCustomCallView::paintAxis(QPainter &painter, double w, double h) const
{
    // Pixels per kHz over the full height. Example: with pph = 2 (300 pixels over 150 kHz), the 15
    // kHz line falls at floor(300 − 30) + 0.5 = 270.5.
    const double pph = h / CallDisplayLayout::TopKHz;
    painter.setPen(QPen(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.33f), 1.0));
    for (int k = 1; k <= 9; ++k) {
        // Nine grid lines at 15, 30 … 135 kHz. The +0.5 centres each 1-pixel line on a pixel row,
        // so it is not smeared over two.
        const double y = std::floor(h - pph * 15.0 * k) + 0.5;
        painter.drawLine(QPointF(0.0, y), QPointF(w, y));
    }
    if (m_helpLines) {
        QPen dashed(QColor::fromRgbF(1.0f, 0.0f, 0.0f, 0.66f), 1.5);
        dashed.setDashPattern({2.0, 2.0}); // 3 on, 3 off at a width of 1.5
        painter.setPen(dashed);
        for (int kHz : {22, 30, 42, 52}) {
            const double y = std::floor(h - pph * kHz) + 0.5;
            painter.drawLine(QPointF(0.0, y), QPointF(w, y));
        }
    }
    painter.setFont(sizedFont(font(), 10));
    painter.setPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    // Each label sits in a 12-pixel box that ends on its grid line, so the text stands just above
    // the line.
    for (int k = 1; k <= 9; ++k)
        painter.drawText(QRectF(2.0, h - pph * 15.0 * k - 12.0, 20.0, 12.0),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(15 * k));
    // The 5 ms bar at the current time scale.
    const QRectF marker(12.0, h - 4.0 - 12.0, m_layout.timeMarkerWidth(), 12.0);
    painter.fillRect(marker, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(marker, Qt::AlignCenter, QStringLiteral("5ms"));
    // The recording's flag buttons at the top right of the visible part.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(sizedFont(font(), 11));
    // The shift is zero on screen, because w is the viewport width. In the whole-display export it
    // moves the viewport-based button frames to the right end of the exported width.
    const double shift = w - viewport()->width();
    // The caller's opacity (dimming or NoCalls fade) is multiplied in, so the buttons dim together
    // with the axis.
    const double base = painter.opacity();
    for (Flag flag : {Flag::Marked, Flag::Unsafe, Flag::Audited}) {
        const FlagState state = flagState(flag);
        const QRectF box = flagButtonRect(flag).translated(shift, 0);
        painter.setOpacity(base * RecordingFlags::opacity(state));
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(state == FlagState::None ? QColor::fromRgbF(0.6f, 0.6f, 0.6f)
                                                  : flagColor(flag));
        painter.drawRoundedRect(box, 6, 6);
        painter.setPen(Qt::white);
        const QString text = flag == Flag::Marked   ? tr("Mark.")
                             : flag == Flag::Unsafe ? tr("Uns.")
                                                    : tr("Aud.");
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}

// Draws the items first through last inclusive, stopping at the end of items. paintCalls stops one
// short of last.
void EVCustomCallView::paintLabels(QPainter &painter, int first, int last) const
{
    painter.setFont(sizedFont(font(), 10));
    painter.setPen(Qt::black);
    const auto &items = m_layout.items();
    for (int i = first; i < last + 1 && i < int(items.size()); ++i) {
        const auto &item = items[size_t(i)];
        if (item.hasSpecies)
            painter.drawText(item.speciesLabel, Qt::AlignHCenter | Qt::AlignTop,
                             item.speciesText);
        if (item.hasInterval)
            painter.drawText(item.intervalLabel, Qt::AlignCenter | Qt::TextDontClip,
                             item.intervalText);
    }
}

// Draws calls first to last − 1, with one drawRects per call so that each call gets its own class
// colour.
void EVCustomCallView::paintCalls(QPainter &painter, int first, int last) const
{
    // Each point is a 1 x 1 square stroked with a 1-pixel pen, as the track was measured.
    std::vector<QRectF> squares;
    for (int i = first; i < last; ++i) {
        const BrowserCall &call = m_layout.calls()[size_t(i)];
        // One vector is reused for every call, so memory is allocated only when a call has more
        // points than any earlier one.
        squares.clear();
        squares.reserve(size_t(call.pointCount()));
        for (int k = 0; k < call.pointCount(); ++k) {
            const auto [x, y] = m_layout.point(i, k);
            // Example: the point (12.7, 40.2) becomes the square at (12.5, 39.5) of size 1 × 1.
            squares.emplace_back(std::floor(x) + 0.5, std::floor(y) - 0.5, 1.0, 1.0);
        }
        painter.setPen(QPen(callColor(call.callClass), 1.0));
        painter.drawRects(squares.data(), int(squares.size()));
    }
}

// Paints in viewport coordinates after paintDisplay has restored full opacity, so the panel and
// read-out are never dimmed.
void EVCustomCallView::paintOverlays(QPainter &painter) const
{
    if (m_keyInfoShown) {
        const QRectF panel = keyInfoRect();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(QColor::fromRgbF(0.0f, 0.66f, 0.916f, 0.8f));
        painter.drawRoundedRect(panel, 3, 3);
        painter.setPen(Qt::black);
        painter.setFont(sizedFont(font(), 12));
        QTextOption option(Qt::AlignLeft);
        // The text wraps in a 260 × 160 box placed 20 pixels right of and 14 pixels below the
        // panel's corner.
        option.setWrapMode(QTextOption::WordWrap);
        // The lines carry three or four tabs by the length of the first name; stops one
        // pixel apart after the column line both up at the second column.
        option.setTabs({QTextOption::Tab(110.0, QTextOption::LeftTab),
                        QTextOption::Tab(111.0, QTextOption::LeftTab),
                        QTextOption::Tab(112.0, QTextOption::LeftTab),
                        QTextOption::Tab(113.0, QTextOption::LeftTab)});
        painter.drawText(QRectF(panel.x() + 20.0, panel.y() + 14.0, 260.0, 160.0),
                         m_keyInfoText, option);
        painter.restore();
    }
    if (m_readOutVisible) {
        painter.save();
        painter.setPen(QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f), 1.5));
        painter.setBrush(QColor::fromRgbF(0.63f, 0.82f, 0.19f, 0.75f));
        painter.drawRect(m_readOutRect);
        painter.setPen(Qt::black);
        painter.setFont(sizedFont(font(), 12));
        // The text is inset 6 pixels on the left, 4 on the right and 2 at top and bottom of the
        // read-out box.
        painter.drawText(m_readOutRect.adjusted(6, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter,
                         m_readOutText);
        painter.restore();
    }
}

} // namespace tessivar
