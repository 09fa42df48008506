#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tessivar {

// The rules of the heterodyne's knobs and of its seven-segment read-out, apart from the
// widgets that draw them: angles in radians, 0 up to (not including) 5; the read-out's
// cells in a drawing space 90 units high. Pure functions; any thread.
namespace HeterodyneControls {

constexpr float MaxAngle = 5.0f;
// A turn below 0 wraps by this much, which lands above MaxAngle and is ignored.
constexpr float WrapAngle = 6.0f;
constexpr float VolumeScrollStep = 0.07853981633974483f;     // pi / 40 per scroll unit
constexpr float FrequencyScrollStep = -0.06544984694978735f; // -pi / 48 per scroll unit
constexpr float VolumeInitialAngle = 2.0f;
constexpr float FrequencyInitialAngle = 1.0f;

// The angle a knob takes, or nothing when `angle` is MaxAngle or more.
std::optional<float> acceptedAngle(float angle);
// The angle after a drag from `from` to `to` around `centre` (single precision).
float dragAngle(float angle, float centreX, float centreY, float fromX, float fromY, float toX,
                float toY);
// The angle after `deltaY` units of vertical scrolling at `step` radians each.
float scrollAngle(float angle, float deltaY, float step);

// One cell of the read-out: a digit's segments (bit 0x01 lower left, 0x02 upper left,
// 0x04 top, 0x08 upper right, 0x10 lower right, 0x20 bottom, 0x40 middle; 0 all dim) or
// a decimal point, at `x` units from the left.
struct LcdCell {
    double x = 0.0;
    bool dot = false;
    int mask = 0;
};
int segmentMask(QChar c);
std::vector<LcdCell> lcdCells(const QString &text);

} // namespace HeterodyneControls
} // namespace tessivar
