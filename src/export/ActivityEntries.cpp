/*
 * Turns sessions into entries for posting to a server and builds each request body. entryFor fills
 * an entry's JSON fields from the session, its location and its details, and fillPostArray
 * collects these and counts the sessions left out for skippedText. setPrecision and
 * setAuditingLevel rewrite fields of entries already built. summaries counts, per session and
 * taxon, the distinct recordings, their total length and their active minutes, and requestBody
 * merges these with an entry's fields. SetupSteps tracks a 1-based position through a run of
 * steps, and installationIdentifier makes and stores a random id on first use.
 */
#include "export/ActivityEntries.h"

#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "services/Preferences.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace tessivar::ActivityEntries {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ActivityEntries", text);
}

// Calendar year, never the week-based one, in the user's zone.
QString dateTimeText(const QDateTime &moment, const QTimeZone &zone)
{
    // An invalid moment yields an empty string, so the field is still sent, only empty.
    if (!moment.isValid())
        return QString();
    return moment.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateText(const QDateTime &moment, const QTimeZone &zone)
{
    if (!moment.isValid())
        return QString();
    return moment.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd"));
}

double degrees(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Empty or unparseable text becomes 0.0, so a location without coordinates posts 0, 0.
    return ok ? value : 0.0;
}

} // namespace

QString coordinateText(double degrees, Precision precision)
{
    switch (precision) {
    case Precision::OneDecimal:
        return QString::asprintf("%.1f", degrees);
    case Precision::TwoDecimals:
        return QString::asprintf("%.2f", degrees);
    case Precision::Full:
        break;
    }
    // Full precision uses printf's %f, which writes six decimals, such as 48.137154; OneDecimal
    // would give 48.1.
    return QString::asprintf("%f", degrees);
}

QString cleanedText(const QString &text, const QString &absent)
{
    // Empty text is replaced by the given label, so habitat and structure always carry some text.
    if (text.isEmpty())
        return absent;
    QString cleaned = text;
    // Each double quote becomes two acute accents.
    return cleaned.replace(QLatin1Char('"'), QStringLiteral("\u00b4\u00b4"));
}

std::optional<Entry> entryFor(const Session &session, const Options &options)
{
    const Location *location = session.myLocation();
    // A session is left out when it has no location, when inActivityDB is true (a missing value
    // counts as false), or when its habitat class is missing or 0.
    if (!location || session.inActivityDB().value_or(false)
        || location->habitatClass().value_or(0) == 0)
        return std::nullopt;
    Entry entry;
    entry.session = session.objectId();
    entry.location = location->objectId();
    entry.filecode = session.filecode();
    entry.standortName = location->displayName();
    // This date is shown to the user in the locale's short format and is not among the fields
    // sent.
    entry.sampleDateText = QLocale().toString(session.sampledate().toTimeZone(options.zone).date(),
                                              QLocale::ShortFormat);
    entry.latOrig = degrees(location->latitude());
    entry.lonOrig = degrees(location->longitude());
    QJsonObject &f = entry.fields;
    f.insert(QStringLiteral("eintrag_am"), dateTimeText(options.now, options.zone));
    f.insert(QStringLiteral("datum"), dateText(session.sampledate(), options.zone));
    f.insert(QStringLiteral("startzeit"), dateTimeText(session.starttime(), options.zone));
    f.insert(QStringLiteral("stoppzeit"), dateTimeText(session.stoptime(), options.zone));
    // Without details, sunset and sunrise are still sent as empty strings, while threshold,
    // quality and posttrigger are left out.
    if (const SessionDetails *details = session.myDetails()) {
        f.insert(QStringLiteral("sonunt"), dateTimeText(details->sunset(), options.zone));
        f.insert(QStringLiteral("sonauf"), dateTimeText(details->sunrise(), options.zone));
        if (const auto v = details->threshold())
            f.insert(QStringLiteral("threshold"), double(*v));
        if (const auto v = details->quality())
            f.insert(QStringLiteral("quality"), double(*v));
        if (const auto v = details->posttrigger())
            f.insert(QStringLiteral("posttrigger"), double(*v));
    } else {
        f.insert(QStringLiteral("sonunt"), QString());
        f.insert(QStringLiteral("sonauf"), QString());
    }
    // These hold the full-precision numbers; requestBody later overwrites them with the rounded
    // lat/lon text.
    f.insert(QStringLiteral("lat_orig"), entry.latOrig);
    f.insert(QStringLiteral("lon_orig"), entry.lonOrig);
    f.insert(QStringLiteral("klassifikation"), double(location->habitatClass().value_or(0)));
    f.insert(QStringLiteral("habitat"), cleanedText(location->habitat(), tr("No habitat")));
    f.insert(QStringLiteral("struktur"),
             cleanedText(location->structure(), tr("No structure")));
    f.insert(QStringLiteral("kontrolliert"), options.auditingLevel);
    f.insert(QStringLiteral("hashString"), options.installationIdentifier);
    // lat and lon are text at the chosen precision, derived from the stored originals so that
    // setPrecision can redo them.
    f.insert(QStringLiteral("lat"), coordinateText(entry.latOrig, options.precision));
    f.insert(QStringLiteral("lon"), coordinateText(entry.lonOrig, options.precision));
    return entry;
}

Entries fillPostArray(const QList<Session *> &sessions, const Options &options)
{
    Entries result;
    for (const Session *session : sessions) {
        // Null pointers are dropped without being counted as skipped.
        if (!session)
            continue;
        if (std::optional<Entry> entry = entryFor(*session, options))
            result.entries << std::move(*entry);
        else
            ++result.skipped;
    }
    return result;
}

QString skippedText(int skipped)
{
    if (skipped <= 0)
        return QString();
    return tr("%1 sessions were skipped since no location was assigned to or they are "
              "already online. A location is mandatory for posting the data to the server.")
        .arg(skipped);
}

void setPrecision(QList<Entry> &entries, Precision precision)
{
    for (Entry &entry : entries) {
        // Rounding always starts from latOrig/lonOrig, so repeated changes of precision never
        // compound; insert replaces the old value.
        entry.fields.insert(QStringLiteral("lat"), coordinateText(entry.latOrig, precision));
        entry.fields.insert(QStringLiteral("lon"), coordinateText(entry.lonOrig, precision));
    }
}

void setAuditingLevel(QList<Entry> &entries, int level)
{
    for (Entry &entry : entries)
        entry.fields.insert(QStringLiteral("kontrolliert"), level);
}

int activeMinutes(const QList<QDateTime> &sortedTimes)
{
    int minutes = 0;
    QDateTime reference;
    for (const QDateTime &time : sortedTimes) {
        // Counts minute-long windows: a time opens a new window when it is at least 60 s after the
        // start of the last one. Times 0, 30, 59, 60 and 130 s open windows at 0, 60 and 130,
        // giving 3. The minutes == 0 test makes the first time open a window whatever the empty
        // reference is. An empty list gives 0.
        if (minutes == 0 || reference.msecsTo(time) >= 60'000) {
            ++minutes;
            reference = time;
        }
    }
    return minutes;
}

Result<QList<QList<TaxonSummary>>> summaries(ObjectContext &context,
                                            const QList<ObjectId> &sessions,
                                            const CancellationToken &token)
{
    // The taxa are fetched once; every session's summary then lists every taxon in that order,
    // with zeros for taxa the session never names.
    auto taxa = context.fetch(FetchRequest(Taxon::EntityName));
    if (!taxa)
        return taxa.error();
    QList<QList<TaxonSummary>> all;
    all.reserve(sessions.size());
    for (const ObjectId &id : sessions) {
        // On cancellation the whole result is an empty list, never a partial one.
        if (token.isCancelled())
            return QList<QList<TaxonSummary>>();
        struct Hit {
            QDateTime time;
            double length = 0;
        };
        // Per taxon, each recording once, however often it names the taxon.
        QHash<ObjectId, QHash<ObjectId, Hit>> byTaxon;
        // An invalid id gets a summary whose counts are all zero.
        if (id.isValid()) {
            FetchRequest request(Species::EntityName);
            request.whereSql = QStringLiteral(
                "t0.\"myTaxon\" IS NOT NULL AND t0.\"myRecording\" IN "
                "(SELECT \"Z_PK\" FROM \"Recording\" WHERE \"mySession\" = ?)");
            // A temporary id binds 0 in place of a primary key.
            request.bindings = {id.isTemporary() ? qint64(0) : id.primaryKey()};
            // Unsaved species and recordings are judged in memory.
            request.matches = [id](const ManagedObject &object) {
                const auto *species = dynamic_cast<const Species *>(&object);
                const Recording *recording = species ? species->myRecording() : nullptr;
                return species && species->myTaxon() && recording && recording->mySession()
                       && recording->mySession()->objectId() == id;
            };
            request.relationshipPaths = {QStringLiteral("myRecording")};
            auto rows = context.fetchValues(
                request, {QStringLiteral("myTaxon"), QStringLiteral("myRecording"),
                          QStringLiteral("myRecording.recordingTime"),
                          QStringLiteral("myRecording.length")});
            if (!rows)
                return rows.error();
            for (const QVariantList &row : std::as_const(*rows)) {
                const ObjectId taxon = row.at(0).value<ObjectId>();
                const ObjectId recording = row.at(1).value<ObjectId>();
                // Keying by recording replaces an earlier hit of the same recording, so it counts
                // once toward aufnahmen and sekunden.
                byTaxon[taxon].insert(recording,
                                      Hit{row.at(2).toDateTime(), row.at(3).toDouble()});
            }
        }
        QList<TaxonSummary> summary;
        summary.reserve(taxa->size());
        for (const ManagedObject *object : std::as_const(*taxa)) {
            const auto *taxon = dynamic_cast<const Taxon *>(object);
            if (!taxon)
                continue;
            TaxonSummary s;
            s.kuerzel = taxon->abbrev();
            const auto found = byTaxon.constFind(taxon->objectId());
            if (found != byTaxon.constEnd()) {
                QList<QDateTime> times;
                for (const Hit &hit : *found) {
                    times << hit.time;
                    s.sekunden += hit.length;
                }
                // activeMinutes needs ascending times, and QHash gives them in no particular
                // order.
                std::sort(times.begin(), times.end());
                s.aufnahmen = int(found->size());
                s.minuten = activeMinutes(times);
            }
            summary << s;
        }
        all << summary;
    }
    return all;
}

QByteArray requestBody(const Entry &entry, const QList<TaxonSummary> &summary)
{
    int total = 0;
    QJsonArray species;
    for (const TaxonSummary &s : summary) {
        total += s.aufnahmen;
        species.append(QJsonObject{{QStringLiteral("kuerzel"), s.kuerzel},
                                   {QStringLiteral("aufnahmen"), s.aufnahmen},
                                   {QStringLiteral("sekunden"), s.sekunden},
                                   {QStringLiteral("minuten"), s.minuten}});
    }
    // A copy, so the stored entry keeps its full-precision lat_orig and lon_orig.
    QJsonObject sent = entry.fields;
    sent.insert(QStringLiteral("anzahl_gesamt"), total);
    // The sent lat_orig and lon_orig take the rounded lat/lon text.
    sent.insert(QStringLiteral("lat_orig"), sent.value(QStringLiteral("lat")));
    sent.insert(QStringLiteral("lon_orig"), sent.value(QStringLiteral("lon")));
    // The entry goes out as a one-element array.
    const QByteArray json = QJsonDocument(QJsonArray{sent}).toJson(QJsonDocument::Indented);
    const QByteArray arten = QJsonDocument(species).toJson(QJsonDocument::Indented);
    // A form body that begins with '&', with each value percent-encoded; originator is the
    // session's object id as text.
    return "&json=" + QUrl::toPercentEncoding(QString::fromUtf8(json)) + "&arten="
           + QUrl::toPercentEncoding(QString::fromUtf8(arten)) + "&originator="
           + QUrl::toPercentEncoding(entry.session.toString());
}

QString SetupSteps::label() const
{
    return QStringLiteral("%1 / %2").arg(position).arg(count);
}

QString SetupSteps::nextTitle() const
{
    // At the last step the button reads Finish instead of Next.
    return position >= count ? tr("Finish") : tr("Next");
}

SetupSteps::Step SetupSteps::next()
{
    // At the last step, next() reports Finished without moving, so the position never passes
    // count.
    if (position >= count)
        return Step::Finished;
    ++position;
    return Step::Moved;
}

SetupSteps::Step SetupSteps::previous()
{
    // The position never goes below 1.
    if (position <= 1)
        return Step::Refused;
    --position;
    return Step::Moved;
}

QString installationIdentifier(Preferences &preferences)
{
    const QString key = QStringLiteral("InstallationIdentifier");
    QString id = preferences.value(key).toString();
    // An empty value means none has been stored yet; the new id is saved, so later calls return
    // the same one.
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences.setValue(key, id);
    }
    return id;
}

} // namespace tessivar::ActivityEntries
