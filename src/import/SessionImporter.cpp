/*
 * Turns session import records into stored sessions inside one undo group. importSessions opens
 * the undo group and stops the list from selecting inserted objects, then hands each record to
 * importOne. importOne reads the dates, builds the Session, its SessionDetails, temperature
 * readings, project and location links, sun times and Recording objects, and saves the context. A
 * corrupted record becomes an alert and the loop moves on, while a failed insertion or save stops
 * the loop with that error. After all records are handled, publishNewSessions adds the new ids to
 * the selection, the list and the Last Import filter, and the undo group is closed before a final
 * save.
 */
#include "import/SessionImporter.h"


#include "import/ImportLog.h"
#include "import/LogFields.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "model/EVSunTimes.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tessivar {

namespace {

// Translates in the "SessionImporter" context, so the strings in this file share the class's
// translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("SessionImporter", text);
}

// The session's three dates, from the record's text; none when the record is corrupted.
struct SessionDates {
    QDateTime sampledate;
    QDateTime starttime;
    QDateTime stoptime;
};

// A day of "dd.MM.yy" (year 2000 + value); parts are read by their leading digits.
QDate dayOf(const QStringList &parts)
{
    // Parts are day, month and two-digit year: "05.07.21" gives QDate(2021, 7, 5). A value out of
    // range gives an invalid QDate, which datesOf rejects.
    return QDate(2000 + LogFields::intValue(parts.at(2)), LogFields::intValue(parts.at(1)),
                 LogFields::intValue(parts.at(0)));
}

// Hour and minute of a time; further parts are ignored.
QTime clockOf(const QStringList &parts)
{
    // "14:30:00" gives QTime(14, 30). Seconds are never read.
    return QTime(LogFields::intValue(parts.at(0)), LogFields::intValue(parts.at(1)));
}

// Returns nothing in these cases: the end date is null, a date has fewer than three parts, the
// start time has fewer than two, the end time has fewer than three, or any part does not form a
// valid date or time. All three results are built in zone.
std::optional<SessionDates> datesOf(const SessionImportRecord &record, const QTimeZone &zone)
{
    const QStringList startDay = record.startdate.split(u'.');
    const QStringList startClock = record.starttime.split(u':');
    const QStringList endDay = record.enddate.split(u'.');
    const QStringList endClock = record.endtime.split(u':');
    // A null text splits into one empty part.
    if (record.enddate.isNull() || endDay.size() < 3 || endClock.size() < 3
        || startDay.size() < 3 || startClock.size() < 2)
        return std::nullopt;
    const QDate start = dayOf(startDay);
    const QDate end = dayOf(endDay);
    const QTime startTime = clockOf(startClock);
    const QTime stopTime = clockOf(endClock);
    if (!start.isValid() || !end.isValid() || !startTime.isValid() || !stopTime.isValid())
        return std::nullopt;
    // The sample date is noon of the start day, so its calendar day and daylight-saving state do
    // not depend on the clock times. The stop time uses the end day, so a session running past
    // midnight ends on the next date.
    return SessionDates{QDateTime(start, QTime(12, 0), zone), QDateTime(start, startTime, zone),
                        QDateTime(end, stopTime, zone)};
}

// A reading's date and time with seconds dropped and the shift added to the clock, as a
// local date; invalid when the text cannot be read.
QDateTime readingDate(const TemperatureReading &reading, int shift, const QTimeZone &zone)
{
    const QDate day = LogFields::parseDate(reading.date);
    const QTime clock = LogFields::parseTime(reading.time);
    if (!day.isValid() || !clock.isValid())
        return {};
    // UTC is used only for arithmetic, because it has no gaps: 23:30 with a shift of +3600 becomes
    // 00:30 of the next day. The resulting date and clock are then read again as local time in
    // zone.
    const QDateTime wall =
        QDateTime(day, QTime(clock.hour(), clock.minute()), QTimeZone::utc()).addSecs(shift);
    return QDateTime(wall.date(), wall.time(), zone);
}

// Coordinates are stored as text. Surrounding blanks are ignored, and text that does not parse
// gives nothing, which makes importOne skip the sun times.
std::optional<float> coordinate(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

// Carried as Error codes. importSessions skips only Corrupted records, with an alert; Save stops
// the whole run.
enum class Failure { Corrupted = 1, Save = 2 };

} // namespace

SessionImporter::SessionImporter(EVDocument &document, SessionListSide *list)
    : m_document(document), m_list(list)
{
}

// A sample date in January read in July, in a zone with summer time, gives summerNow true and
// summerThen false, so the result is +3600.
int SessionImporter::daylightSavingShift(const QDateTime &date, const QDateTime &now,
                                         const QTimeZone &zone)
{
    const bool summerNow = zone.isDaylightTime(now);
    const bool summerThen = zone.isDaylightTime(date);
    if (summerNow == summerThen)
        return 0;
    return summerNow ? 3600 : -3600;
}

// Its text is also the Error text importOne returns for a corrupted record, so the alert and the
// error read the same.
ImportAlert SessionImporter::corruptedRecordAlert(const SessionImportRecord &record)
{
    return {tr("Internal Import Error"),
            tr("Data of a session is corrupted and the session for start date %1 will not be "
               "created!")
                .arg(record.startdate)};
}

// Merges the sessions into the selection's session set without duplicates, passes them to the list
// when there is a list and the sessions are not empty, rebuilds the Last Import filter for now,
// and rearranges, selects and scrolls the list. The filter and the list order are refreshed even
// when no session was made.
void SessionImporter::publishNewSessions(EVDocument &document, SessionListSide *list,
                                         const QList<ObjectId> &sessions, const QDateTime &now)
{
    if (DocumentSelection *selection = document.selection()) {
        QList<ObjectId> listed = selection->sessionSet();
        for (const ObjectId &id : std::as_const(sessions))
            if (!listed.contains(id))
                listed.append(id);
        // Passes back the current source, so only the membership of the set changes.
        selection->setSessionSet(selection->sessionSetSource(), listed);
    }
    if (list && !sessions.isEmpty())
        list->addSessions(sessions);

    if (Group *lastImport = document.lastImport()) {
        // When the predicate cannot be archived, the group keeps its old filter and the failure is
        // only logged.
        auto filter = archivePredicate(
            SessionSetBuilder::predicateForLastImport(now));
        if (filter)
            lastImport->setFilterPredicate(*filter);
        else
            qCWarning(lcImport) << filter.errorMessage();
    }
    if (list) {
        list->rearrangeSessions();
        if (!sessions.isEmpty())
            list->selectSessions(sessions);
        list->scrollToLastSelectedSession();
    }
}

SessionImportOutcome SessionImporter::importSessions(const QList<SessionImportRecord> &records)
{
    // The zone and the current time of the whole run come from the document's environment when it
    // has one, otherwise from the system's.
    ObjectContext &context = *m_document.managedObjectContext();
    const std::shared_ptr<const ModelEnvironment> environment =
        m_document.settings().environment ? m_document.settings().environment
                                          : ModelEnvironment::system();
    SessionImportOutcome outcome;

    // However the import ends, the list selects inserted sessions again afterwards and the
    // undo step is closed.
    struct Guard {
        SessionListSide *list;
        ObjectContext &context;
        bool open = true;
        void close()
        {
            if (!open)
                return;
            open = false;
            context.endUndoGroup();
            if (list)
                list->setSelectsInsertedObjects(true);
        }
        ~Guard() { close(); }
    } guard{m_list, context};
    // Switched off for the run, so sessions inserted one by one do not become the selection.
    // publishNewSessions selects them all together at the end.
    if (m_list)
        m_list->setSelectsInsertedObjects(false);
    context.beginUndoGroup(UndoName);

    for (const SessionImportRecord &record : records) {
        auto session = importOne(record, environment);
        if (session) {
            outcome.sessions.append(*session);
            continue;
        }
        // A corrupted record becomes an alert, and the next record is tried.
        if (session.error().code == int(Failure::Corrupted)) {
            outcome.alerts.append(corruptedRecordAlert(record));
            continue;
        }
        // Sessions saved before this point stay in outcome.sessions, but publishNewSessions is not
        // called for them.
        outcome.saveError = session.error();
        return outcome;
    }

    publishNewSessions(m_document, m_list, outcome.sessions, environment->currentTime());
    // Closed before the final save, which therefore runs outside the undo group. A failure there
    // is only logged, because importOne has already saved each session.
    guard.close();
    if (Status saved = context.save(); !saved)
        qCWarning(lcImport) << "Saving after the session import failed:" << saved.errorMessage();
    return outcome;
}

Result<ObjectId> SessionImporter::importOne(
    const SessionImportRecord &record, const std::shared_ptr<const ModelEnvironment> &environment)
{
    const QTimeZone &zone = environment->timeZone;
    const auto dates = datesOf(record, zone);
    if (!dates)
        return Error(corruptedRecordAlert(record).text, int(Failure::Corrupted));

    ObjectContext &context = *m_document.managedObjectContext();
    // A failed insertion counts as a Save failure, which ends the whole import.
    Session *session = Session::insert(context);
    if (!session)
        return Error(tr("The session for start date %1 could not be created.")
                         .arg(record.startdate),
                     int(Failure::Save));
    session->setFilecode(record.filecode);
    session->setSampledate(dates->sampledate);
    session->setStarttime(dates->starttime);
    session->setStoptime(dates->stoptime);
    const QDateTime now = environment->currentTime();
    // One shift, from the sample date, applies to every temperature reading of the session. Each
    // recording computes its own shift from its file time.
    const int shift = daylightSavingShift(dates->sampledate, now, zone);

    // A project link is optional. An id that no longer resolves to a Group is logged, and the
    // session is still created.
    if (record.project.isValid()) {
        auto project = context.existingObject(record.project);
        if (auto *group = project ? dynamic_cast<Group *>(project.value()) : nullptr) {
            session->setProject(group->name());
            session->setProjectID(group->identifier());
        } else {
            qCWarning(lcImport) << "The project of the imported session is gone:"
                                << record.project.toString();
        }
    }
    // Set only when the record carries a value; otherwise the session keeps its insertion default.
    if (record.flagged)
        session->setFlagged(*record.flagged);
    session->setFilelocation(record.filelocation);
    session->setSessionType(record.recmode);

    SessionDetails *details = session->myDetails();
    details->setThresholdUI(record.settings.threshold);
    details->setPosttrigger(record.settings.posttrigger);
    details->setQuality(record.settings.quality);
    details->setCriticalFrequency(record.settings.criticalfrequency);
    details->setSamplerate(SampleRate);
    // Stored as whole hours of the offset at the sample date, so summer time counts: a zone at
    // +5:30 gives 19800 / 3600 = "5", because integer division drops the half hour.
    details->setTimeZone(QString::number(zone.offsetFromUtc(dates->sampledate) / 3600));

    if (record.temperatures) {
        QVariantList readings;
        std::optional<float> low;
        std::optional<float> high;
        for (const TemperatureReading &reading : *record.temperatures) {
            // Minimum and maximum cover every reading, including those later dropped for an
            // unreadable time. Readings of 12.5 and 9.0 give a low of 9.0 and a high of 12.5. An
            // empty list leaves both empty.
            low = std::min(low.value_or(reading.tempCelsius), reading.tempCelsius);
            high = std::max(high.value_or(reading.tempCelsius), reading.tempCelsius);
            const QDateTime date = readingDate(reading, shift, zone);
            if (!date.isValid())
                continue;  // a reading without a readable time cannot be placed
            readings.append(QVariantMap{{QStringLiteral("date"), date},
                                        {QStringLiteral("tempCelsius"), reading.tempCelsius}});
        }
        // A failed store of the readings is only logged; the minimum and maximum are still set.
        if (Status s = details->setTemperatureReadings(readings); !s)
            qCWarning(lcImport) << s.errorMessage();
        details->setTempMax(high);
        details->setTempMin(low);
    }

    // Sun times come only from the session's own place; the night of the insertion
    // defaults would belong to another date.
    details->setSunset({});
    details->setSunrise({});
    // The location link itself is kept even when its coordinates do not parse. In that case the
    // sun times stay cleared.
    if (record.location.isValid()) {
        auto found = context.existingObject(record.location);
        if (auto *location = found ? dynamic_cast<Location *>(found.value()) : nullptr) {
            session->setMyLocation(location);
            const auto latitude = coordinate(location->latitude());
            const auto longitude = coordinate(location->longitude());
            if (latitude && longitude) {
                EVSunTimes sun(zone);
                // Longitude is passed before latitude here.
                auto times = sun.getSunTimesForLocation(dates->sampledate, *longitude, *latitude);
                if (times) {
                    details->setSunset(times->sunset);
                    details->setSunrise(times->sunrise);
                } else {
                    qCWarning(lcImport) << times.errorMessage();
                }
            }
        } else {
            qCWarning(lcImport) << "The location of the imported session is gone:"
                                << record.location.toString();
        }
    }

    // The recordings whose files exist; the others are skipped without a message.
    const double bytesPerSecond = 2.0 * double(SampleRate);
    qint64 created = 0;
    for (const RecordingImportRecord &entry : record.recordings) {
        const QFileInfo file(entry.filename);
        if (!file.isFile())
            continue;
        Recording *recording = Recording::insert(context);
        // The temperature is present only when interpolation gave this recording a value.
        if (entry.temperature)
            recording->setTemperature(entry.temperature);
        // Only the file's name is stored; its directory is dropped.
        recording->setFilename(file.fileName());
        // The length assumes two bytes per sample at SampleRate: a 10,000,000-byte file gives
        // 10,000,000 / 1,000,000 = 10 s.
        recording->setLength(float(double(file.size()) / bytesPerSecond));
        // The file's modification time serves as the recording time. It is converted to zone and
        // moved by its own daylight-saving difference from now.
        const QDateTime modified = file.lastModified().toTimeZone(zone);
        recording->setRecordingTime(
            modified.addSecs(daylightSavingShift(modified, now, zone)));
        recording->setMySession(session);
        ++created;
    }
    // Counts the Recording objects actually created, not the entries in the record.
    session->setRecordingsCount(created);

    if (Status saved = context.save(); !saved) {
        // The session stays in memory, whole, for a later save or the undo of the import.
        return Error(tr("The imported session of %1 could not be saved: %2")
                         .arg(record.startdate, saved.errorMessage()),
                     int(Failure::Save));
    }
    return session->objectId();
}

} // namespace tessivar
