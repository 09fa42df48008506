#include "browser/ui/EVCustomCallView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace tessivar {

namespace {

const QColor MarkedColor = QColor::fromRgbF(0.3f, 0.7f, 0.3f);
const QColor UnsafeColor = QColor::fromRgbF(0.8f, 0.3f, 0.3f);
const QColor AuditColor = QColor::fromRgbF(0.3f, 0.3f, 0.8f);

QColor callColor(int callClass)
{
    // Class 1 calls are faint; every other class, known or not, is drawn black.
    return callClass == 1 ? QColor::fromRgbF(0.45f, 0.0f, 0.0f, 0.33f) : QColor(Qt::black);
}

// Sizes in the drawing's own units: one point is one pixel of the view.
QFont sizedFont(const QFont &base, int pixels)
{
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

} // namespace

EVCustomCallView::EVCustomCallView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("callView"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::CrossCursor);
    // The selected call's frame fades in and out once when it is selected.
    m_pulseAnimation = new QVariantAnimation(this);
    m_pulseAnimation->setDuration(1000);
    m_pulseAnimation->setKeyValueAt(0.0, 0.0);
    m_pulseAnimation->setKeyValueAt(0.5, 1.0);
    m_pulseAnimation->setKeyValueAt(1.0, 0.0);
    m_pulseAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_pulse = value.toDouble();
                viewport()->update();
            });
}

void EVCustomCallView::setContent(Content content)
{
    m_content = content;
    viewport()->update();
}

void EVCustomCallView::setHelpLines(bool on)
{
    m_helpLines = on;
    viewport()->update();
}

int EVCustomCallView::scrollX() const
{
    return horizontalScrollBar()->value();
}

void EVCustomCallView::layoutChanged()
{
    const int viewWidth = viewport()->width();
    const double total = m_content == Content::Calls ? m_layout.width() : viewWidth;
    horizontalScrollBar()->setPageStep(viewWidth);
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewWidth));
    viewport()->update();
}

void EVCustomCallView::showSelection()
{
    if (!m_layout.hasSelection() || m_content != Content::Calls)
        return;
    const QRectF frame = m_layout.selectionFrame().adjusted(0, 0, 20, 0);
    QScrollBar *bar = horizontalScrollBar();
    const int left = bar->value();
    const int right = left + viewport()->width();
    if (frame.right() > right)
        bar->setValue(int(std::ceil(frame.right())) - viewport()->width());
    if (frame.left() < bar->value())
        bar->setValue(int(std::floor(frame.left())));
    m_pulseAnimation->stop();
    m_pulseAnimation->start();
    viewport()->update();
}

void EVCustomCallView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_layout.setViewSize(viewport()->width(), viewport()->height());
    layoutChanged();
}

void EVCustomCallView::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool EVCustomCallView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab step through the calls instead of leaving the view.
    return false;
}

void EVCustomCallView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Right || key == Qt::Key_Tab) {
        if (m_controller.selectNextCall)
            m_controller.selectNextCall();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Backtab) {
        if (m_controller.selectPreviousCall)
            m_controller.selectPreviousCall();
        return;
    }
    if (m_controller.keyDown)
        m_controller.keyDown(event);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void EVCustomCallView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int width = viewport()->width();
    painter.fillRect(viewport()->rect(), Qt::white);
    const bool calls = m_content == Content::Calls;
    const int offset = scrollX();
    int first = 0, last = 0;
    if (calls) {
        // Labels reach 15 pixels beyond their call; interval labels span up to a call's
        // width before it, so the range is widened for them.
        const auto range = m_layout.itemsInRange(offset - 15.0, offset + width + 15.0);
        first = std::max(0, range.first - 1);
        last = range.second;
    }
    painter.save();
    painter.translate(-offset, 0);
    if (calls && m_layout.hasSelection()) {
        const QRectF frame = m_layout.selectionFrame().adjusted(-1, 1, 1, -1);
        if (m_pulse > 0.0) {
            painter.setPen(QPen(QColor::fromRgbF(1.0f, 0.5f, 0.5f, float(0.45 * m_pulse)),
                                2.0 + 8.0 * m_pulse));
            painter.drawRoundedRect(frame, 2, 2);
        }
        painter.setPen(QPen(QColor::fromRgbF(1.0f, 0.5f, 0.5f), 2.0));
        painter.drawRoundedRect(frame, 2, 2);
    }
    if (calls)
        paintLabels(painter, first, last);
    painter.restore();

    painter.save();
    painter.setOpacity(m_content == Content::NoCalls ? 0.1 : 1.0);
    paintAxis(painter);
    painter.restore();

    m_lastPainted = 0;
    if (calls) {
        painter.save();
        painter.translate(-offset, 0);
        paintCalls(painter, first, last);
        painter.restore();
    } else {
        const QRectF box(10.0, viewport()->height() - 20.0 - 50.0, width - 20.0, 50.0);
        painter.setOpacity(0.8);
        painter.fillRect(box, QColor::fromRgbF(0.33f, 0.33f, 0.33f));
        painter.setPen(Qt::white);
        painter.setFont(sizedFont(font(), 18));
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, tr("No calls found"));
    }
}

void EVCustomCallView::paintAxis(QPainter &painter) const
{
    const double w = viewport()->width();
    const double h = viewport()->height();
    const double pph = m_layout.pixelPerHz();
    painter.setPen(QPen(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.33f), 1.0));
    for (int k = 1; k <= 9; ++k) {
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
    for (int k = 1; k <= 9; ++k)
        painter.drawText(QRectF(2.0, h - pph * 15.0 * k - 12.0, 20.0, 12.0),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(15 * k));
    // The 5 ms bar at the current time scale.
    const QRectF marker(12.0, h - 4.0 - 12.0, m_layout.timeMarkerWidth(), 12.0);
    painter.fillRect(marker, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(marker, Qt::AlignCenter, QStringLiteral("5ms"));
    // The recording's flag buttons at the top right.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(sizedFont(font(), 11));
    const struct {
        double fromRight;
        QColor color;
        QString text;
    } buttons[] = {{170.0, MarkedColor, tr("Mark.")},
                   {115.0, UnsafeColor, tr("Uns.")},
                   {60.0, AuditColor, tr("Aud.")}};
    for (const auto &b : buttons) {
        const QRectF box(w - b.fromRight, 43.0 - 16.0, 50.0, 16.0);
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(b.color);
        painter.drawRoundedRect(box, 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, b.text);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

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

void EVCustomCallView::paintCalls(QPainter &painter, int first, int last)
{
    // Each point is a 1 x 1 square stroked with a 1-pixel pen, as the track was measured.
    std::vector<QRectF> squares;
    for (int i = first; i < last; ++i) {
        const BrowserCall &call = m_layout.calls()[size_t(i)];
        squares.clear();
        squares.reserve(size_t(call.pointCount()));
        for (int k = 0; k < call.pointCount(); ++k) {
            const auto [x, y] = m_layout.point(i, k);
            squares.emplace_back(std::floor(x) + 0.5, std::floor(y) - 0.5, 1.0, 1.0);
        }
        painter.setPen(QPen(callColor(call.callClass), 1.0));
        painter.drawRects(squares.data(), int(squares.size()));
        ++m_lastPainted;
    }
}

} // namespace tessivar
