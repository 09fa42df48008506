#pragma once

#include "mainwindow/tables/SessionTableModel.h"

#include <QString>

#include <optional>
#include <utility>

namespace tessivar {

class ObjectContext;
struct FetchRequest;

// The session pane's quick filters, chosen by the tag of their menu item: none (0), the four
// recording modes (1 to 4: sessionType 0-2, 3-5, 6-8, 9-11, bounds included) and the
// sessions whose folder is lost (5). A filter narrows whatever session set the sidebar
// chose and stays on when the set changes. Stateless; main thread (the folder test reads
// the main context).
namespace SessionListFilter {

enum Tag { NoFilter = 0, AutoMode, TimerMode, RozMode, BoxMode, InvalidFileLocation };

// The filter button and the bar above the list for a tag; any tag outside 1 to 5 shows
// as no filter.
struct Presentation {
    QString buttonTitle; // localised
    bool buttonOn = false;
    QString titleBarImage; // "TitleBarBackground" or "TitleBarBackgroundFilter"
};
Presentation presentation(int tag);

// The inclusive sessionType range of a mode tag (1 to 4); none for other tags.
std::optional<std::pair<int, int>> modeRange(int tag);

// The list filter for a tag; empty (no filter) for 0 and unknown tags.
SessionTableModel::ListFilter listFilter(int tag);

// Narrows `request` to its sessions whose folder is lost (no folder, or nothing at its
// path): each distinct folder of the set is looked at once, and the lost ones go to SQL as
// one JSON array, so that any number of them can be listed. False when the folders cannot
// be read (logged).
bool narrowToInvalidFileLocations(ObjectContext &context, FetchRequest &request);

} // namespace SessionListFilter

} // namespace tessivar
