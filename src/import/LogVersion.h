#pragma once

#include <QString>

#include <optional>

namespace tessivar {

// The four generations of the recorder's log, told apart by the log version of its first
// line.
enum class LogGeneration { Old, Gen3, Gen307, Gen400 };

// The version numbers of a log's first line (words separated by single spaces). Pure
// functions; any thread.
namespace LogVersion {

// The log version, as the parser dispatch reads it:
// - two words or fewer: 1.0;
// - otherwise the last word's value when it is above 1.0;
// - otherwise 1.9999 when the second word ends in "1.08" (a recorder that wrote no
//   version), else 0.0.
float logFileVersionFloat(const QString &firstLine);

// The log version the import sheet shows: as above, except that the "1.08" rule gives
// 1.99999.
float logfileVersion(const QString &firstLine);

// The recorder software version of the first line; none when the line holds none (a
// defect log):
// - fewer than eight words: 1.0 for one or two words; then, when the last word's value is
//   above 1.0, the second word without its first two characters; otherwise 1.08 when the
//   second word ends in "1.08";
// - eight or more words: the sixth word without its first two characters, taken only when
//   the last word's value is above 3.0.
std::optional<float> evSWVersionFloat(const QString &firstLine);

// The generation of a log version, compared as the double of the 32-bit float with
// decimal bounds: 1.99 < v < 3.05 generation 3, 3.05 < v < 3.99999 generation 3.07,
// 3.9999 < v < 4.99999 generation 4.00, anything else the old one. So a written 3.05
// (the float 3.0499999523) belongs to generation 3.
LogGeneration generationForVersion(float version);

// "4.00", "3.07", "3" or "old".
QString generationName(LogGeneration generation);

} // namespace LogVersion
} // namespace tessivar
