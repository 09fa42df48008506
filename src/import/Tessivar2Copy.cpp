#include "import/Tessivar2Copy.h"

#include "import/ImportLog.h"
#include "import/Tessivar2CopyRun.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "model/Group.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/BulkInsert.h"

#include <cmath>

namespace tessivar {

// Phase 2 of the copy: the sessions with their details, recordings and species.
namespace Tessivar2CopyDetail {

// Writes an old session's recordings and species as plain rows of the bulk insert, with
// the values their records would have been given (the species caches rebuilt, the old
// results' date kept). Old columns and new slots are looked up once per run.
class PlainRows {
public:
    PlainRows(BulkInsert &bulk, const QHash<QString, Taxon *> &taxa) : m_bulk(bulk), m_taxa(taxa)
    {
        const QStringList &recordingKeys =
            Tessivar2Layout::entity(Recording::EntityName).attributes;
        const QStringList &speciesKeys = Tessivar2Layout::entity(Species::EntityName).attributes;
        m_recording = bulk.entity(Recording::EntityName);
        m_species = bulk.entity(Species::EntityName);
        const auto recordingSlot = [&](const char *key) {
            return bulk.slot(m_recording, QLatin1String(key));
        };
        const auto speciesSlot = [&](const char *key) {
            return bulk.slot(m_species, QLatin1String(key));
        };
        m_recordingValues = copied(recordingKeys, recordingSlot,
                                   {{"filename", Kind::Text}, {"analyzedOn", Kind::Date},
                                    {"comment", Kind::Text}, {"callCount", Kind::Integer},
                                    {"length", Kind::Float}, {"recordingTime", Kind::Date},
                                    {"percentNight", Kind::Double}, {"marked", Kind::Boolean},
                                    {"recordingType", Kind::Integer}});
        m_speciesValues = copied(speciesKeys, speciesSlot,
                                 {{"orderBy", Kind::Integer}, {"preName", Kind::Text},
                                  {"preProb", Kind::Float}, {"prob", Kind::Float}});
        m_resultsOnColumn = oldColumn(recordingKeys, "resultsOn");
        m_probColumn = oldColumn(speciesKeys, "prob");
        m_abbrevColumn = 1 + int(speciesKeys.size());
        m_resultsOn = recordingSlot("resultsOn");
        m_speciesCount = recordingSlot("speciesCount");
        m_speciesCache = recordingSlot("speciesCache");
        m_genusCache = recordingSlot("genusCache");
        m_mySession = recordingSlot("mySession");
        m_myRecording = speciesSlot("myRecording");
        m_myTaxon = speciesSlot("myTaxon");
        m_blankRecording = bulk.row(m_recording);
        m_blankSpecies = bulk.row(m_species);
    }

    // `recording`: the old recording's key, then its columns; `species`: its species' rows,
    // each the recording's key, the columns, then the taxon's abbreviation. `now` dates
    // results that have no date of their own.
    Status write(const QVariantList &recording, const QList<QVariantList> &species,
                 qint64 sessionKey, const QDateTime &now)
    {
        QList<const Taxon *> taxa;
        QList<std::pair<const Taxon *, float>> cached;
        for (const QVariantList &sp : species) {
            const QString abbrev = text(sp.value(m_abbrevColumn));
            taxa.append(abbrev.isEmpty() ? nullptr : m_taxa.value(abbrev));
            cached.append({taxa.constLast(), real32(sp.value(m_probColumn)).value_or(0.0f)});
        }
        const Recording::Caches caches = Recording::cachesOf(cached);
        BulkInsert::Row row = m_blankRecording;
        copy(row, recording, m_recordingValues);
        const QDateTime resultsOn =
            Tessivar2Layout::dateFromStore(recording.value(m_resultsOnColumn));
        row[m_resultsOn] = resultsOn.isValid() ? resultsOn : now;
        row[m_speciesCount] = qint64(species.size());
        row[m_speciesCache] = caches.species;
        row[m_genusCache] = caches.genus;
        row[m_mySession] = sessionKey;
        auto recordingKey = m_bulk.insert(m_recording, row);
        if (!recordingKey)
            return recordingKey.error();
        for (qsizetype i = 0; i < species.size(); ++i) {
            row = m_blankSpecies;
            copy(row, species.at(i), m_speciesValues);
            if (const Taxon *taxon = taxa.at(i))
                row[m_myTaxon] = taxon->objectId().primaryKey();
            row[m_myRecording] = *recordingKey;
            if (auto written = m_bulk.insert(m_species, row); !written)
                return written.error();
        }
        return {};
    }

private:
    // How a value copied as it is reads from the old column.
    enum class Kind { Text, Date, Integer, Float, Double, Boolean };
    struct Copied {
        int column;  // in the old row
        int slot;    // in the new row
        Kind kind;
    };

    static int oldColumn(const QStringList &keys, const char *key)
    {
        return 1 + int(keys.indexOf(QLatin1String(key)));  // after the old key
    }
    template <typename SlotOf>
    static QList<Copied> copied(const QStringList &keys, const SlotOf &slotOf,
                                std::initializer_list<std::pair<const char *, Kind>> list)
    {
        QList<Copied> result;
        for (const auto &[key, kind] : list)
            result.append({oldColumn(keys, key), slotOf(key), kind});
        return result;
    }
    // The values as the records' setters would have taken them: missing ones stay nil.
    static void copy(BulkInsert::Row &row, const QVariantList &values, const QList<Copied> &list)
    {
        for (const Copied &c : list) {
            const QVariant old = values.value(c.column);
            QVariant &value = row[c.slot];
            switch (c.kind) {
            case Kind::Text:
                if (const QString t = text(old); !t.isNull())
                    value = t;
                break;
            case Kind::Date:
                if (const QDateTime d = Tessivar2Layout::dateFromStore(old); d.isValid())
                    value = d;
                break;
            case Kind::Integer:
                if (const auto i = integer(old))
                    value = *i;
                break;
            case Kind::Float:
                if (const auto f = real32(old))
                    value = *f;
                break;
            case Kind::Double:
                if (const auto d = real(old))
                    value = *d;
                break;
            case Kind::Boolean:
                if (const auto b = boolean(old))
                    value = *b;
                break;
            }
        }
    }

    BulkInsert &m_bulk;
    const QHash<QString, Taxon *> &m_taxa;
    int m_recording = -1;
    int m_species = -1;
    QList<Copied> m_recordingValues;
    QList<Copied> m_speciesValues;
    int m_resultsOnColumn = 0;
    int m_probColumn = 0;
    int m_abbrevColumn = 0;
    int m_resultsOn = -1;
    int m_speciesCount = -1;
    int m_speciesCache = -1;
    int m_genusCache = -1;
    int m_mySession = -1;
    int m_myRecording = -1;
    int m_myTaxon = -1;
    BulkInsert::Row m_blankRecording;
    BulkInsert::Row m_blankSpecies;
};

Result<Session *> Run::copySession(SqlStatement &oldSession, SqlStatement &oldRecordings,
                                   SqlStatement &oldSpecies, qint64 pk)
{
    const QStringList &sessionKeys = keys("Session");
    const QStringList &detailKeys = keys("SessionDetails");
    oldSession.reset();
    oldSession.bind(1, pk);
    Status status;
    if (!oldSession.step(&status)) {
        if (!status)
            return status.error();
        return static_cast<Session *>(nullptr);  // gone from the old store: nothing to copy
    }
    const QVariantList values = rowValues(oldSession);
    const Row s{values, &sessionKeys, 0};
    const int relations = int(sessionKeys.size());
    const Row d{values, &detailKeys, relations + 2};

    Session *session = Session::insert(m_context);
    session->setFilecode(text(s[QStringLiteral("filecode")]));
    session->setSampledate(Tessivar2Layout::dateFromStore(s[QStringLiteral("sampledate")]));
    session->setStarttime(Tessivar2Layout::dateFromStore(s[QStringLiteral("starttime")]));
    session->setStoptime(Tessivar2Layout::dateFromStore(s[QStringLiteral("stoptime")]));
    session->setEditor(text(s[QStringLiteral("editor")]));
    if (const QString folder = text(s[QStringLiteral("filelocation")]); !folder.isEmpty())
        if (Status set = session->setFilelocation(folder); !set)
            qCInfo(lcImport).noquote() << "Old file location not taken:" << set.errorMessage();

    const QString state = text(s[QStringLiteral("state")]);
    const bool flagged = boolean(s[QStringLiteral("flagged")]).value_or(false);
    session->setComment(text(s[QStringLiteral("comment")])
                        + QStringLiteral("\nImport-Status: %1")
                              .arg(state.isEmpty() ? QStringLiteral("No state") : state)
                        + QStringLiteral("\nImport-Marked: %1")
                              .arg(flagged ? QStringLiteral("Flagged") : QStringLiteral("---")));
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

    if (const auto location = integer(values.value(relations)))
        session->setMyLocation(m_locationOfOld.value(*location));
    if (const auto project = integer(values.value(relations + 1))) {
        if (Group *group = m_projects.value(*project)) {
            session->setProjectID(group->identifier());
            session->setProject(group->name());
        }
    }

    // Species first, by old recording, then the recordings in their old order.
    QHash<qint64, QList<QVariantList>> speciesOf;
    oldSpecies.reset();
    oldSpecies.bind(1, pk);
    while (oldSpecies.step(&status))
        speciesOf[oldSpecies.columnInt(0)].append(rowValues(oldSpecies));
    if (!status)
        return status.error();
    QList<QVariantList> recordingRows;
    oldRecordings.reset();
    oldRecordings.bind(1, pk);
    while (oldRecordings.step(&status))
        recordingRows << rowValues(oldRecordings);
    if (!status)
        return status.error();
    session->setRecordingsCount(recordingRows.size());
    session->setCreationdate(m_options.now);
    session->setChangedate(m_options.now);

    // The session and its details are records; its recordings and species, a thousand
    // times as many, go to the file as plain rows after them, with the values the records
    // would have been given.
    if (Status written = m_bulk->writeInsertedObjects(); !written)
        return Error(written.errorMessage(), WriteFailedCode);
    const qint64 sessionKey = session->objectId().primaryKey();
    const QDateTime now = session->environment().currentTime();
    const QList<QVariantList> none;
    for (const QVariantList &values : std::as_const(recordingRows)) {
        const auto found = speciesOf.constFind(values.value(0).toLongLong());
        const QList<QVariantList> &species = found == speciesOf.cend() ? none : *found;
        if (Status s = m_rows->write(values, species, sessionKey, now); !s)
            return Error(s.errorMessage(), WriteFailedCode);
    }
    return session;
}

Status Run::copySessions(const QList<qint64> &sessions, BulkInsert &bulk)
{
    m_bulk = &bulk;
    PlainRows plain(bulk, m_taxa);
    m_rows = &plain;
    auto oldSession = prepare(
        QStringLiteral("SELECT %1, s.ZMYLOCATION, s.ZMYPROJECT, %2 FROM %3 s "
                       "LEFT JOIN %4 d ON d.Z_PK = s.ZMYDETAILS AND %5 WHERE s.Z_PK = ? AND %6")
            .arg(columns(QStringLiteral("s"), keys("Session")),
                 columns(QStringLiteral("d"), keys("SessionDetails")), table("Session"),
                 table("SessionDetails"), rows("SessionDetails", "d"), rows("Session", "s")));
    auto oldRecordings = prepare(
        QStringLiteral("SELECT r.Z_PK, %1 FROM %2 r WHERE r.ZMYSESSION = ? AND %3 "
                       "ORDER BY r.Z_PK")
            .arg(columns(QStringLiteral("r"), keys("Recording")), table("Recording"),
                 rows("Recording", "r")));
    auto oldSpecies = prepare(
        QStringLiteral("SELECT sp.ZMYRECORDING, %1, t.ZABBREV FROM %2 r "
                       "JOIN %3 sp ON sp.ZMYRECORDING = r.Z_PK AND %4 "
                       "LEFT JOIN %5 t ON t.Z_PK = sp.ZMYTAXON AND %6 "
                       "WHERE r.ZMYSESSION = ? AND %7 ORDER BY sp.Z_PK")
            .arg(columns(QStringLiteral("sp"), keys("Species")), table("Recording"),
                 table("Species"), rows("Species", "sp"), table("Taxon"), rows("Taxon", "t"),
                 rows("Recording", "r")));
    for (const auto *prepared : {&oldSession, &oldRecordings, &oldSpecies})
        if (!*prepared)
            return prepared->error();

    int done = 0;
    for (qint64 pk : sessions) {
        if (m_cancel.isCancelled())
            return Error(tr("The import was cancelled; no session was imported."),
                         Tessivar2Copy::CancelledCode);
        auto session = copySession(*oldSession, *oldRecordings, *oldSpecies, pk);
        if (!session)
            return session.error();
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
    if (Status begun = bulk.begin(); !begun)
        return failed(begun, saveFailed);
    if (Status copied = run.copySessions(sessions, bulk); !copied) {
        bulk.rollback();
        return failed(copied, copied.error().code == Run::WriteFailedCode ? saveFailed
                                                                          : readFailed);
    }
    if (Status saved = bulk.commit(); !saved) {
        bulk.rollback();
        return failed(saved, saveFailed);
    }
    for (const Session *session : std::as_const(run.made))
        run.outcome.sessions << session->objectId();
    return run.outcome;
}

} // namespace tessivar