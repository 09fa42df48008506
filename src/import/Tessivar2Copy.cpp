/*
 * Copies the chosen sessions of an old store in two phases. run() first has Run match or make the
 * flag groups, locations, taxa and projects, and saves them. It then opens one bulk transaction in
 * which copySessions() turns each old session row into a Session record with its details, and
 * CopiedRows copies the session's recordings and species in SQL. Phase 2 looks old keys up in the
 * maps that phase 1 filled, so the phases must run in that order.
 */
#include "import/Tessivar2Copy.h"

#include "import/ImportLog.h"
#include "import/Tessivar2CopyRun.h"
#include "import/Tessivar2Rows.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "model/Group.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/BulkInsert.h"

#include <cmath>

namespace tessivar {

// Phase 2 of the copy: the sessions with their details, recordings and species.
namespace Tessivar2CopyDetail {

// Returns the new Session, or null when no old row matches the Z_PK; the caller skips a null
// session without failing.
Result<Session *> Run::copySession(SqlStatement &oldSession, qint64 pk)
{
    const QStringList &sessionKeys = keys("Session");
    const QStringList &detailKeys = keys("SessionDetails");
    // The statement is reused for every session of the run, so it is reset before binding.
    oldSession.reset();
    oldSession.bind(1, pk);
    Status status;
    if (!oldSession.step(&status)) {
        if (!status)
            return status.error();
        return static_cast<Session *>(nullptr);  // gone from the old store: nothing to copy
    }
    const QVariantList values = rowValues(oldSession);
    // The row holds the Session columns, then ZMYLOCATION and ZMYPROJECT, then the details
    // columns. With the 11 Session keys, the location is at 11, the project at 12 and the details
    // begin at 13.
    const Row s{values, &sessionKeys, 0};
    const int relations = int(sessionKeys.size());
    const Row d{values, &detailKeys, relations + 2};

    Session *session = Session::insert(m_context);
    session->setFilecode(text(s[QStringLiteral("filecode")]));
    session->setSampledate(Tessivar2Layout::dateFromStore(s[QStringLiteral("sampledate")]));
    session->setStarttime(Tessivar2Layout::dateFromStore(s[QStringLiteral("starttime")]));
    session->setStoptime(Tessivar2Layout::dateFromStore(s[QStringLiteral("stoptime")]));
    session->setEditor(text(s[QStringLiteral("editor")]));
    // An empty folder is not set at all. A folder that setFilelocation refuses is only logged, and
    // the session is still copied.
    if (const QString folder = text(s[QStringLiteral("filelocation")]); !folder.isEmpty())
        if (Status set = session->setFilelocation(folder); !set)
            qCInfo(lcImport).noquote() << "Old file location not taken:" << set.errorMessage();

    // The old state and flag are kept as text in the comment. An empty state and no flag append
    // "\nImport-Status: No state\nImport-Marked: ---".
    const QString state = text(s[QStringLiteral("state")]);
    const bool flagged = boolean(s[QStringLiteral("flagged")]).value_or(false);
    session->setComment(text(s[QStringLiteral("comment")])
                        + QStringLiteral("\nImport-Status: %1")
                              .arg(state.isEmpty() ? QStringLiteral("No state") : state)
                        + QStringLiteral("\nImport-Marked: %1")
                              .arg(flagged ? QStringLiteral("Flagged") : QStringLiteral("---")));
    // A flag group is set only when one was mapped for that label. The state's group is assigned
    // last, so a flagged session with a mapped state gets the state's group.
    std::optional<qint64> flag;
    if (flagged && m_flags.contains(QStringLiteral("Flagged")))
        flag = m_flags.value(QStringLiteral("Flagged"))->identifier().toLongLong();
    if (!state.isEmpty() && m_flags.contains(state))
        flag = m_flags.value(state)->identifier().toLongLong();
    if (flag)
        session->setFlagged(flag);

    SessionDetails *details = session->myDetails();
    details->setSunset(Tessivar2Layout::dateFromStore(s[QStringLiteral("sunset")]));
    details->setSunrise(Tessivar2Layout::dateFromStore(s[QStringLiteral("sunrise")]));
    details->setClouds(text(d[QStringLiteral("clouds")]));
    details->setCriticalFrequency(integer(d[QStringLiteral("criticalFrequency")]));
    details->setMoon(real32(d[QStringLiteral("moon")]));
    details->setPosttrigger(integer(d[QStringLiteral("posttrigger")]));
    details->setQuality(integer(d[QStringLiteral("quality")]));
    details->setRainfall(text(d[QStringLiteral("rainfall")]));
    details->setSamplerate(integer(d[QStringLiteral("samplerate")]));
    details->setThreshold(integer(d[QStringLiteral("threshold")]));
    details->setThresholdUI(text(d[QStringLiteral("thresholdUI")]));
    details->setWindMax(real(d[QStringLiteral("windMax")]));
    details->setWindMin(real(d[QStringLiteral("windMin")]));
    details->setWindUnit(text(d[QStringLiteral("windUnit")]));
    details->setTempMax(real32(d[QStringLiteral("tempMax")]));
    details->setTempMin(real32(d[QStringLiteral("tempMin")]));

    // Old keys go through the phase 1 maps. An old location missing from the map sets a null
    // location; an unmapped project leaves the project fields unset.
    if (const auto location = integer(values.value(relations)))
        session->setMyLocation(m_locationOfOld.value(*location));
    if (const auto project = integer(values.value(relations + 1))) {
        if (Group *group = m_projects.value(*project)) {
            session->setProjectID(group->identifier());
            session->setProject(group->name());
        }
    }

    // The recordings are counted in the old store before anything is written, so the count is
    // already on the record when it is written.
    auto recordings = m_rows->read(pk);
    if (!recordings)
        return recordings.error();
    session->setRecordingsCount(*recordings);
    session->setCreationdate(m_options.now);
    session->setChangedate(m_options.now);

    // The session and its details are records; its recordings and species, a thousand
    // times as many, are copied in SQL after them, with the values the records would have
    // been given.
    if (Status written = m_bulk->writeInsertedObjects(); !written)
        return Error(written.errorMessage(), WriteFailedCode);
    // The session's own row is written first, so its primary key exists for the copied rows that
    // refer to it. A damaged-source error keeps its code, which makes run() report it as a read
    // failure; every other failure here becomes a write failure.
    if (Status copied = m_rows->write(session->objectId().primaryKey(),
                                      session->environment().currentTime());
        !copied)
        return copied.error().code == BulkInsert::SourceDamagedCode
            ? copied.error()
            : Error(copied.errorMessage(), WriteFailedCode);
    return session;
}

// m_rows points into `copied`, which lives only until this method returns.
Status Run::copySessions(const QList<qint64> &sessions, BulkInsert &bulk)
{
    m_bulk = &bulk;
    auto copied = CopiedRows::make(m_old, m_db, bulk, m_taxa, m_options.quickValues);
    if (!copied)
        return Error(copied.errorMessage(), WriteFailedCode);
    m_rows = copied->get();
    // The LEFT JOIN keeps a session whose details row is missing or filtered out; its detail
    // columns then read as NULL.
    auto oldSession = prepare(
        QStringLiteral("SELECT %1, s.ZMYLOCATION, s.ZMYPROJECT, %2 FROM %3 s "
                       "LEFT JOIN %4 d ON d.Z_PK = s.ZMYDETAILS AND %5 WHERE s.Z_PK = ? AND %6")
            .arg(columns(QStringLiteral("s"), keys("Session")),
                 columns(QStringLiteral("d"), keys("SessionDetails")), table("Session"),
                 table("SessionDetails"), rows("SessionDetails", "d"), rows("Session", "s")));
    if (!oldSession)
        return oldSession.error();

    int done = 0;
    // Cancel is checked before each session, and the first error ends the loop.
    for (qint64 pk : sessions) {
        if (m_cancel.isCancelled())
            return Error(tr("The import was cancelled; no session was imported."),
                         Tessivar2Copy::CancelledCode);
        auto session = copySession(*oldSession, pk);
        if (!session)
            return session.error();
        // A session gone from the old store is not added to `made`, but it still counts toward
        // progress, so `done` reaches the total.
        if (*session)
            made << *session;
        if (m_progress)
            m_progress(Tessivar2Copy::ImportingData, ++done, int(sessions.size()));
    }
    return {};
}

} // namespace Tessivar2CopyDetail

using namespace Tessivar2CopyDetail;

QString Tessivar2Copy::gaussKruegerLine(const QVariant &easting, const QVariant &northing)
{
    const auto east = real(easting);
    const auto north = real(northing);
    if (!east || !north || std::isnan(*east) || std::isnan(*north))
        return {};
    // The default rounding mode rounds halves to even.
    const auto whole = [](double v) { return QString::number(std::nearbyint(v), 'f', 0); };
    return QStringLiteral("R%1;H%2").arg(whole(*east), whole(*north));
}

// Each n moves the run's moment by ProjectIdentifierStep seconds, so group 3 is made from the ISO
// time 30 s after `now`.
QString Tessivar2Copy::projectIdentifier(const QDateTime &now, int n)
{
    return SidebarProjects::projectIdentifier(
        now.addSecs(qint64(ProjectIdentifierStep) * n).toString(Qt::ISODate), {});
}

ImportAlert Tessivar2Copy::customTaxonAlert()
{
    return {tr("Custom taxon added"),
            tr("A custom bat species was found in your database. It got imported basically, "
               "but you may want to arrange it in the species tree within the Taxon Editor.")};
}

// The whole run happens on the caller's thread. Phase 1 is saved before phase 2 begins.
Result<Tessivar2Copy::Outcome> Tessivar2Copy::run(const Tessivar2Store &old,
                                                  const std::shared_ptr<Store> &store,
                                                  const QList<qint64> &sessions,
                                                  const Options &options,
                                                  const CancellationToken &cancel,
                                                  const Progress &progress)
{
    if (progress)
        progress(CheckingDependencies, 0, 0);
    auto db = old.connect();
    if (!db)
        return db.error();
    ObjectContext context(store);
    context.setUndoRegistrationEnabled(false);
    Run run(old, **db, context, options, cancel, progress);

    // Rolls back the context and passes a cancel's error on unchanged. Any other error is put into
    // `what` together with the old file's name.
    const auto failed = [&](const Status &status, const QString &what) {
        context.rollback();
        if (status.error().code == CancelledCode)
            return status.error();
        return Error(what.arg(old.sourceFileName(), status.errorMessage()));
    };
    const QString readFailed = tr("Reading “%1” failed: %2");
    if (Status s = run.selectSessions(sessions); !s)
        return failed(s, readFailed);
    for (const auto step : {&Run::mapFlags, &Run::mapLocations, &Run::mapTaxa,
                            &Run::mapProjects}) {
        if (Status s = (run.*step)(); !s)
            return failed(s, readFailed);
    }
    // A cancel during phase 1 is caught here, before anything is saved.
    if (cancel.isCancelled()) {
        context.rollback();
        return Error(tr("The import was cancelled; no session was imported."), CancelledCode);
    }
    if (Status saved = context.save(); !saved)
        return failed(saved, tr("The locations, taxa and projects from “%1” could not be "
                                "saved: %2"));

    if (progress)
        progress(ImportingData, 0, int(sessions.size()));
    // One transaction for the whole phase, written session by session: memory stays flat
    // however many sessions come, and a failure or a cancel leaves none of them.
    const QString saveFailed = tr("The sessions from “%1” could not be saved: %2");
    BulkInsert bulk(context);
    // The old store's copy is attached under CopiedRows::OldSchema so that CopiedRows' SQL can
    // read from it.
    if (Status attached = bulk.attach(old.copyPath(), CopiedRows::OldSchema); !attached)
        return failed(attached, readFailed);
    if (Status begun = bulk.begin(); !begun)
        return failed(begun, saveFailed);
    // The bulk transaction is rolled back before failed() rolls back the context. Errors carrying
    // WriteFailedCode get the saving message; all others get the reading message.
    if (Status copied = run.copySessions(sessions, bulk); !copied) {
        bulk.rollback();
        return failed(copied, copied.error().code == Run::WriteFailedCode ? saveFailed
                                                                          : readFailed);
    }
    if (Status saved = bulk.commit(); !saved) {
        bulk.rollback();
        return failed(saved, saveFailed);
    }
    // The ids are taken after the commit, in the requested order.
    for (const Session *session : std::as_const(run.made))
        run.outcome.sessions << session->objectId();
    return run.outcome;
}

} // namespace tessivar
