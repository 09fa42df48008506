/*
 * Maps pointer drags and wheel scrolls to knob angles, refuses angles at or above MaxAngle, and
 * lays out a numeric string as seven-segment cells with x offsets for drawing.
 */
#include "browser/HeterodyneControls.h"

#include <cmath>

namespace tessivar::HeterodyneControls {

std::optional<float> acceptedAngle(float angle)
{
    if (!(angle < MaxAngle))
        return std::nullopt;
    return angle;
}

float dragAngle(float angle, float centreX, float centreY, float fromX, float fromY, float toX,
                float toY)
{
    // The difference between the two bearings from the centre is added without normalising it, and
    // only a result below 0 is lifted by WrapAngle.
    float next = angle + std::atan2(toY - centreY, toX - centreX)
                 - std::atan2(fromY - centreY, fromX - centreX);
    if (next < 0.0f)
        next += WrapAngle;
    return next;
}

float scrollAngle(float angle, float deltaY, float step)
{
    float next = angle + deltaY * step;
    // Example: 0.1 scrolled by deltaY -2 at VolumeScrollStep gives about -0.057, which is lifted
    // to about 5.943, and acceptedAngle then refuses it.
    if (next < 0.0f)
        next += WrapAngle;
    return next;
}

int segmentMask(QChar c)
{
    static const int digits[10] = {0x3F, 0x18, 0x6D, 0x7C, 0x5A, 0x76, 0x77, 0x1C, 0x7F, 0x7E};
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return digits[c.unicode() - '0'];
    return 0;
}

std::vector<LcdCell> lcdCells(const QString &text)
{
    std::vector<LcdCell> cells;
    double origin = 0.0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // In the gap behind the previous digit; the origin stays.
            cells.push_back({origin + (i == 0 ? 0.0 : 50.0), true, 0});
            continue;
        }
        // Trace of "1.5": '1' sits at x 0, the dot at 50 and '5' at 60. A leading dot sits at 0
        // and does not move the origin.
        if (i != 0)
            origin += 60.0;
        cells.push_back({origin, false, segmentMask(c)});
    }
    return cells;
}

} // namespace tessivar::HeterodyneControls
