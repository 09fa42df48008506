#pragma once

#include "base/Result.h"

#include <QString>
#include <QVariantList>

class QXmlStreamWriter;

namespace tessivar {

// Writes named points as a KML 2.2 file of point placemarks. It knows nothing of
// locations: each entry is a map of prepared texts, "name", "coordinates" (as written, e.g.
// "lon,lat,0") and optionally "description", an XML fragment with one root element whose
// contents become the placemark's description, copied token by token (CDATA sections
// stay CDATA). A description that is not well-formed XML (or declares a document type) is
// written as plain text instead. Holds no state; any thread.
class EVKMLExporter {
public:
    // The file at `path`, whole or not at all; the error names the file and the reason.
    static Status createKMLWithData(const QVariantList &entries, const QString &path);
    // The same document as bytes.
    static QByteArray kmlData(const QVariantList &entries);

private:
    static void writeDocument(QXmlStreamWriter &xml, const QVariantList &entries);
};

} // namespace tessivar
