/*
 * Divider limits for the window's split views. Each function derives a range or position from the
 * view size and the constants, and clamp() keeps a proposed position inside a range.
 */
#include "mainwindow/inspector/SplitLimits.h"

#include <algorithm>

namespace tessivar::SplitLimits {

Range activityDivider(double height)
{
    return {height - ActivityShown, height - ActivityCollapsed};
}

double activityDividerPosition(double height, bool shown)
{
    return height - (shown ? ActivityShown : ActivityCollapsed);
}

Range recordingDetailsDivider(double height)
{
    return {height - RecordingDetailsHeight, height};
}

Range sidebarDivider()
{
    return {SidebarMinimum, SidebarMaximum};
}

// Example with the sidebar shown: sidebar 200, width 1200. 550 ≤ 725, so the range is 380 to 650.
// At width 900, 550 > 425, so the maximum becomes 425.
Range sessionDivider(double sidebarWidth, bool sidebarHidden, double width)
{
    if (sidebarHidden)
        return {SessionMinimum, SessionMaximum};
    const double maximum = sidebarWidth + 350 <= width - RecordingsReserve
                               ? sidebarWidth + SessionMaximum
                               : width - RecordingsReserve;
    return {sidebarWidth + SessionMinimum, maximum};
}

double keepSessionWidth(double newSidebarWidth, double middleSplitWidth,
                        double dividerThickness)
{
    return newSidebarWidth + middleSplitWidth + dividerThickness;
}

double clamp(double proposed, const Range &range)
{
    return std::max(range.minimum, std::min(proposed, range.maximum));
}

} // namespace tessivar::SplitLimits
