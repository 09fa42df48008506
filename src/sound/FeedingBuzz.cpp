/*
 * Turns a threshold in dB into a linear trigger level, applies the buzz gap rule to a list of
 * window positions, and scans recordings by running one EVFindCalls over each sound file and
 * keeping those whose positions pass the rule. scan() configures a single finder with the
 * threshold before the loop and reuses it for every recording.
 */
#include "sound/FeedingBuzz.h"

#include "sound/EVFindCalls.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace tessivar {

float FeedingBuzz::thresholdForDecibels(int decibels)
{
    // Equals 10^(dB/20). For example, -30 gives 1 / 10^1.5 ≈ 0.0316.
    return float(1.0 / std::pow(10.0, -double(decibels) / 20.0));
}

int FeedingBuzz::countBuzzGaps(std::span<const qint64> positions)
{
    // prev starts at 0, so the first gap is measured from the start of the file. lastGap starts at
    // the maximum, which makes d - |lastGap| very negative, so the first gap never counts as
    // growing. For example, positions 3000, 6000, 9000 and 12000 give four gaps of 3000, and the
    // count is 4.
    qint64 prev = 0;
    qint64 lastGap = std::numeric_limits<qint64>::max();
    int count = 0;
    for (const qint64 p : positions) {
        const qint64 d = p - prev;
        if (d < 1500)
            continue;  // another window of the same call
        // A gap that grows by more than 2 ms over the previous one breaks the rhythm.
        const bool grows = d - std::abs(lastGap) > 999;
        if (!grows && d >= 2501 && d < 20000)
            ++count;
        // Gaps over 25000 are never counted themselves, since they exceed 20000. A run of four or
        // more counted gaps survives such a gap.
        if (count >= 1 && count <= 3 && d > 25000)
            count = 0;
        // prev and lastGap move only for accepted windows, so skipped windows do not shorten the
        // next gap.
        lastGap = d;
        prev = p;
    }
    return count;
}

bool FeedingBuzz::hasFeedingBuzz(std::span<const qint64> positions)
{
    return countBuzzGaps(positions) >= 4;
}

QList<ObjectId> FeedingBuzz::scan(const QList<FeedingBuzzItem> &items,
                                  const FeedingBuzzSettings &settings,
                                  const CancellationToken &token, QStringList *problems,
                                  const std::function<void(int done)> &progress)
{
    QList<ObjectId> found;
    EVFindCalls finder;
    finder.setZfthreshold(settings.threshold);
    int done = 0;
    for (const FeedingBuzzItem &item : items) {
        if (token.isCancelled())
            break;
        // Skipped recordings still advance the progress count below.
        if (!(settings.ignoreSocialCalls && item.recordingType == SocialType)) {
            auto positions = finder.getBlocksFromFile(item.soundPath);
            if (!positions) {
                if (problems)
                    problems->append(positions.errorMessage());
            } else if (hasFeedingBuzz(*positions)) {
                found.append(item.recording);
            }
        }
        if (progress)
            progress(++done);
    }
    return found;
}

} // namespace tessivar
