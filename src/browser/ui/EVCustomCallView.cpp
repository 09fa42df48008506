/*
 * Scroll area for the call view. It keeps the horizontal scroll range in step with m_layout's
 * width and scrolls the selected call into view with a one-second pulse. Keys go through
 * CallViewKeys to the controller's request hook, and clicks on the flag labels become flagClicked.
 * A frequency read-out follows the pointer, driven by one single-shot timer that alternates
 * between a show delay and a hide delay. The setters store their value and schedule a viewport
 * repaint.
 */
#include "browser/ui/EVCustomCallView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace tessivar {

namespace {

constexpr double ReadOutWidth = 70.0;
constexpr double ReadOutHeight = 24.0;

} // namespace

EVCustomCallView::EVCustomCallView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("callView"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::CrossCursor);
    viewport()->setMouseTracking(true);
    // The selected call's frame fades in and out once when it is selected.
    m_pulseAnimation = new QVariantAnimation(this);
    // The value rises from 0 to 1 at half time and falls back to 0, so the frame is strongest at
    // 500 ms.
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
    // One timer at a time: the pending show while hidden, the pending hide while shown.
    m_readOutTimer.setSingleShot(true);
    // A timeout while hidden shows the read-out and arms the hide delay; a timeout while shown
    // hides it.
    connect(&m_readOutTimer, &QTimer::timeout, this, [this] {
        if (m_readOutVisible) {
            hideReadOut();
        } else {
            m_readOutVisible = true;
            m_readOutTimer.start(ReadOutHideMs);
            viewport()->update();
        }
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

void EVCustomCallView::setFlagState(Flag flag, FlagState state)
{
    // Slots are indexed by the flag's value minus one.
    m_flags[int(flag) - 1] = state;
    viewport()->update();
}

QRectF EVCustomCallView::flagButtonRect(Flag flag) const
{
    // At the axis's top right: marked, unsafe, audited from left to right.
    const double fromRight = flag == Flag::Marked ? 170.0 : flag == Flag::Unsafe ? 115.0 : 60.0;
    return QRectF(viewport()->width() - fromRight, 43.0 - 16.0, 50.0, 16.0);
}

QRectF EVCustomCallView::flagTextRect(Flag flag) const
{
    const QRectF button = flagButtonRect(flag);
    // The clickable text covers the button's bottom 12 pixels and is 5 pixels wider than the
    // button.
    return QRectF(button.x(), button.bottom() - 12.0, 55.0, 12.0);
}

void EVCustomCallView::setKeyInfo(bool shown, const QString &text)
{
    m_keyInfoShown = shown;
    m_keyInfoText = text;
    viewport()->update();
}

QRectF EVCustomCallView::keyInfoRect() const
{
    // A 280 × 175 box centred horizontally, 125 pixels from the top.
    return QRectF(viewport()->width() / 2.0 - 140.0, 125.0, 280.0, 175.0);
}

QString EVCustomCallView::frequencyText(double y) const
{
    const double height = viewport()->height();
    // The height maps linearly to 0–150 kHz from the bottom; e.g. y 100 in a 400-pixel view gives
    // 112.50 kHz, and a zero height gives 0.
    const double kHz = height > 0.0 ? (height - y) * 150.0 / height : 0.0;
    return QString::asprintf("%.2f kHz", kHz);
}

int EVCustomCallView::scrollX() const
{
    return horizontalScrollBar()->value();
}

QSizeF EVCustomCallView::displaySize() const
{
    // Only the calls content can be wider than the view; other content never scrolls.
    const double width = m_content == Content::Calls ? m_layout.width() : viewport()->width();
    return {width, double(viewport()->height())};
}

void EVCustomCallView::layoutChanged()
{
    const int viewWidth = viewport()->width();
    const double total = displaySize().width();
    horizontalScrollBar()->setPageStep(viewWidth);
    horizontalScrollBar()->setSingleStep(20);
    // The range is the overflow beyond one page; e.g. 1250.3 wide in an 800-pixel view gives
    // 0..451.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewWidth));
    viewport()->update();
}

void EVCustomCallView::showSelection()
{
    if (!m_layout.hasSelection() || m_content != Content::Calls)
        return;
    // Keeps a 20-pixel margin to the right of the frame.
    const QRectF frame = m_layout.selectionFrame().adjusted(0, 0, 20, 0);
    QScrollBar *bar = horizontalScrollBar();
    const int right = bar->value() + viewport()->width();
    // The right edge is brought in first, then the left, so a frame wider than the view ends up
    // showing its left edge.
    if (frame.right() > right)
        bar->setValue(int(std::ceil(frame.right())) - viewport()->width());
    if (frame.left() < bar->value())
        bar->setValue(int(std::floor(frame.left())));
    // Stopping then starting restarts the pulse from 0 even if one is still running.
    m_pulseAnimation->stop();
    m_pulseAnimation->start();
    viewport()->update();
}

void EVCustomCallView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The layout learns the new size before the scroll range is recomputed from its width.
    m_layout.setViewSize(viewport()->width(), viewport()->height());
    layoutChanged();
}

void EVCustomCallView::scrollContentsBy(int, int)
{
    // Only a repaint is needed; the position is read from the scroll bar's value, and the deltas
    // go unused.
    viewport()->update();
}

bool EVCustomCallView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab step through the calls instead of leaving the view.
    return false;
}

bool EVCustomCallView::event(QEvent *event)
{
    // Option with m, u or c belongs to the view even where a menu would claim it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        using R = CallViewKeys::Request;
        // Accepting the override makes Qt deliver these keys to this view as key presses instead
        // of firing a shortcut.
        const R request = CallViewKeys::requestFor(key->key(), key->modifiers(), key->text());
        if (request == R::ToggleMarked || request == R::ToggleAudited
            || request == R::ToggleUnsafe) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void EVCustomCallView::keyPressEvent(QKeyEvent *event)
{
    const auto request = CallViewKeys::requestFor(event->key(), event->modifiers(), event->text());
    // Without a controller hook the key goes to the scroll area's default handling.
    if (m_controller.request)
        m_controller.request(request, event);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

bool EVCustomCallView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        mouseMovedTo(static_cast<QMouseEvent *>(event)->position());
        break;
    case QEvent::Enter:
        // Entering or leaving the viewport hides the read-out and stops its timer.
        hideReadOut();
        break;
    case QEvent::Leave:
        hideReadOut();
        break;
    case QEvent::MouseButtonRelease: {
        const QPointF at = static_cast<QMouseEvent *>(event)->position();
        // Only the first flag whose text rect holds the point fires, and nothing fires without a
        // flagClicked hook; the event still reaches the base class.
        for (Flag flag : {Flag::Marked, Flag::Audited, Flag::Unsafe})
            if (flagTextRect(flag).contains(at) && m_controller.flagClicked) {
                m_controller.flagClicked(flag);
                break;
            }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void EVCustomCallView::mouseMovedTo(const QPointF &position)
{
    // Each move restarts the timer: while hidden it delays the showing, while shown it postpones
    // the hiding.
    m_readOutTimer.start(m_readOutVisible ? ReadOutHideMs : ReadOutShowMs);
    m_readOutText = frequencyText(position.y());
    double x = std::floor(position.x()) + 0.5;
    const double y = std::floor(position.y()) + 0.5;
    // Kept inside the right edge; the box sits above and right of the pointer.
    // At least 70 pixels wide, wider where the system font needs it for "150.00 kHz".
    QFont readOutFont = font();
    readOutFont.setPixelSize(12);
    const double width = std::max(ReadOutWidth, QFontMetricsF(readOutFont)
                                                        .horizontalAdvance(QStringLiteral(
                                                            "150.00 kHz")) + 12.0);
    const double right = viewport()->width();
    // The box starts a quarter of its width right of the pointer; e.g. width 70 at x 780.5 in an
    // 800-pixel view gives 798, pulled back to 730.
    double left = x + 0.25 * width;
    if (left + width > right)
        left = right - width;
    // The box's bottom sits a quarter of its height above the pointer: its top is y − 6 − 24.
    m_readOutRect = QRectF(left, y - 0.25 * ReadOutHeight - ReadOutHeight, width,
                           ReadOutHeight);
    // A hidden read-out needs no repaint; its rectangle is ready for when the timer shows it.
    if (m_readOutVisible)
        viewport()->update();
}

void EVCustomCallView::hideReadOut()
{
    m_readOutTimer.stop();
    // Already hidden: nothing to repaint.
    if (!m_readOutVisible)
        return;
    m_readOutVisible = false;
    viewport()->update();
}

} // namespace tessivar
