#pragma once

#include "services/SharedMenu.h"

#include <QMenu>
#include <QPointer>

namespace tessivar {

// Shows one of the application's shared menus as a QMenu: an action per entry with its
// image, checked when on; QAction has no mixed state, so on and mixed entries also carry a
// check mark or a dash drawn beside their image. Choosing an entry hands it to the menu's
// route (the front document). Follows the shared menu's changes. Owned by the window that
// shows it; GUI thread only.
class SharedMenuView : public QMenu {
    Q_OBJECT
public:
    explicit SharedMenuView(SharedMenu *menu, QWidget *parent = nullptr);

    SharedMenu *sharedMenu() const { return m_menu; }
    // The state shown by entry `index`'s action (also its "menuState" property).
    SharedMenu::State shownState(int index) const;

private:
    void rebuild();
    void showStates();

    QPointer<SharedMenu> m_menu;
};

} // namespace tessivar
