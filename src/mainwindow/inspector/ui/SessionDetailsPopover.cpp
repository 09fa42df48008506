/*
 * A frameless tool window holding one content widget below a drag strip. The strip's mouse events
 * are filtered to request a detach once a left-button drag passes DetachDistance. An
 * application-wide filter closes the pop-over on a mouse press outside its widget tree, unless it
 * is kept open or a modal widget is active. setKeepOpen works as a counter. closeEvent emits
 * closed only for a visible pop-over whose close is accepted.
 */
#include "mainwindow/inspector/ui/SessionDetailsPopover.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// The grip that shows where to drag.
class DetachStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Mid));
        // A 36 by 4 grip centred in the strip; for 200 by 14 it starts at x 82, y 5.
        const QRectF grip(width() / 2.0 - 18, height() / 2.0 - 2, 36, 4);
        painter.drawRoundedRect(grip, 2, 2);
    }
};

} // namespace

SessionDetailsPopover::SessionDetailsPopover(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("sessionDetails"));
    // Closing only hides, so the controller keeps reusing the same pop-over.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(0);
    m_strip = new DetachStrip(this);
    m_strip->setObjectName(QStringLiteral("detachStrip"));
    m_strip->setFixedHeight(14);
    m_strip->setCursor(Qt::OpenHandCursor);
    m_strip->setToolTip(tr("Drag to keep the session details in their own window"));
    m_strip->installEventFilter(this);
    layout->addWidget(m_strip);
    // Sees every object's events in the application; the destructor removes it.
    qApp->installEventFilter(this);
}

SessionDetailsPopover::~SessionDetailsPopover()
{
    qApp->removeEventFilter(this);
}

void SessionDetailsPopover::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        // Deleted later rather than at once, so the old contents stay valid through the event
        // being handled.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        content->show();
    }
    adjustSize();
}

void SessionDetailsPopover::showAt(const QPoint &anchor)
{
    Q_EMIT aboutToShow();
    adjustSize();
    QPoint at(anchor.x(), anchor.y() - height() / 2);
    if (const QScreen *screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        // Example: anchor y 500, height 300 gives top 350; with area rows 0 to 1079 the clamp
        // range is 0 to 779. The max keeps the upper bound from falling below the lower one, which
        // clamp needs, and pulls x left when the right edge would leave the screen.
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        at.setX(std::min(at.x(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    show();
    raise();
    activateWindow();
}

void SessionDetailsPopover::setKeepOpen(bool keep)
{
    // Floors at zero: keep, keep, release leaves it kept; a release beyond the keeps is ignored.
    m_keepOpen = std::max(0, m_keepOpen + (keep ? 1 : -1));
}

bool SessionDetailsPopover::contains(const QWidget *widget) const
{
    // Parents cross window boundaries: a pop-up list of one of our fields is ours too.
    for (const QWidget *at = widget; at; at = at->parentWidget())
        if (at == this)
            return true;
    return false;
}

bool SessionDetailsPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip) {
        // Cast before the type check; it is only read in the mouse cases.
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A press with another button records the spot but never arms a detach; strip mouse
            // events are swallowed.
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressAt = mouse->globalPosition().toPoint();
            return true;
        case QEvent::MouseMove:
            // Example: press at (100,100), move to (105,108): 5 + 8 = 13 ≥ 12 detaches; clearing
            // m_pressed sends one request per press.
            if (m_pressed && (mouse->globalPosition().toPoint() - m_pressAt).manhattanLength()
                                 >= DetachDistance) {
                m_pressed = false;
                Q_EMIT detachRequested(mouse->globalPosition().toPoint());
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            return true;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && isVisible() && !isKeptOpen()
        && !QApplication::activeModalWidget()) {
        // Watched objects that are not widgets cast to null and are ignored.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !contains(widget))
            close();
    }
    return QWidget::eventFilter(watched, event);
}

void SessionDetailsPopover::keyPressEvent(QKeyEvent *event)
{
    // While kept open, Escape goes on to the base handler.
    if (event->key() == Qt::Key_Escape && !isKeptOpen()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SessionDetailsPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel border; the layout margins on the left, right and bottom keep children off it.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SessionDetailsPopover::closeEvent(QCloseEvent *event)
{
    // Visibility is read first, so a close of an already hidden pop-over emits nothing and
    // triggers no second save.
    const bool wasVisible = isVisible();
    QWidget::closeEvent(event);
    if (wasVisible && event->isAccepted())
        Q_EMIT closed();
}

} // namespace tessivar
