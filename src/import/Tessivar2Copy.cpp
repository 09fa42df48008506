#include "import/Tessivar2Copy.h"

#include "import/ImportLog.h"
#include "import/Tessivar2Color.h"
#include "import/Tessivar2Layout.h"
#include "import/Tessivar2Store.h"
#include "mainwindow/LocationGroups.h"
#include "mainwindow/SidebarProjects.h"
#include "model/ColorArchive.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/PredicateArchive.h"
#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tessivar2Copy", text);
}

// "a.ZX, a.ZY" of the keys.
QString columns(const QString &alias, const QStringList &keys)
{
    QStringList list;
    for (const QString &key : keys)
        list << alias + QLatin1Char('.') + Tessivar2Layout::columnName(key);
    return list.join(QStringLiteral(", "));
}

QString text(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

std::optional<qint64> integer(const QVariant &v)
{
    bool ok = false;
    const qint64 value = v.toLongLong(&ok);
    return v.isValid() && ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> real(const QVariant &v)
{
    bool ok = false;
    const double value = v.toDouble(&ok);
    return v.isValid() && ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<float> real32(const QVariant &v)
{
    const auto value = real(v);
    return value ? std::optional<float>(float(*value)) : std::nullopt;
}

std::optional<bool> boolean(const QVariant &v)
{
    const auto value = integer(v);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

// One row read into values by column, with the keys' positions.
struct Row {
    QVariantList values;
    const QStringList *keys = nullptr;
    int offset = 0;
    QVariant operator[](const QString &key) const
    {
        const int i = int(keys->indexOf(key));
        return i < 0 ? QVariant() : values.value(offset + i);
    }
};

QVariantList rowValues(const SqlStatement &statement)
{
    QVariantList values;
    const int n = statement.columnCount();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << statement.column(i);
    return values;
}

// The key of the locations map: name and city, "" for a missing part.
QString locationKey(const QString &name, const QString &city)
{
    return QStringLiteral("%1, %2").arg(name, city);
}

// Everything one run works with.
class Run {
public:
    Run(const Tessivar2Store &old, SqlDatabase &db, ObjectContext &context,
        const Tessivar2Copy::Options &options, const CancellationToken &cancel,
        const Tessivar2Copy::Progress &progress)
        : m_old(old), m_db(db), m_context(context), m_options(options), m_cancel(cancel),
          m_progress(progress)
    {
    }

    Status selectSessions(const QList<qint64> &sessions);
    Status mapFlags();
    Status mapLocations();
    Status mapTaxa();
    Status mapProjects();
    Status copySessions(const QList<qint64> &sessions);

    Tessivar2Copy::Outcome outcome;
    QList<Session *> made;

private:
    Result<SqlStatement> prepare(const QString &sql) { return m_db.prepare(sql); }
    QString table(const char *entity) const { return m_old.table(QString::fromLatin1(entity)); }
    QString rows(const char *entity, const char *alias) const
    {
        return m_old.rowsOf(QString::fromLatin1(entity), QString::fromLatin1(alias));
    }
    const QStringList &keys(const char *entity) const
    {
        return Tessivar2Layout::entity(QString::fromLatin1(entity)).attributes;
    }
    Result<QList<ManagedObject *>> fetch(const QString &entity, const QString &where,
                                         const QVariantList &bindings,
                                         std::function<bool(const ManagedObject &)> matches)
    {
        FetchRequest request(entity);
        request.whereSql = where;
        request.bindings = bindings;
        request.matches = std::move(matches);
        return m_context.fetch(request);
    }
    Result<Session *> copySession(SqlStatement &session, SqlStatement &recordings,
                                  SqlStatement &species, qint64 pk);

    const Tessivar2Store &m_old;
    SqlDatabase &m_db;
    ObjectContext &m_context;
    const Tessivar2Copy::Options &m_options;
    CancellationToken m_cancel;
    const Tessivar2Copy::Progress &m_progress;

    QHash<QString, Group *> m_flags;
    QHash<QString, Location *> m_locations;
    QHash<qint64, Location *> m_locationOfOld;  // old location Z_PK
    QHash<QString, Taxon *> m_taxa;
    QHash<qint64, Group *> m_projects;          // old project Z_PK
};

Status Run::selectSessions(const QList<qint64> &sessions)
{
    if (Status made = m_db.exec(QStringLiteral(
            "DROP TABLE IF EXISTS temp.tvr_selected; "
            "CREATE TEMP TABLE tvr_selected(pk INTEGER PRIMARY KEY)"));
        !made)
        return made;
    auto insert = prepare(QStringLiteral("INSERT OR IGNORE INTO tvr_selected VALUES (?)"));
    if (!insert)
        return insert.error();
    for (qint64 pk : sessions) {
        insert->bind(1, pk);
        if (Status s = insert->run(); !s)
            return s;
        insert->reset();
    }
    return {};
}

Status Run::mapFlags()
{
    auto found = fetch(Group::EntityName, QStringLiteral("t0.\"identifier\" = ?"),
                       {QStringLiteral("flagged")}, [](const ManagedObject &o) {
                           return static_cast<const Group &>(o).identifier()
                                  == QLatin1String("flagged");
                       });
    if (!found)
        return found.error();
    if (found->size() != 1)
        return {};
    for (Group *label : static_cast<Group *>(found->first())->children())
        m_flags.insert(label->name(), label);
    return {};
}

Status Run::mapLocations()
{
    const QStringList &attributes = keys("Location");
    auto old = prepare(QStringLiteral("SELECT DISTINCT l.Z_PK, %1 FROM tvr_selected x "
                                      "JOIN %2 s ON s.Z_PK = x.pk AND %3 "
                                      "JOIN %4 l ON l.Z_PK = s.ZMYLOCATION AND %5")
                           .arg(columns(QStringLiteral("l"), attributes), table("Session"),
                                rows("Session", "s"), table("Location"), rows("Location", "l")));
    if (!old)
        return old.error();
    Status status;
    while (old->step(&status)) {
        const Row row{rowValues(*old), &attributes, 1};
        const QString name = text(row[QStringLiteral("locationName")]);
        const QString city = text(row[QStringLiteral("city")]);
        const QString key = locationKey(name, city);
        Location *location = m_locations.value(key);
        if (!location) {
            auto existing = fetch(
                Location::EntityName,
                QStringLiteral("COALESCE(t0.\"locationName\", '') = ? "
                               "AND COALESCE(t0.\"city\", '') = ?"),
                {name, city}, [name, city](const ManagedObject &o) {
                    const auto &l = static_cast<const Location &>(o);
                    return l.locationName() == name && l.city() == city;
                });
            if (!existing)
                return existing.error();
            if (!existing->isEmpty()) {
                location = static_cast<Location *>(existing->first());
            } else {
                location = Location::insert(m_context);
                location->setLocationName(name.isEmpty() ? QString() : name);
                location->setCity(city.isEmpty() ? QString() : city);
                location->setRegion(text(row[QStringLiteral("region")]));
                location->setGeoRange(text(row[QStringLiteral("geoRange")]));
                location->setHabitat(text(row[QStringLiteral("habitat")]));
                location->setStructure(text(row[QStringLiteral("structure")]));
                QString comment = text(row[QStringLiteral("comment")]);
                const QString gk = Tessivar2Copy::gaussKruegerLine(
                    row[QStringLiteral("eastingGK")], row[QStringLiteral("northingGK")]);
                if (!gk.isEmpty())
                    comment = comment.isEmpty() ? gk : comment + QLatin1Char('\n') + gk;
                location->setComment(comment);
                location->setLatitude(text(row[QStringLiteral("latitude")]));
                location->setLongitude(text(row[QStringLiteral("longitude")]));
                const QString country = text(row[QStringLiteral("country")]);
                location->setCountry(country.isEmpty() ? QStringLiteral("Deutschland")
                                                       : country);
                ++outcome.locationsMade;
            }
            m_locations.insert(key, location);
        }
        m_locationOfOld.insert(old->columnInt(0), location);
    }
    return status;
}

Status Run::mapTaxa()
{
    auto used = prepare(QStringLiteral(
        "SELECT DISTINCT t.ZABBREV FROM tvr_selected x "
        "JOIN %1 r ON r.ZMYSESSION = x.pk AND %2 JOIN %3 sp ON sp.ZMYRECORDING = r.Z_PK AND %4 "
        "JOIN %5 t ON t.Z_PK = sp.ZMYTAXON AND %6 WHERE t.ZABBREV IS NOT NULL ORDER BY 1")
                            .arg(table("Recording"), rows("Recording", "r"), table("Species"),
                                 rows("Species", "sp"), table("Taxon"), rows("Taxon", "t")));
    if (!used)
        return used.error();
    QStringList abbrevs;
    Status status;
    while (used->step(&status))
        abbrevs << used->columnText(0);
    if (!status)
        return status;

    const QStringList &attributes = keys("Taxon");
    auto old = prepare(QStringLiteral("SELECT %1 FROM %2 t WHERE t.ZABBREV = ? AND %3 "
                                      "ORDER BY t.Z_PK LIMIT 1")
                           .arg(columns(QStringLiteral("t"), attributes), table("Taxon"),
                                rows("Taxon", "t")));
    if (!old)
        return old.error();
    QStringList uncoloured;
    for (const QString &abbrev : std::as_const(abbrevs)) {
        auto existing = fetch(Taxon::EntityName, QStringLiteral("t0.\"abbrev\" = ?"), {abbrev},
                              [abbrev](const ManagedObject &o) {
                                  return static_cast<const Taxon &>(o).abbrev() == abbrev;
                              });
        if (!existing)
            return existing.error();
        if (!existing->isEmpty()) {
            m_taxa.insert(abbrev, static_cast<Taxon *>(existing->first()));
            continue;
        }
        old->reset();
        old->bind(1, abbrev);
        if (!old->step(&status))
            return status;
        const Row row{rowValues(*old), &attributes, 0};
        Taxon *taxon = Taxon::insert(m_context);
        taxon->setAbbrev(abbrev);
        taxon->setGenus(text(row[QStringLiteral("genus")]));
        taxon->setSpecies(text(row[QStringLiteral("species")]));
        taxon->setGroup(text(row[QStringLiteral("group")]));
        taxon->setName(text(row[QStringLiteral("name")]));
        taxon->setCanDelete(true);
        taxon->setIDStep1(abbrev);
        bool allRead = true;
        const auto colour = [&](const char *key, void (Taxon::*set)(const QByteArray &)) {
            const QVariant stored = row[QString::fromLatin1(key)];
            auto read = Tessivar2Color::read(stored.toByteArray(),
                                             QStringLiteral("the taxon %1").arg(abbrev));
            if (!read) {
                qCInfo(lcImport).noquote() << read.errorMessage();
                allRead = false;
            } else if (read->isValid()) {
                (taxon->*set)(ColorArchive::archive(*read));
            }
        };
        colour("speciesColor", &Taxon::setSpeciesColor);
        colour("groupColor", &Taxon::setGroupColor);
        colour("genusColor", &Taxon::setGenusColor);
        if (!allRead)
            uncoloured << abbrev;
        m_taxa.insert(abbrev, taxon);
        ++outcome.taxaMade;
        outcome.alerts << Tessivar2Copy::customTaxonAlert();
    }
    if (!uncoloured.isEmpty())
        outcome.alerts << ImportAlert{
            tr("Taxon colours not imported"),
            tr("The colours of these taxa were stored in a form that cannot be read; they "
               "have no colour now: %1.")
                .arg(uncoloured.join(QStringLiteral(", ")))};
    return {};
}

Status Run::mapProjects()
{
    auto old = prepare(QStringLiteral("SELECT DISTINCT p.Z_PK, p.ZNAME FROM tvr_selected x "
                                      "JOIN %1 s ON s.Z_PK = x.pk AND %2 "
                                      "JOIN %3 p ON p.Z_PK = s.ZMYPROJECT AND %4 ORDER BY 1")
                           .arg(table("Session"), rows("Session", "s"), table("Project"),
                                rows("Project", "p")));
    if (!old)
        return old.error();
    Group *root = nullptr;
    QSet<QString> taken;
    int createdCount = 0;
    Status status;
    while (old->step(&status)) {
        const qint64 pk = old->columnInt(0);
        const QString name = old->columnText(1);
        auto existing = fetch(Group::EntityName, QStringLiteral("t0.\"name\" = ?"), {name},
                              [name](const ManagedObject &o) {
                                  return static_cast<const Group &>(o).name() == name;
                              });
        if (!existing)
            return existing.error();
        // A project of that name; a flag label or folder of the same name is no match.
        Group *project = nullptr;
        for (ManagedObject *candidate : std::as_const(*existing)) {
            auto *group = static_cast<Group *>(candidate);
            if (group->isProject().value_or(false) && !group->isFolder().value_or(false)) {
                project = group;
                break;
            }
        }
        if (!project) {
            if (!root) {
                root = LocationGroups::topLevelGroup(m_context, QStringLiteral("projects"));
                if (!root)
                    return Error(tr("The database has no PROJECTS group in its sidebar."));
                auto ids = m_context.fetchValues(FetchRequest(Group::EntityName),
                                                 {QStringLiteral("identifier")}, true);
                if (!ids)
                    return ids.error();
                for (const QVariantList &row : std::as_const(*ids))
                    taken.insert(row.value(0).toString());
            }
            const QString id = SidebarProjects::projectIdentifier(
                m_options.now.addSecs(qint64(Tessivar2Copy::ProjectIdentifierStep) * createdCount)
                    .toString(Qt::ISODate),
                taken);
            taken.insert(id);
            ++createdCount;
            auto predicate = Predicate::fromFormat(QStringLiteral("projectID == %@"), {id});
            auto archived = predicate ? archivePredicate(*predicate)
                                      : Result<QByteArray>(predicate.error());
            if (!archived)
                return archived.error();
            project = Group::insert(m_context);
            project->setName(name);
            project->setIdentifier(id);
            project->setSortBy(std::numeric_limits<qint64>::max());
            project->setMyParent(root);
            project->setCanDD(true);
            project->setCanDelete(true);
            project->setIsLeaf(true);
            project->setIsFolder(false);
            project->setIsProject(true);
            project->setAllowFolders(false);
            project->setFilterPredicate(*archived);
            ++outcome.projectsMade;
        }
        m_projects.insert(pk, project);
    }
    return status;
}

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
    const QStringList &recordingKeys = keys("Recording");
    const QStringList &speciesKeys = keys("Species");
    QList<Recording *> recordings;
    QList<QDateTime> resultDates;
    oldRecordings.reset();
    oldRecordings.bind(1, pk);
    while (oldRecordings.step(&status)) {
        const Row r{rowValues(oldRecordings), &recordingKeys, 1};
        Recording *recording = Recording::insert(m_context);
        recording->setFilename(text(r[QStringLiteral("filename")]));
        recording->setAnalyzedOn(Tessivar2Layout::dateFromStore(r[QStringLiteral("analyzedOn")]));
        recording->setComment(text(r[QStringLiteral("comment")]));
        recording->setCallCount(integer(r[QStringLiteral("callCount")]));
        recording->setLength(real32(r[QStringLiteral("length")]));
        recording->setRecordingTime(
            Tessivar2Layout::dateFromStore(r[QStringLiteral("recordingTime")]));
        recording->setPercentNight(real(r[QStringLiteral("percentNight")]));
        recording->setMarked(boolean(r[QStringLiteral("marked")]));
        recording->setRecordingType(integer(r[QStringLiteral("recordingType")]));
        recording->setMySession(session);
        for (const QVariantList &sp : speciesOf.value(oldRecordings.columnInt(0))) {
            const Row row{sp, &speciesKeys, 1};
            Species *species = Species::insert(m_context);
            species->setOrderBy(integer(row[QStringLiteral("orderBy")]));
            species->setPreName(text(row[QStringLiteral("preName")]));
            species->setPreProb(real32(row[QStringLiteral("preProb")]));
            species->setProb(real32(row[QStringLiteral("prob")]));
            const QString abbrev = text(sp.value(1 + speciesKeys.size()));
            if (!abbrev.isEmpty())
                species->setMyTaxon(m_taxa.value(abbrev));
            species->setMyRecording(recording);
        }
        recordings << recording;
        resultDates << Tessivar2Layout::dateFromStore(r[QStringLiteral("resultsOn")]);
    }
    if (!status)
        return status.error();
    Recording::updateCaches(recordings);
    // The caches are rebuilt, but the old results keep the date they were taken in.
    for (qsizetype i = 0; i < recordings.size(); ++i)
        if (resultDates.at(i).isValid())
            recordings.at(i)->setResultsOn(resultDates.at(i));
    session->setRecordingsCount(recordings.size());
    session->setCreationdate(m_options.now);
    session->setChangedate(m_options.now);
    return session;
}

Status Run::copySessions(const QList<qint64> &sessions)
{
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

} // namespace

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
    if (Status copied = run.copySessions(sessions); !copied)
        return failed(copied, readFailed);
    if (Status saved = context.save(); !saved)
        return failed(saved, tr("The sessions from “%1” could not be saved: %2"));
    for (const Session *session : std::as_const(run.made))
        run.outcome.sessions << session->objectId();
    return run.outcome;
}

} // namespace tessivar
