#pragma once

#include "services/SimpleAlert.h"

#include <QCoreApplication>

namespace tessivar {

// The alert of a KML file that could not be written, in the same words wherever a KML
// export fails; `reason` names the file and what went wrong.
inline Alert kmlExportFailedAlert(const QString &reason, QObject *window,
                                  AlertStyle style = AlertStyle::Warning)
{
    return simpleAlert(style, QCoreApplication::translate("KmlExport", "Export error"),
                       QCoreApplication::translate(
                           "KmlExport", "Couldn't write KML file to the selected destination.")
                           + QStringLiteral("\n\n") + reason,
                       window);
}

} // namespace tessivar
