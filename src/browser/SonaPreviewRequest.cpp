/*
 * Pure arithmetic for the sonagram preview: which samples to analyse and with what overlap, and
 * where the help lines and their labels go.
 */
#include "browser/SonaPreviewRequest.h"

#include <algorithm>

namespace tessivar::SonaPreviewRequest {

double effectiveRate(double fileRate)
{
    // Rates below 192000 Hz are multiplied by ten; e.g. 44100 Hz gives 441000.
    return fileRate < 192000.0 ? fileRate * 10.0 : fileRate;
}

std::optional<Samples> samples(std::int64_t sampleCount, double fileRate, bool stereo,
                               std::optional<int> previewLength, int activeChannel,
                               double viewWidth)
{
    // Written negated so that a NaN width is refused as well.
    if (!(viewWidth >= 1.0))
        return std::nullopt;
    const double seconds = previewLength ? double(*previewLength + 1) : 2.0;
    std::int64_t n = std::int64_t(fileRate * seconds);
    // The same tenfold count as effectiveRate; e.g. 44100 Hz and no preference give 44100 × 2 × 10
    // = 882000 samples, then clipped to the sound's length.
    if (fileRate < 192000.0)
        n = std::int64_t(double(n) * 10.0);
    Samples s;
    s.count = std::max<std::int64_t>(0, std::min(sampleCount, n));
    // Planar data: the second channel begins right after the first channel's sampleCount samples.
    s.first = stereo && activeChannel == 1 ? sampleCount : 0;
    s.overlap = double(s.count) / (viewWidth * 256.0);
    return s;
}

const std::vector<int> &helpLineKHz()
{
    static const std::vector<int> lines{22, 30, 42, 52};
    return lines;
}

double pixelsPerKHz(double viewHeight, std::optional<double> sessionRate, double fileRate)
{
    double rate = sessionRate.value_or(0.0);
    if (!(rate > 0.0))
        rate = effectiveRate(fileRate);
    if (!(rate > 0.0))
        return 0.0;
    // rate / 4000 is a quarter of the rate in kHz; e.g. 441000 Hz gives 110.25 kHz over the
    // height, so 300 pixels give about 2.72 pixels per kHz.
    return viewHeight / (rate / 4000.0);
}

double helpLineY(double kHz, double pixelsPerKHz, double viewHeight, int zoom)
{
    return viewHeight - kHz * pixelsPerKHz * zoom;
}

QRectF helpLabelRect(double lineY, double viewWidth)
{
    return QRectF(viewWidth - 38.0, lineY - 14.0, 38.0, 14.0);
}

QString helpLabelText(int kHz)
{
    return QStringLiteral("%1 kHz").arg(kHz);
}

} // namespace tessivar::SonaPreviewRequest
