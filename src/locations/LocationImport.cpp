/*
 * Turns a location file into ImportRows, and ticked ImportRows into Location objects. `readFile`
 * picks the reader by extension: kmz archives are unpacked by `readKmzDocument` and read as KML.
 * csv and txt files are read under the size cap by `readCapped`, decoded and split by `readList`;
 * any other extension is read under the cap as KML. Each row maps field keys to texts, and rows
 * too short to use are only counted as skipped. `insertRows` converts the coordinates to the
 * stored decimal form and creates the locations inside one undo group.
 */
#include "locations/LocationImport.h"

#include "base/TextCodec.h"
#include "locations/DegreeFloatConverter.h"
#include "locations/DelimitedRows.h"
#include "model/Location.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>
#include <optional>

namespace tessivar::LocationImport {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LocationImport", text);
}

QString sizeLimitText()
{
    // Whole megabytes, rounded down by the integer division.
    return QString::number(MaxInputBytes / (1024 * 1024));
}

// The row of `fields` under `keys`: the fields it has, extra ones ignored.
ImportRow rowOf(const QStringList &fields, const QStringList &keys)
{
    // Fields pair with keys by position; a key past the last field gets no entry, so four keys
    // over three fields leave the fourth key absent.
    ImportRow row;
    for (qsizetype i = 0; i < keys.size() && i < fields.size(); ++i)
        row.fields.insert(keys.at(i), fields.at(i));
    return row;
}

const QString Name = QStringLiteral("name");
const QString Lat = QStringLiteral("lat");
const QString Lon = QStringLiteral("lon");
const QString City = QStringLiteral("city");
const QString Country = QStringLiteral("country");

} // namespace

const QStringList &fullListKeys()
{
    static const QStringList keys = {Name,
                                     Lat,
                                     Lon,
                                     City,
                                     QStringLiteral("region"),
                                     QStringLiteral("geoRange"),
                                     Country,
                                     QStringLiteral("habitat"),
                                     QStringLiteral("habitatClass"),
                                     QStringLiteral("structure"),
                                     QStringLiteral("comment")};
    return keys;
}

Result<ImportRows> readList(QStringView text, Format format, const QString &extension,
                            const QLocale &locale, const QString &path)
{
    ImportRows result;
    if (format == Format::SimpleList) {
        const DelimitedRows::Rows rows =
            extension.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0
            ? DelimitedRows::csvRowsForComma(text)
            : DelimitedRows::csvRowsForSemicolon(text);
        // The first row decides the layout and is a data row as well, imported by the loop below:
        // 3 fields give the keys lat, lon, name, and 4 add city.
        const qsizetype count = rows.isEmpty() ? 0 : rows.constFirst().size();
        if (count != 3 && count != 4)
            return Error(tr("“%1” is no simple location list: its first row has %2 fields, "
                            "where 3 (latitude, longitude, name) or 4 (and the town) are "
                            "expected.")
                             .arg(path)
                             .arg(count),
                         BadList);
        QStringList keys = {Lat, Lon, Name};
        if (count == 4)
            keys << City;
        // Every simple-list row gets the territory of the passed locale as its country.
        const QString country = locale.nativeTerritoryName();
        for (const QStringList &fields : rows) {
            // Later rows may differ from the first: those with fewer than 3 fields are counted as
            // skipped, and fields beyond the keys are dropped.
            if (fields.size() < 3) {
                ++result.skipped;
                continue;
            }
            ImportRow row = rowOf(fields, keys);
            row.fields.insert(Country, country);
            result.rows.append(std::move(row));
        }
        return result;
    }
    const DelimitedRows::Rows rows =
        DelimitedRows::rowsForChoice(text, DelimitedRows::chooseSeparator(text));
    // The header's texts are not looked at: the columns go by position.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // Row 0 is the header and is never imported; a later row needs at least name, latitude and
        // longitude to be kept.
        if (rows.at(i).size() < 3) {
            ++result.skipped;
            continue;
        }
        result.rows.append(rowOf(rows.at(i), fullListKeys()));
    }
    return result;
}

Result<ImportRows> readKml(const QByteArray &bytes, const QLocale &locale, const QString &path)
{
    const QString country = locale.nativeTerritoryName();
    ImportRows result;
    // Empty until the first Placemark starts, so a document or folder name before it is ignored;
    // each Placemark start replaces it with a fresh row.
    std::optional<ImportRow> placemark;
    // Text of the current element; cleared when a name or coordinates element starts and after
    // every end tag.
    QString collected;
    bool inName = false;
    bool inPoint = false;
    // Set by any start element, so an input without a single element is reported instead of read
    // as an empty list.
    bool sawRoot = false;
    QXmlStreamReader xml(bytes);
    // Entities are only ever the five predefined ones: a document type declaration, the
    // one place others could be declared (or fetched from elsewhere), is refused outright.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // raiseError stops the reader, so the loop ends and the error branch below reports it
            // with its line and column.
            xml.raiseError(tr("The file declares a document type, which is not read."));
            break;
        case QXmlStreamReader::StartElement: {
            sawRoot = true;
            const QStringView name = xml.name();
            if (name == u"Placemark") {
                placemark = ImportRow();
            } else if (name == u"name") {
                inName = true;
                collected.clear();
            } else if (name == u"coordinates") {
                inPoint = true;
                collected.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            collected += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == u"Placemark") {
                // The row is appended at the Placemark's end with the locale's territory as
                // country, so a Placemark without name or coordinates still gives a row.
                if (placemark) {
                    placemark->fields.insert(Country, country);
                    result.rows.append(*placemark);
                }
                break;
            }
            // Trimmed once, at the element's end: "A &amp; B" keeps its blanks.
            if (inName) {
                if (placemark) {
                    placemark->fields.insert(Name, collected.trimmed());
                    // A named placemark gets the fixed town text and is ticked for import.
                    placemark->fields.insert(City, QStringLiteral("No City"));
                    placemark->import = true;
                }
                inName = false;
            }
            if (inPoint) {
                if (placemark) {
                    // Only the first tuple counts: "lon,lat[,alt] lon,lat..." split at
                    // commas gives lon and lat first.
                    const QStringList parts = collected.trimmed().split(u',');
                    placemark->fields.insert(Lon, parts.value(0).trimmed());
                    // With a single part the latitude is removed, so a value from an earlier
                    // coordinates element of the same Placemark does not remain.
                    if (parts.size() > 1)
                        placemark->fields.insert(Lat, parts.value(1).trimmed());
                    else
                        placemark->fields.remove(Lat);
                }
                inPoint = false;
            }
            collected.clear();
            break;
        default:
            break;
        }
    }
    // Only checked when parsing itself succeeded; an input without any element becomes an error as
    // well.
    if (!xml.hasError() && !sawRoot)
        xml.raiseError(tr("The file holds no XML document."));
    if (xml.hasError())
        return Error(tr("“%1” could not be read as KML: Error %2, Description: %3, Line: %4, "
                        "Column: %5")
                         .arg(path)
                         .arg(int(xml.error()))
                         .arg(xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()),
                     ParseError);
    return result;
}

Result<QByteArray> readKmzDocument(const QString &path)
{
    const auto failed = [&path](const QString &reason) {
        return Error(tr("Couldn't decompress the KMZ file “%1” for KML extraction: %2")
                         .arg(path, reason),
                     KmzError);
    };
    int code = 0;
    const QByteArray local = QFile::encodeName(path);
    // The archive is discarded, not closed, on every return: it is opened read-only and nothing is
    // written back.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(local.constData(), ZIP_RDONLY, &code), &zip_discard);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed(reason);
    }
    // The KML is looked up under the single name doc.kml; other .kml entries in the archive are
    // not considered.
    const zip_int64_t index = zip_name_locate(archive.get(), "doc.kml", 0);
    if (index < 0)
        return failed(tr("the archive holds no “doc.kml”."));
    // Declared after the archive, so it is destroyed first and the entry is closed before its
    // archive is discarded.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(
        zip_fopen_index(archive.get(), zip_uint64_t(index), 0), &zip_fclose);
    if (!entry)
        return failed(QString::fromLocal8Bit(zip_strerror(archive.get())));
    // Counted here as it unpacks: the header's size may lie.
    QByteArray data;
    char chunk[64 * 1024];
    for (;;) {
        // Read in 64 KiB chunks; the size check comes before each append, so the buffer never
        // grows past MaxInputBytes.
        const zip_int64_t read = zip_fread(entry.get(), chunk, sizeof chunk);
        if (read < 0)
            return failed(QString::fromLocal8Bit(zip_file_strerror(entry.get())));
        if (read == 0)
            break;
        if (data.size() + read > MaxInputBytes)
            return failed(tr("“doc.kml” unpacks to more than %1 MB.").arg(sizeLimitText()));
        data.append(chunk, qsizetype(read));
    }
    return data;
}

Result<QByteArray> readCapped(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("“%1” could not be read: %2").arg(path, file.errorString()), Unreadable);
    // Asking for one byte more than the cap tells an oversized file apart from one of exactly the
    // cap without reading it whole.
    QByteArray data = file.read(MaxInputBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Error(tr("“%1” could not be read: %2").arg(path, file.errorString()), Unreadable);
    if (data.size() > MaxInputBytes)
        return Error(tr("“%1” is larger than %2 MB, more than a location list can be.")
                         .arg(path, sizeLimitText()),
                     Unreadable);
    return data;
}

Result<ImportRows> readFile(const QString &path, Format format, const QLocale &locale)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    // The extension was lowercased, so .KMZ and .Csv take the same paths as their lowercase forms.
    if (extension == u"kmz") {
        auto document = readKmzDocument(path);
        if (!document)
            return document.error();
        return readKml(*document, locale, path);
    }
    auto bytes = readCapped(path);
    if (!bytes)
        return bytes.error();
    // Every extension other than csv and txt, not only kml, is read as KML.
    if (extension != u"csv" && extension != u"txt")
        return readKml(*bytes, locale, path);
    // The text encoding is detected from the bytes; a decoding failure keeps its message but is
    // reported as Unreadable.
    auto text = TextCodec::decodeDetected(*bytes, path);
    if (!text)
        return Error(text.errorMessage(), Unreadable);
    return readList(*text, format, extension, locale, path);
}

void toggleSelection(QList<ImportRow> &rows)
{
    for (ImportRow &row : rows)
        row.import = !row.import;
}

QList<Location *> insertRows(ObjectContext &context, const QList<ImportRow> &rows,
                             const QLocale &locale)
{
    QList<Location *> inserted;
    // Converts one coordinate to the stored form, or to an empty text when it is no finite number:
    // with separator ',' "52,5" becomes "52.5", while "1.234,5" holds a point and is rejected.
    const auto coordinate = [](QString text, QChar separator) -> QString {
        text = text.trimmed();
        if (separator != u'.') {
            if (text.contains(u'.'))
                return QString(); // a point where the row reads commas: no number
            text.replace(separator, u'.');
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok && std::isfinite(value) ? DegreeFloatConverter::storageText(value) : QString();
    };
    const auto text = [](const QString &value) {
        // A null value is stored as an empty, non-null text.
        return value.isNull() ? QStringLiteral("") : value;
    };
    // All inserts form one undo step; the group is ended after the loop whatever rows were
    // skipped.
    context.beginUndoGroup(tr("Import Locations"));
    for (const ImportRow &row : rows) {
        if (!row.import)
            continue;
        const QString lat = row.value(Lat);
        // The decimal separator is judged from the latitude alone and applied to the longitude
        // too: lat "52,5" makes ',' the separator for both, and a latitude with neither mark, such
        // as "52", falls back to the first character of the locale's decimal point.
        const QChar separator = lat.contains(u',') ? QChar(u',')
            : lat.contains(u'.')                   ? QChar(u'.')
                                                   : locale.decimalPoint().at(0);
        Location *location = Location::insert(context);
        // A location that could not be inserted is skipped and is missing from the returned list.
        if (!location)
            continue;
        location->setLocationName(row.value(Name));
        location->setCity(row.value(City));
        location->setLatitude(coordinate(lat, separator));
        location->setLongitude(coordinate(row.value(Lon), separator));
        // Only keys present in the row are written, so a simple-list or KML row leaves region,
        // habitat and the rest untouched.
        for (const QString &key : {QStringLiteral("region"), QStringLiteral("geoRange"),
                                   QStringLiteral("country"), QStringLiteral("habitat"),
                                   QStringLiteral("structure"), QStringLiteral("comment")}) {
            const auto found = row.fields.constFind(key);
            if (found != row.fields.cend())
                location->setAttributeValue(key, text(*found));
        }
        const auto habitatClass = row.fields.constFind(QStringLiteral("habitatClass"));
        if (habitatClass != row.fields.cend())
            location->setHabitatClass(habitatClass->trimmed().toLongLong());
        inserted.append(location);
    }
    context.endUndoGroup();
    return inserted;
}

} // namespace tessivar::LocationImport
