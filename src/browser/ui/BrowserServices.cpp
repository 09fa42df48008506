/*
 * Plays the injected beep when one is set, otherwise the system's.
 */
#include "browser/ui/BrowserServices.h"

#include <QApplication>

namespace tessivar {

void BrowserServices::refusalBeep() const
{
    if (beep)
        beep();
    else
        QApplication::beep();
}

} // namespace tessivar
