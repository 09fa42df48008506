/*
 * Parses a GPX file with a streaming XML reader into a tree of GeoObject nodes. GpxParse keeps the
 * open track, segment and point. A start tag creates a node, and its end tag hands it to its
 * container or to the top level. The text of time and ele elements is collected only while one is
 * open, then written into the current point. Whether the file ends, fails or is cancelled, finish
 * closes what is still open, so partial results keep their points.
 */
#include "locations/geodata/GpxReader.h"

#include "locations/geodata/GpxTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <charconv>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("GpxReader", text);
}

// The number a text starts with (after white space), 0 when it starts with none: "12.5 m"
// gives 12.5. Never depends on the locale.
template <typename T>
T leadingNumber(QStringView text)
{
    text = text.trimmed();
    // std::from_chars does not accept a leading plus sign, so it is dropped here.
    if (text.startsWith(u'+'))
        text = text.mid(1);
    char ascii[64];
    // At most 64 characters are copied, and anything not ASCII becomes '?'. from_chars stops at
    // the first character it cannot use, so "12.5 m" stops at the space.
    const qsizetype size = std::min<qsizetype>(text.size(), sizeof ascii);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        ascii[i] = c < 128 ? char(c) : '?';
    }
    T value = 0;
    const auto parsed = std::from_chars(ascii, ascii + size, value);
    // Text with no number at its start, such as "abc" or an empty attribute, fails to parse and
    // gives 0.
    return parsed.ec == std::errc() ? value : T(0);
}

// The parser's state while it walks one file: the nodes under construction and which
// element's text is being collected.
class GpxParse {
public:
    GpxParse(QIODevice &device, const QString &name) : m_xml(&device), m_name(name)
    {
        m_xml.setNamespaceProcessing(false);
    }

    GpxReadResult run(const CancellationToken &cancel, const GpxReader::Progress &progress)
    {
        QIODevice *device = m_xml.device();
        // A sequential device has no known size, so progress is then reported with a total of 0.
        const qint64 total = device->isSequential() ? 0 : device->size();
        qint64 tokens = 0;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            // The mask makes the cancel check and the progress call run once every 1024 tokens
            // rather than on each token.
            if ((++tokens & 0x3ff) == 0) {
                if (cancel.isCancelled()) {
                    m_xml.raiseError(tr("reading was cancelled"));
                    GpxReadError error = errorHere(m_xml.errorString());
                    error.cancelled = true;
                    return fail(std::move(error));
                }
                if (progress)
                    progress(device->pos(), total);
            }
            switch (token) {
            case QXmlStreamReader::DTD:
                // Refusing the declaration stops the read before any entity it defines could be
                // expanded.
                m_xml.raiseError(tr("a document type declaration is not accepted"));
                return fail(errorHere(m_xml.errorString()));
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                if (m_collecting != Collecting::None)
                    m_text += m_xml.text().trimmed();
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError())
            return fail(errorHere(m_xml.errorString()));
        if (progress)
            progress(total, total);
        return finish();
    }

private:
    GpxReadError errorHere(const QString &description) const
    {
        GpxReadError error;
        error.file = m_name;
        error.description = description;
        error.code = int(m_xml.error());
        error.line = m_xml.lineNumber();
        error.column = m_xml.columnNumber();
        return error;
    }

    std::unique_ptr<GeoObject> newPoint(GeoObject::Kind kind)
    {
        auto point = std::make_unique<GeoObject>(kind);
        const QXmlStreamAttributes attributes = m_xml.attributes();
        point->latitude = leadingNumber<double>(attributes.value(QLatin1String("lat")));
        point->longitude = leadingNumber<double>(attributes.value(QLatin1String("lon")));
        return point;
    }

    void startElement()
    {
        const QStringView name = m_xml.qualifiedName();
        if (name == u"trkpt") {
            m_point = newPoint(GeoObject::Kind::Point);
        } else if (name == u"wpt") {
            m_point = newPoint(GeoObject::Kind::Waypoint);
        } else if (name == u"trkseg") {
            m_segment = std::make_unique<GeoObject>(GeoObject::Kind::Segment);
            // A segment records its track as its parent before it is attached; outside a track the
            // parent is null.
            m_segment->parent = m_track.get();
        } else if (name == u"trk") {
            m_track = std::make_unique<GeoObject>(GeoObject::Kind::Track);
        } else if (name == u"time" || name == u"ele") {
            m_collecting = name == u"time" ? Collecting::Time : Collecting::Elevation;
            m_text.clear();
        }
    }

    void endElement()
    {
        const QStringView name = m_xml.qualifiedName();
        if (name == u"trkpt" || name == u"wpt") {
            if (m_point) {
                ++m_result.contents.pointCount;
                // Waypoints always go to the top level. Track points go into the open segment,
                // else the open track, else the top level.
                GeoObject *container = name == u"wpt" ? nullptr
                    : m_segment                        ? m_segment.get()
                                                       : m_track.get();
                if (container)
                    container->appendChild(std::move(m_point));
                else
                    m_result.contents.gpsPoints.push_back(std::move(m_point));
            }
        } else if (name == u"trkseg") {
            closeSegment();
        } else if (name == u"trk") {
            closeTrack();
        }
        // Moving a finished point into its container leaves m_point null, so a time or ele outside
        // a point, as in metadata, is collected and dropped.
        if (m_collecting == Collecting::Time) {
            if (m_point)
                m_point->timeMs = m_time.read(m_text);
        } else if (m_collecting == Collecting::Elevation) {
            if (m_point) {
                // A malformed height reads as 0 but still marks the file as having elevations.
                m_point->elevation = leadingNumber<float>(m_text);
                m_result.contents.hasElevation = true;
            }
        }
        // Any end tag stops collecting, so text after a nested element closes is not added.
        m_collecting = Collecting::None;
        m_text.clear();
    }

    void closeSegment()
    {
        if (!m_segment)
            return;
        if (m_track)
            m_track->appendChild(std::move(m_segment));
        else
            m_result.contents.gpsPoints.push_back(std::move(m_segment));
    }
    void closeTrack()
    {
        // A segment whose end tag is missing still lands in its track.
        closeSegment();
        if (m_track)
            m_result.contents.gpsPoints.push_back(std::move(m_track));
    }

    GpxReadResult finish()
    {
        // A file cut short keeps the points it finished, in their open track and segment.
        closeTrack();
        return std::move(m_result);
    }
    GpxReadResult fail(GpxReadError error)
    {
        // The error is kept alongside whatever finish collects, so callers get both.
        m_result.error.emplace(std::move(error));
        return finish();
    }

    enum class Collecting { None, Time, Elevation };

    QXmlStreamReader m_xml;
    QString m_name;
    GpxTime m_time;
    GpxReadResult m_result;
    std::unique_ptr<GeoObject> m_track;
    std::unique_ptr<GeoObject> m_segment;
    std::unique_ptr<GeoObject> m_point;
    Collecting m_collecting = Collecting::None;
    QString m_text;
};

} // namespace

QString GpxReadError::message() const
{
    // line is 0 for errors raised before reading, which then carry no position.
    if (line > 0)
        return tr("%1: line %2, column %3: %4").arg(file).arg(line).arg(column).arg(description);
    return tr("%1: %2").arg(file, description);
}

GpxReadResult GpxReader::read(QIODevice &device, const QString &name,
                              const CancellationToken &cancel, const Progress &progress)
{
    return GpxParse(device, name).run(cancel, progress);
}

GpxReadResult GpxReader::readFile(const QString &path, const CancellationToken &cancel,
                                  const Progress &progress)
{
    const auto refused = [&path](const QString &description) {
        GpxReadResult result;
        result.error = GpxReadError{path, description};
        return result;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return refused(tr("is a folder, not a GPS file"));
    // The size check runs only for an existing file; a missing path falls through to open(), whose
    // error text gives the reason. The message shows MaxFileBytes in megabytes, i.e. 256.
    if (info.exists() && info.size() > MaxFileBytes)
        return refused(tr("the file is larger than %1 MB").arg(MaxFileBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(file.errorString());
    return read(file, path, cancel, progress);
}

} // namespace tessivar
