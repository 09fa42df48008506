#pragma once

#include "base/IndexPath.h"

#include <QList>
#include <QString>

class QObject;

namespace tessivar {

// What the document asks of its main window: the selections it keeps in the store, the
// sidebar redraw, and the window-side steps of closing. The window implements it and hands
// itself to EVDocument::setWindowSide; until then the document works headless. GUI thread.
class DocumentWindowSide {
public:
    virtual ~DocumentWindowSide() = default;

    // The sidebar tree's selection (empty: none) and the session list's selected rows,
    // ascending; both are written into the store's metadata after every save.
    virtual IndexPath groupSelectionIndexPath() const = 0;
    virtual QList<int> sessionSelectionIndexes() const = 0;

    // The group tree changed; redraw the sidebar outline.
    virtual void redrawSidebar() {}
    // Rebuilds the LOCATIONS subtree of the sidebar.
    virtual void updateLocationsInSidebar() {}
    // Rebuilds it a little later (coalesced with other requests; dropped at closing).
    virtual void scheduleLocationsRebuild() {}
    // Closes the session inspector pop-over; true when it was shown (the close then waits
    // for it to go).
    virtual bool closeInspectorPopover() { return false; }
    // Hides the recording-details pane when it exists.
    virtual void hideRecordingDetails() {}
    // Opens or brings to the front the child window of an action; null when unavailable.
    virtual QObject *showChildWindow(const QString &action)
    {
        Q_UNUSED(action)
        return nullptr;
    }
    // Releases observers, delegates and editors of the window; the document is closing.
    virtual void relieveMemory() {}
};

} // namespace tessivar
