#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;
class QXmlStreamWriter;

namespace tessivar {

// The frame every KML file we write shares: the XML declaration and the KML 2.2 root
// element, pretty-printed UTF-8. Each writer supplies only what goes inside <kml> (usually
// one <Document>); the root is closed, and the file committed, here. Lives at the bottom
// floor so the recording, location and track writers reach the same frame. Any thread.
namespace KmlRoot {

// The KML 2.2 namespace written on the root element.
inline constexpr char Namespace[] = "http://www.opengis.net/kml/2.2";

// Writes the contents of <kml>; elements it leaves open are closed by the frame.
using Body = std::function<void(QXmlStreamWriter &xml)>;

// Opens <Document> and writes the head the exported overview files share: the line style
// "pathStyle" (the track colour and width), then the document's name and description. The
// caller writes the placemarks; the frame closes <Document>.
void writeDocumentHead(QXmlStreamWriter &xml, const QString &name, const QString &description);

// A point's "coordinates" text: longitude, then latitude, each reduced to single precision
// and written with six decimals ("11.250000,49.500000"); no altitude.
QString pointCoordinates(double longitude, double latitude);

// Writes the whole document to `device` (open for writing); false when the device failed.
bool write(QIODevice &device, const Body &body);

// The whole document as bytes.
QByteArray toBytes(const Body &body);

// The whole document into `path`, whole or not at all: the old file stays until the new
// one is complete. The error names the file and the system's reason.
Status save(const QString &path, const Body &body);

} // namespace KmlRoot
} // namespace tessivar
