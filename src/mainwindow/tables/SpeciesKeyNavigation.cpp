/*
 * Works out where the space bar moves in the recordings table. The row-based nextControlRow walks
 * row indices with a caller's predicate, so it runs without recordings; the list overload and
 * needsControl build that predicate from each recording's species. A hash from taxon to answer
 * lives for one call and is filled on first sight of a taxon, because a taxon's sub-taxa need a
 * query. selectRow builds the Select step with its scroll row.
 */
#include "mainwindow/tables/SpeciesKeyNavigation.h"

#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"

#include <QHash>

#include <algorithm>

namespace tessivar {

namespace {

// The scroll row keeps up to RowsShownAfter rows below the target in view but stops at the last
// row: target 8 in a table of 10 rows gives min(11, 9) = 9.
ControlStep selectRow(int row, int rowCount)
{
    return {ControlStep::Action::Select, row,
            std::min(row + SpeciesKeyNavigation::RowsShownAfter, rowCount - 1)};
}

// Whether a lone species calls for a look; its taxon's sub-taxa need a query, so the
// answer is kept per taxon for one walk.
bool taxonNeedsControl(const Taxon *taxon, QHash<const Taxon *, bool> &known)
{
    // A species without a taxon never calls for a look.
    if (!taxon)
        return false;
    // The taxon was already judged in this walk, so its sub-taxa are not queried again.
    if (auto it = known.constFind(taxon); it != known.cend())
        return it.value();
    const bool needs = taxon->abbrev().startsWith(QStringLiteral("Spec"))
                       || !taxon->children().isEmpty();
    // Both true and false answers are kept, so either is reused.
    known.insert(taxon, needs);
    return needs;
}

bool needsControlCached(const Recording &recording, QHash<const Taxon *, bool> &known)
{
    const QList<Species *> species = recording.mySpecies();
    // Two or more species need a look without any taxon being queried.
    if (species.size() >= 2)
        return true;
    if (species.isEmpty())
        return false;
    return taxonNeedsControl(species.first()->myTaxon(), known);
}

} // namespace

ControlStep SpeciesKeyNavigation::nextControlRow(int mode, int step, int selectedRow,
                                                 int rowCount,
                                                 const std::function<bool(int row)> &needsControl)
{
    switch (mode) {
    case NextNeedingControl:
        // std::max turns a missing selection (-1) into a start at row 0; the walk ends at the last
        // row and does not wrap around.
        for (int i = std::max(selectedRow + 1, 0); i < rowCount; ++i)
            if (needsControl(i))
                return selectRow(i, rowCount);
        // No later row qualifies: None, so the window neither moves nor beeps.
        return {};
    case FixedStep: {
        // A step that lands before the first row leaves the table as well.
        const qint64 target = qint64(selectedRow) + step;
        if (target < 0 || target >= rowCount)
            return {ControlStep::Action::Beep, -1, -1};
        return selectRow(int(target), rowCount);
    }
    // Off and any other preference value.
    default:
        return {};
    }
}

ControlStep SpeciesKeyNavigation::nextControlRow(int mode, int step, int selectedRow,
                                                 const QList<Recording *> &rows)
{
    // One cache for the whole walk, shared by every row the predicate is asked about.
    QHash<const Taxon *, bool> known;
    return nextControlRow(mode, step, selectedRow, int(rows.size()), [&](int row) {
        const Recording *r = rows.at(row);
        // An empty slot in the list never needs a look.
        return r && needsControlCached(*r, known);
    });
}

bool SpeciesKeyNavigation::needsControl(const Recording &recording)
{
    // A fresh cache for each call, so separate calls share no answers.
    QHash<const Taxon *, bool> known;
    return needsControlCached(recording, known);
}

} // namespace tessivar
