#include "ui/WindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace tessivar {

WindowMenu::WindowMenu(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(RearrangeDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &WindowMenu::rearrange);
}

void WindowMenu::addWindow(QWidget *window, QWidget *documentWindow)
{
    if (!window)
        return;
    for (const Entry &entry : std::as_const(m_windows))
        if (entry.window == window)
            return;
    m_windows.append(Entry{window, documentWindow});
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &WindowMenu::scheduleRearrange);
    scheduleRearrange();
}

QMenu *WindowMenu::attach(QMenuBar *bar)
{
    auto *menu = new QMenu(tr("&Window"), bar);
    menu->setObjectName(QStringLiteral("windowMenu"));
    QAction *help = nullptr;
    for (QAction *action : bar->actions())
        if (action->menu() && action->menu()->menuAction() == action
            && action->text().remove(QLatin1Char('&')) == tr("Help"))
            help = action;
    bar->insertMenu(help, menu);
    m_menus.append(menu);
    fill(menu);
    // The check mark follows the active window, which changes without a rearrangement.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill(menu); });
    return menu;
}

void WindowMenu::scheduleRearrange()
{
    m_timer.start();
}

void WindowMenu::rearrange()
{
    m_timer.stop();
    QList<WindowMenuItem> items;
    m_windows.removeIf([](const Entry &entry) { return entry.window.isNull(); });
    for (const Entry &entry : std::as_const(m_windows)) {
        if (!entry.window->isVisible())
            continue;
        QString title = entry.window->windowTitle();
        title.remove(QStringLiteral("[*]"));
        items.append({title, entry.window.data(), entry.documentWindow.data(), 0});
    }
    m_arrangement = rearrangeWindowMenu(items);
    m_menus.removeIf([](const QPointer<QMenu> &menu) { return menu.isNull(); });
    for (const QPointer<QMenu> &menu : std::as_const(m_menus))
        fill(menu);
}

bool WindowMenu::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowTitleChange:
        scheduleRearrange();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QWidget *WindowMenu::windowOf(const void *identity) const
{
    for (const Entry &entry : m_windows)
        if (entry.window.data() == identity)
            return entry.window;
    return nullptr;
}

void WindowMenu::fill(QMenu *menu)
{
    menu->clear();
    const auto command = [menu](const QString &text, const std::function<void()> &run) {
        QAction *action = menu->addAction(text);
        action->setEnabled(bool(run));
        if (run)
            QObject::connect(action, &QAction::triggered, menu, [run] { run(); });
        return action;
    };
    command(tr("Start Window"), m_showStart)->setObjectName(QStringLiteral("startWindow"));
    command(tr("Watch List"), m_showMerkliste)->setObjectName(QStringLiteral("merkliste"));
    command(tr("Recorder Firmware Update…"), m_echovaneUpdate)
        ->setObjectName(QStringLiteral("echovaneUpdate"));
    if (m_arrangement.isEmpty())
        return;
    menu->addSeparator();
    const QWidget *active = QApplication::activeWindow();
    for (const WindowMenuItem &item : std::as_const(m_arrangement)) {
        QPointer<QWidget> window = windowOf(item.window);
        if (!window)
            continue;
        const QString indent(item.indentation * 4, QLatin1Char(' '));
        QAction *action = menu->addAction(indent + item.title);
        action->setCheckable(true);
        action->setChecked(window == active);
        connect(action, &QAction::triggered, menu, [window] {
            if (!window)
                return;
            window->show();
            window->raise();
            window->activateWindow();
        });
    }
}

} // namespace tessivar
