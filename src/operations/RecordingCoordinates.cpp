#include "operations/RecordingCoordinates.h"

#include "base/KmlRoot.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/ZoneClock.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

namespace tessivar::RecordingCoordinates {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingCoordinates", text);
}

// A plain decimal ("-11.25": an optional minus, digits, an optional fraction) as a number, read
// straight from its characters; nothing when the text has any other form. Both this and
// QString::toDouble round to the nearest double, so they agree; this one costs a fraction.
std::optional<double> plainDecimal(QStringView text)
{
    constexpr qsizetype Longest = 40;
    char ascii[Longest];
    const qsizetype size = text.size();
    if (size == 0 || size > Longest)
        return std::nullopt;
    const qsizetype first = text.front() == u'-' ? 1 : 0;
    qsizetype dot = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            ascii[i] = char(c);
        else if (i == 0 && first == 1)
            ascii[i] = '-';
        else if (c == u'.' && dot < 0 && i > first && i + 1 < size)
            ascii[i] = '.', dot = i;
        else
            return std::nullopt;
    }
    if (size == first)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + size, value);
    if (error != std::errc() || end != ascii + size)
        return std::nullopt;
    return value;
}

double degrees(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const std::optional<double> plain = plainDecimal(trimmed))
        return *plain;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? value : 0.0;
}

// The abbreviations of each recording's species, each followed by `separator`, in the order
// of the species set; one text per entry of `recordings`. Read in a few queries when the
// context holds no unsaved change (the stored rows are then the truth); one list per
// recording otherwise.
QList<QString> speciesAbbrevs(const QList<Recording *> &recordings, QChar separator = u' ')
{
    QList<QString> names(recordings.size());
    ObjectContext *context = recordings.isEmpty() ? nullptr : recordings.first()->context();
    // Primary key and place of each recording read from the stored rows, by key: each query
    // then walks one stretch of the recording index, and its rows (by recording) meet the
    // places in one pass instead of a hash look-up per row.
    QList<std::pair<qint64, qsizetype>> stored;
    QList<qsizetype> oneByOne;
    const bool readStored = context && !context->hasChanges();
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        const Recording *recording = recordings.at(i);
        const ObjectId id = recording->objectId();
        if (readStored && recording->context() == context && !id.isTemporary())
            stored.append({id.primaryKey(), i});
        else
            oneByOne << i;
    }
    std::sort(stored.begin(), stored.end());
    constexpr qsizetype Chunk = 5000;
    for (qsizetype from = 0; from < stored.size(); from += Chunk) {
        const qsizetype to = std::min(from + Chunk, stored.size());
        FetchRequest request(Species::EntityName);
        request.whereSql = QStringLiteral("t0.\"myRecording\" IN (%1)")
                               .arg(QStringList(to - from, QStringLiteral("?")).join(u','));
        for (qsizetype i = from; i < to; ++i)
            request.bindings << stored.at(i).first;
        // By recording first, so that the look-up walks the recording index; within one
        // recording by primary key, the order of its species set.
        request.sortDescriptors = {SortDescriptor{QStringLiteral("myRecording")}};
        const auto rows = context->fetchValues(
            request, {QStringLiteral("myRecording"), QStringLiteral("myTaxon.abbrev")});
        if (!rows) {
            // Read them one recording at a time instead.
            for (qsizetype i = from; i < to; ++i)
                oneByOne << stored.at(i).second;
            continue;
        }
        qsizetype at = from;
        for (const QVariantList &row : *rows) {
            const qint64 key = row.at(0).value<ObjectId>().primaryKey();
            while (at < to && stored.at(at).first < key)
                ++at;
            const QString abbrev = row.at(1).toString() + separator;
            // A recording listed twice takes its species at each place.
            for (qsizetype i = at; i < to && stored.at(i).first == key; ++i)
                names[stored.at(i).second] += abbrev;
        }
    }
    for (qsizetype i : std::as_const(oneByOne)) {
        QString &name = names[i];
        for (const Species *species : recordings.at(i)->mySpecies()) {
            const Taxon *taxon = species->myTaxon();
            name += (taxon ? taxon->abbrev() : QString()) + separator;
        }
    }
    return names;
}

// `abbrevs`: the recording's species abbreviations (speciesAbbrevs), used unstyled only.
QString placemarkName(const Recording &recording, KmlStyle style, const QString &abbrevs)
{
    if (style == KmlStyle::Styled)
        return recording.speciesCache();
    if (!recording.speciesCount())
        return QStringLiteral("No species");
    return abbrevs;
}

// "yyyy-MM-dd HH:mm:ss +0000" of `time` in UTC; empty for an invalid time.
QString utcStamp(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const qint64 seconds = time.toSecsSinceEpoch();
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const QDate day = QDate(1970, 1, 1).addDays(days);
    return QString::asprintf("%04d-%02d-%02d ", day.year(), day.month(), day.day())
           + ZoneClock::dayClock(seconds) + QStringLiteral(" +0000");
}

QString placemarkDescription(const Recording &recording, KmlStyle style, ZoneClock &zone)
{
    const QString clock = zone.clockText(recording.recordingTime());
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
    return KmlRoot::pointCoordinates(degrees(recording.longitude()), degrees(recording.latitude()));
}

void writeDocument(QXmlStreamWriter &xml, const QList<Recording *> &recordings, KmlStyle style,
                   const QTimeZone &localZone)
{
    ZoneClock zone(localZone);
    const QList<QString> abbrevs =
        style == KmlStyle::Unstyled ? speciesAbbrevs(recordings) : QList<QString>();
    KmlRoot::writeDocumentHead(
        xml, QStringLiteral("Export from Tessivar"),
        QStringLiteral("Recording coordinates were exported from Tessivar"));
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        const Recording *recording = recordings.at(i);
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"),
                             placemarkName(*recording, style, abbrevs.value(i)));
        xml.writeTextElement(QStringLiteral("description"),
                             placemarkDescription(*recording, style, zone));
        // The element name is not standard KML, but readers of our files expect it.
        xml.writeTextElement(QStringLiteral("timestamp"), utcStamp(recording->recordingTime()));
        xml.writeStartElement(QStringLiteral("Point"));
        xml.writeTextElement(QStringLiteral("coordinates"), coordinates(*recording));
        xml.writeEndElement();
        xml.writeEndElement();
    }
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

QList<QString> speciesAbbreviations(const QList<Recording *> &recordings, QChar separator)
{
    return speciesAbbrevs(recordings, separator);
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
    KmlRoot::write(device, [&](QXmlStreamWriter &xml) {
        writeDocument(xml, recordings, style, localZone);
    });
}

Status saveKml(const QString &path, const QList<Recording *> &recordings, KmlStyle style,
               const QTimeZone &localZone)
{
    return KmlRoot::save(path, [&](QXmlStreamWriter &xml) {
        writeDocument(xml, recordings, style, localZone);
    });
}

} // namespace tessivar::RecordingCoordinates
