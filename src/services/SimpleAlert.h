#pragma once

#include "services/UserInterfaceService.h"

namespace tessivar {

// An alert of one "Ok" button.
inline Alert simpleAlert(AlertStyle style, const QString &title, const QString &text,
                         QObject *window = nullptr)
{
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.text = text;
    alert.window = window;
    return alert;
}

} // namespace tessivar
