#pragma once

#include <QStringView>

namespace tessivar {

// The integer a text starts with, read as a C `atoll` would but without its overflow:
// leading white space and one sign are skipped, digits are read up to the first other
// character; no digits give 0, and a number beyond the range is clamped to the 64-bit
// minimum or maximum. `digits` (optional) tells whether any digit was read. Pure; any
// thread.
qint64 leadingInteger(QStringView text, bool *digits = nullptr);

} // namespace tessivar
