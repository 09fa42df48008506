#pragma once

#include "base/IndexPath.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>

class QObject;

namespace tessivar {

class Group;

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
    // Shows the session inspector beside the first selected session (never hides it).
    virtual void toggleSessionDetails() {}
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
    // After the feeding-buzz check: the recordings narrowed to the feeding buzzes, shown in
    // the filter bar.
    virtual void showFeedingBuzzFilter() {}

    // The lists as the window shows them, for commands that read or move the selection.
    // The first selected sidebar group; null when none is selected.
    virtual Group *selectedGroup() const { return nullptr; }
    // Selects the group at `path` of the sidebar tree alone (an empty path: none).
    virtual void selectGroup(const IndexPath &path) { Q_UNUSED(path) }
    // Lists the sessions of the selected sidebar group again (after an edit changed which
    // sessions belong to it); the selected sessions still listed stay selected.
    virtual void generateSet() {}
    // Sessions and recordings: the selected ones and the shown ones, in list order.
    virtual QList<ObjectId> selectedSessionIds() const { return {}; }
    virtual QList<ObjectId> shownSessionIds() const { return {}; }
    virtual QList<ObjectId> selectedRecordingIds() const { return {}; }
    virtual QList<ObjectId> shownRecordingIds() const { return {}; }
    // Selects the listed ones among `ids` alone (the others are ignored); with `scroll`,
    // scrolls the first of them into view.
    virtual void selectSessions(const QList<ObjectId> &ids, bool scroll = true)
    {
        Q_UNUSED(ids) Q_UNUSED(scroll)
    }
    virtual void selectRecordings(const QList<ObjectId> &ids, bool scroll = true)
    {
        Q_UNUSED(ids) Q_UNUSED(scroll)
    }
    // Sessions were just made: the session list takes in those that belong to it now, in
    // its order (it follows the document by itself, but only when the turn of the event
    // loop ends), then selects the listed ones among `ids` and scrolls to them. Empty
    // `ids`: the list is brought up to date and its selection stays.
    virtual void showNewSessions(const QList<ObjectId> &ids) { Q_UNUSED(ids) }
    // Scrolls the session list so that the row `rowsBelow` rows below the session's row
    // is visible (clamped to the list).
    virtual void scrollSessionToVisible(const ObjectId &id, int rowsBelow = 0)
    {
        Q_UNUSED(id) Q_UNUSED(rowsBelow)
    }
    // Which list has the keyboard focus.
    enum class FocusedList { None, Sidebar, Sessions, Recordings };
    virtual FocusedList focusedList() const { return FocusedList::None; }
};

} // namespace tessivar
