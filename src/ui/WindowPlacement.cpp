#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tessivar {

namespace {

bool isPlaceable(const QWidget *window)
{
    if (!window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    return !(window->windowState()
             & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The decorations around the client area. Before a window was first mapped the window
// manager has not told them yet: a title bar's height is assumed then, so that the frame,
// not only the client area, ends up on the screen.
QMargins frameMarginsOf(QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    QMargins margins = handle ? handle->frameMargins() : QMargins();
    const bool decorated = !window->windowFlags().testFlag(Qt::FramelessWindowHint);
    if (margins.isNull() && decorated && !(handle && handle->isExposed()))
        margins.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return margins;
}

} // namespace

WindowPlacement::WindowPlacement(QObject *parent) : QObject(parent) {}

void WindowPlacement::install()
{
    qApp->installEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return QObject::eventFilter(watched, event);
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window || !window->isWindow())
        return QObject::eventFilter(watched, event);
    if (type == QEvent::Show) {
        // The show event comes before the window is mapped: it opens at the size set here.
        // Where a window manager places it is known only once it did so, so the position
        // of a window nobody placed is checked while the window settles.
        fit(window, window->testAttribute(Qt::WA_Moved));
        window->setProperty(SettlingProperty, true);
        QTimer::singleShot(SettleMs, window, [window] {
            window->setProperty(SettlingProperty, false);
            fit(window, true);
        });
    } else if (window->property(SettlingProperty).toBool()) {
        fit(window, true);
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::fitOnScreen(QWidget *window)
{
    fit(window, true);
}

void WindowPlacement::fit(QWidget *window, bool mayMove)
{
    if (!window || !isPlaceable(window))
        return;
    const QRect geometry = window->geometry();
    QScreen *screen = QGuiApplication::screenAt(geometry.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = fittedGeometry(geometry, frameMarginsOf(window),
                                        window->minimumSize(), screen->availableGeometry());
    if (fitted.size() != geometry.size())
        window->resize(fitted.size());
    if (mayMove && fitted.topLeft() != geometry.topLeft())
        window->move(fitted.topLeft() - (geometry.topLeft() - window->pos()));
}

QRect WindowPlacement::fittedGeometry(const QRect &geometry, const QMargins &frame,
                                      const QSize &minimum, const QRect &available)
{
    const QRect room = available.marginsRemoved(frame);
    QRect fitted(geometry.topLeft(), geometry.size().boundedTo(room.size()).expandedTo(minimum));
    // Far edges first: a window that cannot fit ends up with its top-left corner showing.
    if (fitted.right() > room.right())
        fitted.moveRight(room.right());
    if (fitted.bottom() > room.bottom())
        fitted.moveBottom(room.bottom());
    if (fitted.left() < room.left())
        fitted.moveLeft(room.left());
    if (fitted.top() < room.top())
        fitted.moveTop(room.top());
    return fitted;
}

} // namespace tessivar
