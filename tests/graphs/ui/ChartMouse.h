#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace tessivar::test {

// A left-button mouse event with modifiers, as QTest's moves cannot carry them.
inline void chartMouse(QWidget *view, QEvent::Type type, QPointF at,
                       Qt::KeyboardModifiers modifiers)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease
                                         ? Qt::NoButton
                                         : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(view, &event);
}

// Press, two moves and release from `from` to `to`.
inline void chartDrag(QWidget *view, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
{
    chartMouse(view, QEvent::MouseButtonPress, from, modifiers);
    chartMouse(view, QEvent::MouseMove, (from + to) / 2, modifiers);
    chartMouse(view, QEvent::MouseMove, to, modifiers);
    chartMouse(view, QEvent::MouseButtonRelease, to, modifiers);
}

} // namespace tessivar::test
