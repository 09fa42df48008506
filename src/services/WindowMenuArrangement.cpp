#include "services/WindowMenuArrangement.h"

namespace tessivar {

QList<WindowMenuItem> rearrangeWindowMenu(const QList<WindowMenuItem> &items)
{
    QList<WindowMenuItem> menu;
    QList<WindowMenuItem> children;
    for (WindowMenuItem item : items) {
        if (item.isChild()) {
            item.indentation = 1;
            children.append(item);
        } else {
            menu.append(item);
        }
    }
    // From the last child to the first, each right after its database's entry: the earlier
    // child lands before the later one, so the children keep their order.
    for (qsizetype c = children.size() - 1; c >= 0; --c) {
        const WindowMenuItem &child = children.at(c);
        qsizetype parent = -1;
        for (qsizetype i = 0; i < menu.size(); ++i) {
            if (!menu.at(i).isChild() && menu.at(i).window == child.documentWindow) {
                parent = i;
                break;
            }
        }
        if (parent < 0)
            menu.insert(0, child);
        else if (parent == menu.size() - 1)
            menu.append(child);
        else
            menu.insert(parent + 1, child);
    }
    return menu;
}

} // namespace tessivar
