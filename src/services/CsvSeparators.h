#pragma once

#include "base/TextCodec.h"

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

// The encoding behind a stored "CSVEncoding" entry: 1 or 10 UTF-16, 2 or 30 Mac Roman (the
// older entries and the encoding constants some files hold), anything else UTF-8.
inline TextEncoding csvEncoding(int entry)
{
    switch (entry) {
    case 1:
    case 10:
        return TextEncoding::Utf16;
    case 2:
    case 30:
        return TextEncoding::MacRoman;
    default:
        return TextEncoding::Utf8;
    }
}

} // namespace tessivar
