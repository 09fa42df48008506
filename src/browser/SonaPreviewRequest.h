#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessivar {

// What the sonagram preview of a recording takes from its sound: how many samples, from
// where, with which overlap, and the scale of its help lines. Plain values; any thread.
namespace SonaPreviewRequest {

// Samples the recorder took per second for a file of `fileRate` Hz: recordings slowed ten
// times (below 192000 Hz) count ten times their rate.
double effectiveRate(double fileRate);

struct Samples {
    std::int64_t first = 0;  // index into the planar samples (a second channel starts at
                             // sampleCount)
    std::int64_t count = 0;  // samples to analyse
    double overlap = 0.0;    // for FFTAnalyzer: count / (viewWidth x 256)
};

// The stretch of a sound of `sampleCount` frames at `fileRate` Hz shown in a preview
// `viewWidth` pixels wide: the first (previewLength + 1) s (2 s without the preference),
// counted at the effective rate; the second channel of a stereo sound when activeChannel
// is 1. None when the view is narrower than one pixel (hidden or collapsed pane).
std::optional<Samples> samples(std::int64_t sampleCount, double fileRate, bool stereo,
                               std::optional<int> previewLength, int activeChannel,
                               double viewWidth);

// Frequencies of the preview's help lines, kHz.
const std::vector<int> &helpLineKHz();

// The preview's scale in pixels per kHz: the view's height spans 0 to a quarter of the
// rate, what bins 0 to 127 of a 512-point FFT cover. `sessionRate` is the session's sample
// rate; when it is 0 or absent, the file's effective rate stands in. 0 when neither is
// known.
double pixelsPerKHz(double viewHeight, std::optional<double> sessionRate, double fileRate);

// Where a help line of `kHz` lies in a preview of `viewHeight` pixels (y down from the
// top), with the picture `zoom` (1 or 2) times as tall, anchored at the bottom.
double helpLineY(double kHz, double pixelsPerKHz, double viewHeight, int zoom);

// The "%d kHz" label of a help line: right-aligned text starting 38 pixels before the
// right edge, just above its line.
QRectF helpLabelRect(double lineY, double viewWidth);
QString helpLabelText(int kHz);

} // namespace SonaPreviewRequest
} // namespace tessivar
