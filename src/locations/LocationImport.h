#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringView>

namespace tessivar {

class Location;
class ObjectContext;

// Location lists read from files: the simple and the full CSV or text list, KML and KMZ
// placemarks. Each reader fills import rows, which the import sheet shows with a tick each;
// the ticked ones become new locations. Nothing here touches the store until insertRows().
// Stateless; readers on any thread, insertRows() on the context's thread.
namespace LocationImport {

// The open panel's format pop-up, by item.
enum class Format { GpsData = 0, SimpleList = 1, FullList = 2 };

// No reader takes more than this from a file or a KMZ entry (bytes), counted as it reads.
inline constexpr qsizetype MaxInputBytes = qsizetype(64) * 1024 * 1024;

// Error codes, so that the window shows the matching alert before "Error parsing geo data".
enum ErrorCode {
    Unreadable = 1, // the file cannot be read, or is over the size limit
    BadList,        // a simple list whose first row has neither 3 nor 4 fields
    ParseError,     // the XML is not well-formed or declares a document type
    KmzError,       // not a zip archive, or its "doc.kml" cannot be read
};

// One row of a location file: texts by key ("name", "lat", "lon", "city", "region",
// "geoRange", "country", "habitat", "habitatClass", "structure", "comment"; absent keys
// were not in the file) and the tick.
struct ImportRow {
    QMap<QString, QString> fields;
    bool import = false;

    QString value(const QString &key) const { return fields.value(key); }
};

struct ImportRows {
    QList<ImportRow> rows;
    // Rows too short to hold the name and both coordinates, left out.
    int skipped = 0;
};

// The keys of the full list's columns, in the order the table export writes them.
const QStringList &fullListKeys();

// A simple list (no header; 3 fields: lat, lon, name; 4: also city; read at commas for
// "csv", at semicolons otherwise) or a full list (header skipped; columns fullListKeys();
// the separator counted, see DelimitedRows::chooseSeparator). Rows of a simple list get
// the locale's country. Rows start unticked. `path` names the file in errors.
Result<ImportRows> readList(QStringView text, Format format, const QString &extension,
                            const QLocale &locale, const QString &path);

// The placemarks of a KML document: one row each, named after its "name" element (then
// ticked, with the city "No City"), "lon" and "lat" from the first tuple of its last
// "coordinates" element, and the locale's country. A document type declaration is refused
// (no entity is ever declared, fetched or expanded); malformed XML is a ParseError whose
// message names the file, the reader's error code and text, the line and the column.
Result<ImportRows> readKml(const QByteArray &bytes, const QLocale &locale, const QString &path);

// The entry "doc.kml" of a KMZ archive, read into memory; more than MaxInputBytes
// unpacked, whatever the archive's header claims, is an error. Errors are KmzError.
Result<QByteArray> readKmzDocument(const QString &path);

// A whole file, refused (Unreadable) when longer than MaxInputBytes.
Result<QByteArray> readCapped(const QString &path);

// The import dialog's reading: "csv" and "txt" files as lists of `format` (decoded with
// the detected encoding), "kmz" through its "doc.kml", anything else as KML.
Result<ImportRows> readFile(const QString &path, Format format, const QLocale &locale);

// Flips every row's tick.
void toggleSelection(QList<ImportRow> &rows);

// The ticked rows as new locations, in order, as one undo step "Import Locations". The
// coordinates are read with the decimal separator of the row's "lat" text ("," when it
// holds a comma, else "." when it holds a point, else the locale's); a text that is no
// number leaves the coordinate empty. Keys absent from a row keep the record's defaults.
QList<Location *> insertRows(ObjectContext &context, const QList<ImportRow> &rows,
                             const QLocale &locale);

} // namespace LocationImport
} // namespace tessivar
