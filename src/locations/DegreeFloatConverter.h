#pragma once

#include "base/Result.h"

#include <QLocale>
#include <QString>

namespace tessivar {

// Coordinate texts: decimal degrees ("52.5000°") and degrees, minutes and seconds
// ("52° 30' 0\""), both ways, plus the plain decimal text coordinates are stored as.
// Pure functions; any thread.
namespace DegreeFloatConverter {

enum class Axis { Latitude, Longitude };

// `value` as degrees, minutes and seconds; the seconds in `locale` with at most two
// decimals. A negative value carries its sign on every non-zero part, so -0.5 reads
// "0° -30' 0\"" and -10.5 "-10° -30' 0\"".
QString stringForValue(double value, const QLocale &locale = QLocale());

// Lenient reading for display fields: up to three parts separated by "°", "'" and "\""
// (further parts are ignored); a part that does not begin with a number counts 0, so text
// without digits reads 0. "," and "." both separate decimals. A minus on any part makes
// the whole value negative and the parts' sizes add: "-10° 30'" reads -10.5.
double valueForString(const QString &text);

// Strict reading of what a user typed into a coordinate field: the same forms, but an
// empty text, a part that is not a number, minutes or seconds of 60 or more, or a value
// outside ±90 (latitude) / ±180 (longitude) is an error that says what is wrong.
Result<double> parse(const QString &text, Axis axis);

// The decimal display of a coordinate: 4 to 7 decimals and a trailing "°"; empty for an
// invalid or non-numeric value.
QString decimalDisplay(const QVariant &value);

// The stored form: a plain decimal with up to 7 decimals, never an exponent ("-0.5").
QString storageText(double value);

} // namespace DegreeFloatConverter

} // namespace tessivar
