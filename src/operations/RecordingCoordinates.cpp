#include "operations/RecordingCoordinates.h"

#include "mainwindow/DocumentSelection.h"
#include "mainwindow/EVDocument.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QVariantMap>
#include <QXmlStreamWriter>

namespace tessivar::RecordingCoordinates {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingCoordinates", text);
}

double degrees(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

QString placemarkName(const Recording &recording, KmlStyle style)
{
    if (style == KmlStyle::Styled)
        return recording.speciesCache();
    if (!recording.speciesCount())
        return QStringLiteral("No species");
    QString name;
    for (const Species *species : recording.mySpecies()) {
        const Taxon *taxon = species->myTaxon();
        name += (taxon ? taxon->abbrev() : QString()) + QLatin1Char(' ');
    }
    return name;
}

QString placemarkDescription(const Recording &recording, KmlStyle style, const QTimeZone &zone)
{
    const QDateTime time = recording.recordingTime();
    const QString clock =
        time.isValid() ? time.toTimeZone(zone).toString(QStringLiteral("HH:mm:ss")) : QString();
    const QString length = QString::asprintf("%0.2f", double(recording.length().value_or(0)));
    const bool styled = style == KmlStyle::Styled;
    QString text;
    if (!recording.speciesCache().isNull())
        text = (styled ? QStringLiteral("File %1\n") : QStringLiteral("%1 "))
                   .arg(recording.filename());
    text += (styled ? QStringLiteral("Time %1 , %2s") : QStringLiteral("%1 , %2s"))
                .arg(clock, length);
    return text;
}

QString coordinates(const Recording &recording)
{
    return QString::asprintf("%f,%f", double(float(degrees(recording.longitude()))),
                             double(float(degrees(recording.latitude()))));
}

} // namespace

void setCoordinatesFromLocation(EVDocument &document)
{
    for (Recording *recording : document.selection()->selectedRecordingRecords()) {
        const Session *session = recording->mySession();
        const Location *location = session ? session->myLocation() : nullptr;
        recording->setLatitude(location ? location->latitude() : QString());
        recording->setLongitude(location ? location->longitude() : QString());
    }
}

QVariantList mapMarkers(const QList<Recording *> &recordings)
{
    QVariantList markers;
    for (const Recording *recording : recordings) {
        const double latitude = degrees(recording->latitude());
        const double longitude = degrees(recording->longitude());
        if (latitude != 0 && longitude != 0)
            markers << QVariantMap{{QStringLiteral("lat"), latitude},
                                   {QStringLiteral("lon"), longitude}};
    }
    return markers;
}

void writeKml(QIODevice &device, const QList<Recording *> &recordings, KmlStyle style,
              const QTimeZone &localZone)
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeStartElement(QStringLiteral("Document"));
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("pathStyle"));
    xml.writeStartElement(QStringLiteral("LineStyle"));
    xml.writeTextElement(QStringLiteral("color"), QStringLiteral("#990000ff"));
    xml.writeTextElement(QStringLiteral("width"), QStringLiteral("6"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Export from Tessivar"));
    xml.writeTextElement(QStringLiteral("description"),
                         QStringLiteral("Recording coordinates were exported from Tessivar"));
    for (const Recording *recording : recordings) {
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"), placemarkName(*recording, style));
        xml.writeTextElement(QStringLiteral("description"),
                             placemarkDescription(*recording, style, localZone));
        // The element name is not standard KML, but readers of our files expect it.
        const QDateTime time = recording->recordingTime();
        xml.writeTextElement(
            QStringLiteral("timestamp"),
            time.isValid()
                ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u" +0000"
                : QString());
        xml.writeStartElement(QStringLiteral("Point"));
        xml.writeTextElement(QStringLiteral("coordinates"), coordinates(*recording));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
}

Status saveKml(const QString &path, const QList<Recording *> &recordings, KmlStyle style,
               const QTimeZone &localZone)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error(tr("%1: %2").arg(path, file.errorString()));
    writeKml(file, recordings, style, localZone);
    if (file.error() != QFileDevice::NoError || !file.commit())
        return Error(tr("%1: %2").arg(path, file.errorString()));
    return Status();
}

} // namespace tessivar::RecordingCoordinates
