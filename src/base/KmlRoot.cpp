#include "base/KmlRoot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace tessivar::KmlRoot {

void writeDocumentHead(QXmlStreamWriter &xml, const QString &name, const QString &description)
{
    xml.writeStartElement(QStringLiteral("Document"));
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("pathStyle"));
    xml.writeStartElement(QStringLiteral("LineStyle"));
    xml.writeTextElement(QStringLiteral("color"), QStringLiteral("#990000ff"));
    xml.writeTextElement(QStringLiteral("width"), QStringLiteral("6"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("name"), name);
    xml.writeTextElement(QStringLiteral("description"), description);
}

QString pointCoordinates(double longitude, double latitude)
{
    return QString::asprintf("%f,%f", double(float(longitude)), double(float(latitude)));
}

bool write(QIODevice &device, const Body &body)
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeDefaultNamespace(QString::fromLatin1(Namespace));
    xml.writeStartElement(QStringLiteral("kml"));
    if (body)
        body(xml);
    xml.writeEndDocument();
    return !xml.hasError();
}

QByteArray toBytes(const Body &body)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer, body);
    return buffer.data();
}

Status save(const QString &path, const Body &body)
{
    const auto failed = [&path](const QString &reason) {
        return Error(QCoreApplication::translate("KmlRoot", "%1: %2").arg(path, reason));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (!write(file, body) || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace tessivar::KmlRoot
