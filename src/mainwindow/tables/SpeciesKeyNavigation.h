#pragma once

#include <QList>

#include <functional>

namespace tessivar {

class Recording;

// What the space bar does in the recordings table: select `row` (replacing the selection)
// and 0.1 s later scroll `scrollRow` into view, sound the beep, or nothing.
struct ControlStep {
    enum class Action { None, Select, Beep };
    Action action = Action::None;
    int row = -1;
    int scrollRow = -1;  // the target and up to three rows after it, within the table

    bool operator==(const ControlStep &) const = default;
};

// The space bar's walk through the recordings table to the next recording that needs a
// look. Pure functions over the table's rows; the window passes the preferences
// "IntervalControlRecordings" (mode) and "IntervalForControlRecordings" (step) read at each
// key. GUI thread (the records belong to the document's main context).
class SpeciesKeyNavigation {
public:
    // Values of "IntervalControlRecordings".
    static constexpr int FixedStep = 0;
    static constexpr int NextNeedingControl = 1;
    static constexpr int Off = 2;
    // Rows kept visible below the selected one.
    static constexpr int RowsShownAfter = 3;

    // `selectedRow` -1 means no selection. NextNeedingControl selects the first row after
    // the selection for which `needsControl` holds (nothing when none does); FixedStep
    // selects the row `step` rows further on, or beeps when that is no row of the table;
    // any other mode does nothing.
    static ControlStep nextControlRow(int mode, int step, int selectedRow, int rowCount,
                                      const std::function<bool(int row)> &needsControl);
    // The same over the table's arranged recordings.
    static ControlStep nextControlRow(int mode, int step, int selectedRow,
                                      const QList<Recording *> &rows);

    // A recording needs a look when it has two or more species, or one whose taxon has
    // sub-taxa (a genus or group level) or an abbreviation beginning "Spec". A recording
    // without species does not.
    static bool needsControl(const Recording &recording);
};

} // namespace tessivar
