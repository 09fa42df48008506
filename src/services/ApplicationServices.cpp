/*
 * Builds the "Open with" menu title. An empty application name gives a fixed title instead.
 */
#include "services/ApplicationServices.h"

namespace tessivar {

QString ApplicationServices::openWithMenuTitleFor(const QString &applicationName)
{
    if (applicationName.isEmpty())
        return tr("No Open with");
    return tr("Open with %1").arg(applicationName);
}

} // namespace tessivar
