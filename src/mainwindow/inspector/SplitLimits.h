#pragma once

namespace tessivar {

// The geometry rules of the document window's three split views, in pixels. Positions
// are divider positions measured from the top or the left of the split view; "height" and
// "width" are the split view's own size. Pure functions; any thread.
namespace SplitLimits {

struct Range {
    double minimum = 0;
    double maximum = 0;
};

// Heights of the activity pane under the sidebar, shown and collapsed to a strip.
constexpr double ActivityShown = 180;
constexpr double ActivityCollapsed = 24;
// Height the recording-details pane may take at most.
constexpr double RecordingDetailsHeight = 255;
// Sidebar width limits (divider 0 of the main split view).
constexpr double SidebarMinimum = 140;
constexpr double SidebarMaximum = 350;
// Session pane width limits while the sidebar pane is hidden (divider 1).
constexpr double SessionMinimum = 180;
constexpr double SessionMaximum = 450;
// Width the recordings pane keeps once the session pane has grown past 350.
constexpr double RecordingsReserve = 475;

// Divider 0 of the sidebar-over-activity split: the activity pane is 24 to 180 high.
Range activityDivider(double height);
// Where that divider goes when the activity toggle is on (pane 180 high) or off (24).
double activityDividerPosition(double height, bool shown);
// Divider 0 of the recordings-over-details split: the details pane is 0 to 255 high.
Range recordingDetailsDivider(double height);
// Divider 0 of the main split view (sidebar | sessions).
Range sidebarDivider();
// Divider 1 of the main split view (sessions | recordings), for a sidebar pane of
// `sidebarWidth` (ignored while hidden) in a main split view `width` wide.
Range sessionDivider(double sidebarWidth, bool sidebarHidden, double width);
// Where divider 1 goes after divider 0 moved, so that the session pane keeps the width
// `middleSplitWidth` noted before the move.
double keepSessionWidth(double newSidebarWidth, double middleSplitWidth,
                        double dividerThickness);
// `proposed` held inside `range`; a range whose maximum lies below its minimum holds at
// the minimum.
double clamp(double proposed, const Range &range);

} // namespace SplitLimits

} // namespace tessivar
