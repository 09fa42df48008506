/*
 * Turns a list of entry maps into a KML Document of point placemarks. writeDocument is the one
 * writer that both the file form and the byte form hand to KmlRoot. Each entry becomes a Placemark
 * with a name, an optional description and a Point whose coordinates text is copied as given. A
 * description is first checked by isElement: a single well-formed root element is re-emitted token
 * by token under a description element, while anything else is written as escaped text.
 */
#include "locations/geodata/EVKMLExporter.h"

#include "base/KmlRoot.h"

#include <QVariantMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tessivar {

namespace {

// Whether `fragment` is one well-formed element without a document type.
bool isElement(const QString &fragment)
{
    // Only top-level elements are counted: skipCurrentElement jumps past each root's contents, so
    // nested elements never add to roots.
    QXmlStreamReader reader(fragment);
    int roots = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token == QXmlStreamReader::StartElement) {
            ++roots;
            reader.skipCurrentElement();
        }
    }
    // Both must hold: a reader error from malformed or truncated markup, or zero or several roots,
    // sends the fragment down the plain-text path.
    return !reader.hasError() && roots == 1;
}

// The fragment's root element as "description": its attributes and, token by token, its
// contents.
void writeDescription(QXmlStreamWriter &xml, const QString &fragment)
{
    // In the fallback the whole fragment, tags included, becomes the description's text, and the
    // writer escapes its markup characters.
    if (!isElement(fragment)) {
        xml.writeTextElement(QStringLiteral("description"), fragment);
        return;
    }
    QXmlStreamReader reader(fragment);
    // depth counts the fragment's open elements; depth 1 is the root, which is renamed to
    // description but keeps its attributes.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        case QXmlStreamReader::StartElement:
            // Post-increment: the test sees the depth before this element, so only the root (0 to
            // 1) takes the rename branch.
            if (depth++ == 0) {
                xml.writeStartElement(QStringLiteral("description"));
                xml.writeAttributes(reader.attributes());
            } else {
                xml.writeCurrentToken(reader);
            }
            break;
        case QXmlStreamReader::EndElement:
            // Pre-decrement: only the root's end tag closes description; inner end tags are copied
            // as they are.
            if (--depth == 0)
                xml.writeEndElement();
            else
                xml.writeCurrentToken(reader);
            break;
        // Text, CDATA, comments and the like are copied only inside the root; anything at depth 0
        // around it is dropped.
        default:
            if (depth > 0)
                xml.writeCurrentToken(reader);
            break;
        }
    }
}

} // namespace

// Every entry gets a Placemark even when it is not a map or lacks keys: toMap then gives an empty
// map, and name and coordinates become empty texts.
void EVKMLExporter::writeDocument(QXmlStreamWriter &xml, const QVariantList &entries)
{
    xml.writeStartElement(QStringLiteral("Document"));
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"), entry.value(QStringLiteral("name")).toString());
        // Without the key no description element is written; an empty value still goes through
        // isElement, finds no root and becomes an empty text element.
        const auto description = entry.constFind(QStringLiteral("description"));
        if (description != entry.cend())
            writeDescription(xml, description->toString());
        xml.writeStartElement(QStringLiteral("Point"));
        xml.writeTextElement(QStringLiteral("coordinates"),
                             entry.value(QStringLiteral("coordinates")).toString());
        // Closes Point, then Placemark.
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

Status EVKMLExporter::createKMLWithData(const QVariantList &entries, const QString &path)
{
    return KmlRoot::save(path, [&](QXmlStreamWriter &xml) { writeDocument(xml, entries); });
}

QByteArray EVKMLExporter::kmlData(const QVariantList &entries)
{
    return KmlRoot::toBytes([&](QXmlStreamWriter &xml) { writeDocument(xml, entries); });
}

} // namespace tessivar
