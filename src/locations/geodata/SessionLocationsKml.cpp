/*
 * Writes the locations of sessions as KML; kmlData and save share writeDocument and differ only in
 * where KmlRoot sends the result.
 */
#include "locations/geodata/SessionLocationsKml.h"

#include "base/KmlRoot.h"
#include "model/Location.h"
#include "model/Session.h"

#include <QCoreApplication>
#include <QSet>
#include <QXmlStreamWriter>

namespace tessivar::SessionLocationsKml {

namespace {

void writeDocument(QXmlStreamWriter &xml, const QList<Session *> &sessions)
{
    KmlRoot::writeDocumentHead(
        xml, QCoreApplication::translate("SessionLocationsKml", "Export from Tessivar"),
        QCoreApplication::translate("SessionLocationsKml",
                                    "Recording coordinates were exported from Tessivar"));
    QSet<const Location *> written;
    for (const Session *session : sessions) {
        const Location *location = session->myLocation();
        // A location is recognised by its address, so sessions sharing one Location object produce
        // one placemark.
        if (!location || written.contains(location))
            continue;
        // The location is marked as written before its coordinates are checked, so one with
        // unreadable coordinates is tried once and skipped for later sessions.
        written.insert(location);
        bool latOk = false;
        bool lonOk = false;
        const double latitude = location->latitude().trimmed().toDouble(&latOk);
        const double longitude = location->longitude().trimmed().toDouble(&lonOk);
        if (!latOk || !lonOk)
            continue;
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"), location->displayName());
        xml.writeTextElement(QStringLiteral("description"), QString());
        xml.writeStartElement(QStringLiteral("Point"));
        // KML gives longitude before latitude.
        xml.writeTextElement(QStringLiteral("coordinates"),
                             KmlRoot::pointCoordinates(longitude, latitude));
        xml.writeEndElement();
        xml.writeEndElement();
    }
}

} // namespace

QByteArray kmlData(const QList<Session *> &sessions)
{
    return KmlRoot::toBytes([&](QXmlStreamWriter &xml) { writeDocument(xml, sessions); });
}

Status save(const QString &path, const QList<Session *> &sessions)
{
    return KmlRoot::save(path, [&](QXmlStreamWriter &xml) { writeDocument(xml, sessions); });
}

} // namespace tessivar::SessionLocationsKml
