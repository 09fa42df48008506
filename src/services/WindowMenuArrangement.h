#pragma once

#include <QList>
#include <QString>

namespace tessivar {

// One entry of the Window menu. `window` identifies the window the entry brings to the
// front; `documentWindow` is set for an analysis or editor window and names the main window
// of its database. Identities are compared only, never dereferenced.
struct WindowMenuItem {
    QString title;
    const void *window = nullptr;
    const void *documentWindow = nullptr;  // null: not a child window
    int indentation = 0;

    bool isChild() const { return documentWindow != nullptr; }
    friend bool operator==(const WindowMenuItem &, const WindowMenuItem &) = default;
};

// Puts every child window's entry, indented one level, right under the entry of its
// database's window, keeping the children's order; a child whose database window has no
// entry goes to the top. Other entries keep their order. Pure; any thread.
QList<WindowMenuItem> rearrangeWindowMenu(const QList<WindowMenuItem> &items);

} // namespace tessivar
