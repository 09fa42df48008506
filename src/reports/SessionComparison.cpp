/*
 * Pairs the recordings of two sessions into rows for a side-by-side comparison, merges each side's
 * row markers into runs, reads a time tolerance from a title, and fetches a session's recording
 * values. pair sorts both sides' recordings into one time order. A recording joins the previous
 * recording's row when it comes from the other side within the tolerance; otherwise it opens a new
 * row. mergeMarkers then joins the single-row ranges that pair leaves on each side.
 */
#include "reports/SessionComparison.h"

#include "model/Recording.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessivar::SessionComparison {

ComparisonLayout pair(std::vector<ComparedRecording> recordings, double toleranceSeconds,
                      bool ignoreIfSameTime)
{
    // Recordings without a time come first, then the rest by time, and at equal times left comes
    // before right; being stable, the sort keeps remaining ties in their given order.
    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const ComparedRecording &a, const ComparedRecording &b) {
                         if (a.hasTime != b.hasTime)
                             return !a.hasTime;
                         if (a.timeMs != b.timeMs)
                             return a.timeMs < b.timeMs;
                         return a.left && !b.left;
                     });
    // Seconds become rounded whole milliseconds, so 1.5 gives 1500. NaN, infinite, zero or
    // negative tolerances give 0, which pairs only equal times.
    const qint64 toleranceMs =
        std::isfinite(toleranceSeconds) && toleranceSeconds > 0
            ? qint64(std::llround(toleranceSeconds * 1000.0))
            : 0;
    ComparisonLayout layout;
    QList<RowRange> left;
    QList<RowRange> right;
    const ComparedRecording *previous = nullptr;
    // Whether the previous recording's row still has its other side empty.
    bool previousRowOpen = false;
    for (const ComparedRecording &r : recordings) {
        if (previous && previous->left != r.left) {
            const bool timed = previous->hasTime && r.hasTime;
            // A recording joins the previous row only when both have times, it is at most
            // toleranceMs later, and that row is still half empty. The previous recording's
            // single-row marker is then removed, since its row is now paired. For example, with a
            // tolerance of 1000, a left recording at 1000 and a right one at 1800 share a row, and
            // a further left one at 1900 opens a new row.
            if (timed && r.timeMs - previous->timeMs <= toleranceMs && previousRowOpen) {
                ComparisonRow &row = layout.rows.last();
                (r.left ? row.left : row.right) = r.index;
                (previous->left ? left : right).removeLast();
                previous = &r;
                previousRowOpen = false;
                continue;
            }
        } else if (previous && ignoreIfSameTime && previous->hasTime && r.hasTime
                   && previous->timeMs == r.timeMs) {
            continue;
        }
        // Otherwise the recording gets a row of its own at index n and a one-row marker on its
        // side.
        const int n = int(layout.rows.size());
        ComparisonRow row;
        (r.left ? row.left : row.right) = r.index;
        layout.rows.append(row);
        (r.left ? left : right).append({n, 1});
        previous = &r;
        previousRowOpen = true;
    }
    layout.markersLeft = mergeMarkers(left);
    layout.markersRight = mergeMarkers(right);
    return layout;
}

QList<RowRange> mergeMarkers(const QList<RowRange> &ranges)
{
    if (ranges.size() <= 1)
        return ranges;
    QList<RowRange> merged;
    RowRange current = ranges.first();
    for (qsizetype i = 1; i < ranges.size(); ++i) {
        const RowRange &next = ranges.at(i);
        // Ranges are expected in ascending order, and one is joined to the run when it starts
        // where the run ends: {0,1}, {1,1}, {3,1} gives {0,2}, {3,1}.
        if (next.location == current.location + current.length) {
            current.length += next.length;
        } else {
            merged.append(current);
            current = next;
        }
    }
    merged.append(current);
    return merged;
}

double toleranceFromTitle(const QString &title)
{
    // Only a leading number counts, with "." or "," as its decimal point, so " 2,5 s" gives 2.5
    // and "about 3" gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)"));
    const QRegularExpressionMatch match = leading.match(title);
    if (!match.hasMatch())
        return 0;
    QString number = match.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return number.toDouble();
}

QStringList snapshotKeys()
{
    return {QStringLiteral("recordingTime"), QStringLiteral("filename"),
            QStringLiteral("length"),        QStringLiteral("callCount"),
            QStringLiteral("speciesCache"),  QStringLiteral("temperature")};
}

Result<QList<QVariantList>> snapshots(ObjectContext &context, const ObjectId &session)
{
    // An invalid or unsaved session id gives an empty list without a query.
    if (!session.isValid() || session.isTemporary())
        return QList<QVariantList>();
    FetchRequest request(Recording::EntityName);
    // Rows come ordered by recordingTime ascending, each holding the snapshotKeys values in that
    // order.
    request.whereSql = QStringLiteral("t0.\"mySession\" = %1").arg(session.primaryKey());
    request.sortDescriptors = {SortDescriptor{QStringLiteral("recordingTime"), true}};
    auto rows = context.fetchValues(request, snapshotKeys());
    if (!rows)
        return Error(QStringLiteral("%1: the recordings of a session could not be read: %2")
                         .arg(context.store()->path(), rows.errorMessage()));
    return *rows;
}

} // namespace tessivar::SessionComparison
