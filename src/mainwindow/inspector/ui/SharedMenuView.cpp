/*
 * Mirrors a SharedMenu as a QMenu of checkable actions. The constructor links the menu's changed
 * signal to rebuild and its statesChanged signal to showStates. rebuild throws away all actions
 * and creates one per entry, each forwarding its entry index back to the menu when triggered.
 * showStates only refreshes the existing actions' checks, "menuState" property and icons, which
 * shownState reads back. rebuild ends with showStates, so new actions always get their states at
 * once.
 */
#include "mainwindow/inspector/ui/SharedMenuView.h"

#include "mainwindow/tables/ui/SessionCellDelegate.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

namespace tessivar {

namespace {

// Width of the mark column left of the image, so each icon is a 30 by 16 pixmap.
constexpr int MarkWidth = 14;
constexpr int ImageSize = 16;

// The entry's image behind a place for its mark: a check when on, a dash when mixed.
QIcon markedIcon(const QString &image, SharedMenu::State state, const QColor &ink)
{
    const QIcon base = SessionCellDelegate::icon(image);
    // An off entry without an image gets a null icon instead of a blank pixmap.
    if (state == SharedMenu::State::Off && base.isNull())
        return {};
    QPixmap pixmap(MarkWidth + ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (state == SharedMenu::State::Mixed) {
        // A horizontal dash across the mark column at half the image height (y 8, from x 2 to 11).
        painter.drawLine(QPointF(2, ImageSize / 2.0), QPointF(MarkWidth - 3, ImageSize / 2.0));
    } else if (state == SharedMenu::State::On) {
        // A check stroke drawn inside the 14-pixel mark column.
        painter.drawPolyline(QPolygonF{QPointF(2, 8.5), QPointF(5.5, 12), QPointF(11, 4)});
    }
    if (!base.isNull())
        base.paint(&painter, QRect(MarkWidth, 0, ImageSize, ImageSize));
    // Painting must end before the pixmap is wrapped in the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

SharedMenuView::SharedMenuView(SharedMenu *menu, QWidget *parent)
    : QMenu(parent), m_menu(menu)
{
    Q_ASSERT(menu);
    connect(menu, &SharedMenu::changed, this, &SharedMenuView::rebuild);
    connect(menu, &SharedMenu::statesChanged, this, &SharedMenuView::showStates);
    // Builds the actions once, because the signals only fire on later changes.
    rebuild();
}

SharedMenu::State SharedMenuView::shownState(int index) const
{
    const QList<QAction *> entries = actions();
    // An index outside the actions reads as Off instead of failing.
    if (index < 0 || index >= entries.size())
        return SharedMenu::State::Off;
    return SharedMenu::State(entries.at(index)->property("menuState").toInt());
}

void SharedMenuView::rebuild()
{
    clear();
    // m_menu is a QPointer: once the shared menu is destroyed, the view stays empty.
    if (!m_menu)
        return;
    setTitle(m_menu->title());
    // Disabled both when the menu is disabled and when it has no entries.
    setEnabled(m_menu->isEnabled() && !m_menu->entries().isEmpty());
    const QStringList entries = m_menu->entries();
    for (int i = 0; i < entries.size(); ++i) {
        QAction *action = addAction(entries.at(i));
        action->setCheckable(true);
        // The handler captures the entry index, which stays right because every change rebuilds
        // all actions; it rechecks m_menu, which may be gone by the time the action fires.
        connect(action, &QAction::triggered, this, [this, i] {
            if (m_menu)
                m_menu->trigger(i);
        });
    }
    showStates();
}

void SharedMenuView::showStates()
{
    if (!m_menu)
        return;
    const QList<QAction *> entries = actions();
    const QStringList images = m_menu->images();
    // The mark's colour is read from the current palette each time, so it follows the theme's text
    // colour.
    const QColor ink = palette().color(QPalette::Text);
    // Relies on the actions matching the menu's entries by index, as rebuild adds them in order.
    for (int i = 0; i < entries.size(); ++i) {
        const SharedMenu::State state = m_menu->state(i);
        QAction *action = entries.at(i);
        // Only On checks the QAction; a Mixed entry stays unchecked and shows its dash in the icon
        // instead.
        action->setChecked(state == SharedMenu::State::On);
        action->setProperty("menuState", int(state));
        // images.value(i) gives an empty name when there are fewer images than entries.
        action->setIcon(markedIcon(images.value(i), state, ink));
    }
}

} // namespace tessivar
