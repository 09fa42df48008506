#pragma once

#include "base/CancellationToken.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>

#include <functional>
#include <span>

namespace tessivar {

// Settings chosen for one feeding-buzz scan.
struct FeedingBuzzSettings {
    float threshold = 0.0316f;  // trigger level, fraction of full scale
    bool ignoreSocialCalls = false;
    bool autoFilter = false;
};

// One recording to scan: its sound file and its current recording type.
struct FeedingBuzzItem {
    ObjectId recording;
    QString soundPath;
    qint64 recordingType = 0;
};

// Feeding buzzes: the rapid run of calls just before a catch. Stateless; any thread.
namespace FeedingBuzz {

// Recording type of a recording with a feeding buzz, and of one marked as social calls.
constexpr qint64 BuzzType = 3;
constexpr qint64 SocialType = 2;

// Linear trigger level of a threshold given in whole dB (-30 -> 0.0316).
float thresholdForDecibels(int decibels);

// Counted gaps of the buzz rule over ascending window positions (samples at 500 kHz):
// windows closer than 1500 samples to the last accepted one are ignored; a gap counts when
// it lies in [2501, 20000) and exceeds the previous gap by at most 999; a gap over 25000
// ends a short run (count 1..3 back to 0). Four counted gaps make a buzz.
int countBuzzGaps(std::span<const qint64> positions);
bool hasFeedingBuzz(std::span<const qint64> positions);

// Scans the recordings with the integer call finder's window positions and returns those
// that hold a feeding buzz. Recordings of the social-call type are skipped when asked;
// a recording whose file cannot be read is left out and its message appended to
// `problems`. `progress` (may be empty) is called after each recording with the number
// done. Blocks; checks `token` once per recording. Any thread.
QList<ObjectId> scan(const QList<FeedingBuzzItem> &items, const FeedingBuzzSettings &settings,
                     const CancellationToken &token, QStringList *problems = nullptr,
                     const std::function<void(int done)> &progress = {});

} // namespace FeedingBuzz
} // namespace tessivar
