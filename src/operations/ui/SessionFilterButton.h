#pragma once

#include <QPointer>
#include <QToolButton>

class QMenu;

namespace tessivar {

class EVDocumentWindow;

// The session pane's quick filter: a button whose menu (`sessionFilterMenu`, items tagged
// 0 to 5) narrows the listed sessions to a recording mode or to those with a lost folder.
// The filter stays on while the sidebar selection changes; the button's title and state
// and the bar above the list (its "titleBarImage" property) show it. Owned by the window's
// session pane; GUI thread only.
class SessionFilterButton : public QToolButton {
    Q_OBJECT
public:
    explicit SessionFilterButton(EVDocumentWindow *window);

    QMenu *sessionFilterMenu() const { return m_menu; }
    int currentTag() const { return m_tag; }

    // Applies the filter of a menu tag (0 and unknown tags clear it).
    void filterSessions(int tag);
    // Pops the menu up under the button.
    void showFilterSessionsMenu();

private:
    QPointer<EVDocumentWindow> m_window;
    QMenu *m_menu = nullptr;
    int m_tag = 0;
};

} // namespace tessivar
