#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QXmlStreamWriter;

namespace tessivar {

class Session;

// The recording sites of sessions as one KML 2.2 file: the shared document head (line
// style, name, description), then one placemark per distinct location, in the order the
// sessions first name it, named by the location's display name, with an empty description
// and its point. A location without both coordinates is left out, as a session without a
// location is. The records' context thread.
namespace SessionLocationsKml {

QByteArray kmlData(const QList<Session *> &sessions);
// Into `path`, whole or not at all; the error names the file and the reason.
Status save(const QString &path, const QList<Session *> &sessions);

} // namespace SessionLocationsKml
} // namespace tessivar
