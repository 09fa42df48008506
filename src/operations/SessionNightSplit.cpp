/*
 * Works out the split sheet's opening values from recording times and splits one session into a
 * new session per night. split() copies the source once for each night and gives each copy a
 * window from the start hour of its day to the end hour of the next day. It moves the time-sorted
 * recordings that fall in each window and recounts every touched session inside one undo group.
 * Then it saves and selects the last new session.
 */
#include "operations/SessionNightSplit.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "operations/SessionCreation.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace tessivar::SessionNightSplit {

namespace {

QDateTime atHour(const QDate &day, int hour, const QTimeZone &zone)
{
    return QDateTime(day, QTime(hour, 0, 0), zone);
}

} // namespace

Defaults splitDefaults(const QList<QDateTime> &recordingTimes, const QTimeZone &zone)
{
    Defaults defaults;
    QDateTime first;
    QDateTime last;
    for (const QDateTime &time : recordingTimes) {
        if (!time.isValid())
            continue;
        const QDateTime local = time.toTimeZone(zone);
        const int hour = local.time().hour();
        // Hours 13 to 19 pull the evening start earlier, and hours 7 to 11 push the morning end
        // later. Hour 12 and hours already inside the defaults change nothing. Times 19:10, 21:30,
        // 04:00 and 07:45 give startHour 19 and endHour 7.
        if (hour >= 13 && hour < defaults.startHour)
            defaults.startHour = hour;
        else if (hour <= 11 && hour > defaults.endHour)
            defaults.endHour = hour;
        if (!first.isValid() || local < first)
            first = local;
        if (!last.isValid() || local > last)
            last = local;
    }
    if (first.isValid()) {
        defaults.firstDay = atHour(first.date(), 12, zone);
        defaults.lastDay = atHour(last.date(), 12, zone);
    }
    return defaults;
}

QString hourText(int hour)
{
    // The number is space-padded to width 2: 7 gives " 7", 14 gives "14".
    return QString::asprintf("%2ld", long(hour));
}

int readHour(const QString &text)
{
    bool ok = false;
    const int hour = text.trimmed().toInt(&ok);
    // "30" reads 23, "-3" reads 0, "x" reads 0.
    return ok ? std::clamp(hour, 0, 23) : 0;
}

QList<Recording *> listedRecordings(EVDocument &document)
{
    DocumentWindowSide *window = document.windowSide();
    // Without a window there is no filtered list to read, so the selection's recordings stand in.
    // With no selection the result is empty.
    if (!window)
        return document.selection() ? document.selection()->recordingSetRecords()
                                    : QList<Recording *>{};
    QList<Recording *> recordings;
    ObjectContext *context = document.managedObjectContext();
    for (const ObjectId &id : window->shownRecordingIds()) {
        auto object = context->existingObject(id);
        if (object)
            if (auto *recording = dynamic_cast<Recording *>(*object))
                recordings << recording;
    }
    return recordings;
}

QList<Session *> split(EVDocument &document, Session &source,
                       const QList<Recording *> &recordings, const Request &request)
{
    QList<Session *> nights;
    // If either date is invalid, nothing is created, no undo group is opened and nothing is saved.
    if (!request.startDate.isValid() || !request.endDate.isValid())
        return nights;
    ObjectContext *context = document.managedObjectContext();
    const QTimeZone zone = source.environment().timeZone;
    const int startHour = std::clamp(request.startHour, 0, 23);
    const int endHour = std::clamp(request.endHour, 0, 23);

    QList<Recording *> sorted;
    for (Recording *recording : recordings)
        if (recording && recording->recordingTime().isValid())
            sorted << recording;
    // Recordings without a valid time were dropped above. Sorting by time lets each night's walk
    // stop at the first recording past its window.
    std::stable_sort(sorted.begin(), sorted.end(), [](Recording *a, Recording *b) {
        return a->recordingTime() < b->recordingTime();
    });

    // The source is always recounted, since its recordings may move to the new nights.
    QSet<Session *> touched{&source};
    context->beginUndoGroup(QCoreApplication::translate("SessionNightSplit", "Split Session"));
    QDateTime night = request.startDate.toTimeZone(zone);
    // The 10 s margin lets a night whose date equals endDate still run. With both dates at 12:00,
    // startDate on the 1st and endDate on the 3rd give three nights.
    const QDateTime limit = request.endDate.toTimeZone(zone).addSecs(10);
    // All copies share one timestamp, so their change and creation dates agree.
    const QDateTime stamp = source.environment().currentTime();
    while (night < limit) {
        Session *session = Session::insert(*context);
        session->copyFromManagedObject(source);
        if (source.myDetails() && session->myDetails())
            session->myDetails()->copyFromManagedObject(*source.myDetails());
        session->setChangedate(stamp);
        session->setCreationdate(stamp);
        (void)session->setFilelocation(source.filelocation());
        session->setProject(source.project());
        session->setProjectID(source.projectID());
        if (source.myLocation())
            session->setMyLocation(source.myLocation());
        session->setSampledate(night);

        const QDate day = night.date();
        const QDateTime start = atHour(day, startHour, zone);
        // With startHour 20 and endHour 6, the night dated the 5th covers 20:00 on the 5th to
        // 06:00 on the 6th, both ends included.
        const QDateTime stop = atHour(day.addDays(1), endHour, zone);
        session->setStarttime(start);
        session->setStoptime(stop);

        // The list starts before every night, so the walk begins at its head each time.
        for (Recording *recording : std::as_const(sorted)) {
            const QDateTime at = recording->recordingTime();
            if (at < start)
                continue;
            if (at > stop)
                break;
            // The previous owner is remembered, so its count is refreshed after the recording
            // moves.
            if (Session *holder = recording->mySession())
                touched.insert(holder);
            recording->setMySession(session);
        }
        touched.insert(session);
        nights << session;
        // The next night is dated 12:00 of the following day, whatever time of day startDate held.
        night = atHour(day.addDays(1), 12, zone);
    }
    // Overlapping windows move a recording on to a later night; counting at the end keeps
    // every count true.
    for (Session *session : std::as_const(touched))
        session->setRecordingsCount(session->myRecordings().size());
    context->endUndoGroup();

    // The save comes after the undo group closes. A failed save is only logged, and the new
    // sessions stay in memory.
    if (const Status saved = document.save(); !saved)
        qCWarning(lcApp).noquote() << saved.errorMessage();
    QList<ObjectId> ids;
    for (Session *session : std::as_const(nights))
        ids << session->objectId();
    if (DocumentSelection *selection = document.selection()) {
        // The new sessions join the sidebar's set before the last one is selected, both in the
        // selection and, when there is one, in the window.
        SessionCreation::addToSessionSet(*selection, ids);
        if (!ids.isEmpty())
            selection->setSelectedSessions({ids.last()});
    }
    if (DocumentWindowSide *window = document.windowSide(); window && !ids.isEmpty())
        window->selectSessions({ids.last()});
    return nights;
}

} // namespace tessivar::SessionNightSplit
