#pragma once

namespace tessivar {

// The whole percent of a fraction (a probability, 0..1) as people read it: the decimal value
// the fraction was written as, times 100, truncated toward zero. Binary floating point
// stores 0.53 a little below 0.53, so a plain `prob * 100` truncates to 52; here the
// shortest decimal that reads back as the same float (or double) is taken first, so 0.53
// gives 53, 0.59 gives 59 and 0.537 gives 53. Every probability the program shows or
// writes goes through these. NaN gives 0; values beyond the int range are clamped.
// Pure; any thread.
int wholePercent(float fraction);
int wholePercent(double fraction);

} // namespace tessivar
