#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace tessivar {

class ObjectContext;

// A run of rows of the comparison: the first row and the number of rows.
struct RowRange {
    int location = 0;
    int length = 0;

    friend bool operator==(const RowRange &, const RowRange &) = default;
};

// One recording as the comparison's walk sees it.
struct ComparedRecording {
    bool left = true;          // of the left session (the first selected)
    bool hasTime = false;
    qint64 timeMs = 0;         // recordingTime, ms since the epoch
    int index = 0;             // the caller's index of the recording (its snapshot)
};

// One row of the comparison: indices of the left and right recordings; -1 for an empty side.
struct ComparisonRow {
    int left = -1;
    int right = -1;

    friend bool operator==(const ComparisonRow &, const ComparisonRow &) = default;
};

struct ComparisonLayout {
    QList<ComparisonRow> rows;
    // Rows that hold only a left, or only a right recording, merged into runs.
    QList<RowRange> markersLeft;
    QList<RowRange> markersRight;
};

// The side-by-side comparison of two sessions' recordings: the walk that pairs recordings
// triggered within a tolerance of each other, and the markers of the rows without a
// partner. Pure functions; any thread.
namespace SessionComparison {

// Walks the recordings of both sessions in recording-time order (recordings without a time
// first, then the left session before the right one at equal times, then the given order).
// A recording that follows one of the other session within `toleranceSeconds` shares its
// row when that row still has its other side empty; otherwise, and always after a recording
// of its own session, it opens a row of its own. Nothing is dropped except, with
// `ignoreIfSameTime`, a recording whose time equals that of the recording listed just
// before it from the same session.
ComparisonLayout pair(std::vector<ComparedRecording> recordings, double toleranceSeconds,
                      bool ignoreIfSameTime);

// Joins ranges that follow each other without a gap into one; a gap of one row or more
// ends a run, so the markers cover exactly the listed rows. Expects ranges in row order.
QList<RowRange> mergeMarkers(const QList<RowRange> &ranges);

// The tolerance that a pop-up title begins with ("2 s" → 2); 0 when it begins otherwise.
double toleranceFromTitle(const QString &title);

// The attributes each side's snapshot holds, in column order; "recordingTime" first.
QStringList snapshotKeys();

// The recordings of one session as snapshots: one list of values per recording, in the
// order of snapshotKeys(), sorted by recordingTime. Errors name the store and what failed.
// The thread of `context`.
Result<QList<QVariantList>> snapshots(ObjectContext &context, const ObjectId &session);

} // namespace SessionComparison
} // namespace tessivar
