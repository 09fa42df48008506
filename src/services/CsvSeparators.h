#pragma once

#include <QString>

namespace tessivar {

// The texts behind the CSV separator choices the preferences and the save panel store as
// entries: column 0 ",", 1 ";", 2 tab (any other entry ","); line 0 LF, 1 CR LF.
inline QString csvColumnSeparator(int entry)
{
    switch (entry) {
    case 1:
        return QStringLiteral(";");
    case 2:
        return QStringLiteral("\t");
    default:
        return QStringLiteral(",");
    }
}

inline QString csvLineSeparator(int entry)
{
    return entry == 1 ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

} // namespace tessivar
