#include "support/FixtureDocument.h"

#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/PredicateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace tessivar::test {

namespace {

struct SessionRow {
    const char *filecode;
    int dayOffset;        // sampledate relative to the base day
    int location;         // index into the locations, -1: none
    int project;          // 0, 1 or -1: none
    int flag;             // -1: none
    int sessionType;
    int recordings;
    bool folderExists;
};

// Varied on purpose: every location, both projects, no project, most flags, a session
// whose folder is missing and one without recordings.
constexpr SessionRow Sessions[] = {
    {"KOT-01", -30, 0, 0, 0, 0, 6, true},
    {"KOT-02", -29, 0, 0, 1, 4, 4, true},
    {"AUE-01", -26, 1, 1, 2, 7, 12, true},
    {"AUE-02", -25, 1, 1, -1, 10, 3, true},
    {"MUE-01", -20, 2, 0, 3, 1, 5, false},
    {"MUE-02", -19, 2, -1, 6, 2, 0, true},
    {"GRD-01", -12, -1, 1, 4, 6, 2, true},
    {"GRD-02", -4, -1, -1, -1, 99, 7, true},
};

struct LocationRow {
    const char *name;
    const char *city;
    const char *latitude;
    const char *longitude;
    bool hasGroup;
};

constexpr LocationRow Locations[] = {
    {"Kottenforst", "Bonn", "50.6892", "7.0631", true},
    {"Auenwiese", "Köln", "50.9931", "6.9013", true},
    {"Mühlenteich", "Siegburg", "50.7986", "7.2076", false},
};

// Identification results in turn; each entry an abbreviation of the seeded species list
// and its probability.
const QList<QList<QPair<QString, float>>> SpeciesResults = {
    {{QStringLiteral("Ppip"), 0.92f}},
    {{QStringLiteral("Ppip"), 0.71f}, {QStringLiteral("Pnat"), 0.22f}},
    {{QStringLiteral("Nnoc"), 0.88f}},
    {{QStringLiteral("Mdau"), 0.64f}, {QStringLiteral("Mmyo"), 0.18f}},
    {{QStringLiteral("Eser"), 0.79f}},
    {},
    {{QStringLiteral("Ppyg"), 0.85f}},
    {{QStringLiteral("Nlei"), 0.57f}, {QStringLiteral("Nnoc"), 0.31f}},
};

Status inserted(void *object, const QString &what)
{
    if (object)
        return {};
    return Error(QStringLiteral("The fixture cannot create %1 records.").arg(what));
}

Group *topLevel(ObjectContext &context, const QString &identifier)
{
    FetchRequest request(Group::EntityName);
    auto groups = context.fetch(request);
    if (!groups)
        return nullptr;
    for (ManagedObject *object : *groups) {
        auto *group = dynamic_cast<Group *>(object);
        if (group && !group->myParent() && group->identifier() == identifier)
            return group;
    }
    return nullptr;
}

Group *makeGroup(ObjectContext &context, Group *parent, const QString &name,
                 const QString &identifier, qint64 sortBy, bool folder, bool project)
{
    Group *group = Group::insert(context);
    if (!group)
        return nullptr;
    group->setName(name);
    group->setIdentifier(identifier);
    group->setSortBy(sortBy);
    group->setIsLeaf(!folder);
    group->setIsFolder(folder);
    group->setIsProject(project);
    group->setIsFilter(false);
    group->setAllowFolders(folder);
    group->setCanDD(true);
    group->setCanDelete(true);
    group->setMyParent(parent);
    return group;
}

void touch(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("call;duration;Fmax\n");
}

} // namespace

QSet<ObjectId> FixtureContents::sessionsWhere(
    const std::function<bool(const FixtureSession &)> &keep) const
{
    QSet<ObjectId> ids;
    for (const FixtureSession &session : sessions)
        if (keep(session))
            ids.insert(session.id);
    return ids;
}

QSet<ObjectId> FixtureContents::allSessions() const
{
    return sessionsWhere([](const FixtureSession &) { return true; });
}

const FixtureSession *FixtureContents::sessionWithFilecode(const QString &filecode) const
{
    for (const FixtureSession &session : sessions)
        if (session.filecode == filecode)
            return &session;
    return nullptr;
}

Result<FixtureContents> FixtureDocument::write(const QString &path, QDateTime now)
{
    if (!now.isValid())
        now = QDateTime::currentDateTime();
    DocumentSettings settings;
    settings.documentsFolder = QFileInfo(path).absolutePath();
    settings.countryMapper = QVariantMap{{QStringLiteral("Germany"), QStringLiteral("DE")}};
    auto created = EVDocument::createNew(path, settings);
    if (!created)
        return created.error();
    EVDocument &document = **created;
    ObjectContext &context = *document.managedObjectContext();
    context.setUndoRegistrationEnabled(false);

    QHash<QString, Taxon *> taxa;
    auto fetchedTaxa = context.fetch(FetchRequest(Taxon::EntityName));
    if (!fetchedTaxa)
        return fetchedTaxa.error();
    for (ManagedObject *object : *fetchedTaxa)
        if (auto *taxon = dynamic_cast<Taxon *>(object))
            taxa.insert(taxon->abbrev(), taxon);

    Group *projects = topLevel(context, QStringLiteral("projects"));
    Group *locationsGroup = topLevel(context, QStringLiteral("locations"));
    if (!projects || !locationsGroup)
        return Error(QStringLiteral("The fixture database “%1” lacks its fixed groups.")
                         .arg(path));

    // As an importer leaves it: the sessions created from a minute before "now" on.
    Group *history = topLevel(context, QStringLiteral("history"));
    for (Group *group : history ? history->children() : QList<Group *>()) {
        if (group->identifier() != QLatin1String("lastImport"))
            continue;
        auto filter = archivePredicate(SessionSetBuilder::predicateForLastImport(now));
        if (!filter)
            return filter.error();
        group->setFilterPredicate(*filter);
    }

    FixtureContents contents;
    const QStringList projectNames{QStringLiteral("Rhine Valley Survey"),
                                   QStringLiteral("Forest Edge Transects")};
    const QStringList projectIds{QStringLiteral("1717000001"), QStringLiteral("1717000002")};
    for (int i = 0; i < projectNames.size(); ++i) {
        Group *project = makeGroup(context, projects, projectNames.at(i), projectIds.at(i), i,
                                   false, true);
        if (Status s = inserted(project, QStringLiteral("Group")); !s)
            return s.error();
        auto filter = archivePredicate(
            Predicate::fromFormat(QStringLiteral("projectID == %@"), {projectIds.at(i)})
                .value());
        if (!filter)
            return filter.error();
        project->setFilterPredicate(*filter);
    }
    contents.projectIdentifiers = projectIds;

    QList<Location *> locations;
    for (const LocationRow &row : Locations) {
        Location *location = Location::insert(context);
        if (Status s = inserted(location, QStringLiteral("Location")); !s)
            return s.error();
        location->setLocationName(QString::fromUtf8(row.name));
        location->setCity(QString::fromUtf8(row.city));
        location->setCountry(QStringLiteral("Germany"));
        location->setLatitude(QString::fromLatin1(row.latitude));
        location->setLongitude(QString::fromLatin1(row.longitude));
        locations << location;
    }

    const QString recordingRoot = QDir(QFileInfo(path).absolutePath())
                                      .filePath(QFileInfo(path).completeBaseName()
                                                + QStringLiteral(" Recordings"));
    const QDateTime baseDay(now.date(), QTime(12, 0), now.timeZone());
    QList<Session *> sessions;
    int resultIndex = 0;
    for (const SessionRow &row : Sessions) {
        FixtureSession fact;
        Session *session = Session::insert(context);
        if (Status s = inserted(session, QStringLiteral("Session")); !s)
            return s.error();
        fact.filecode = QString::fromLatin1(row.filecode);
        session->setFilecode(fact.filecode);
        const QDateTime day = baseDay.addDays(row.dayOffset);
        session->setSampledate(day);
        session->setStarttime(day.addSecs(8 * 3600 + 30 * 60));
        session->setStoptime(day.addSecs(18 * 3600));
        session->setSessionType(row.sessionType);
        const QString folder = QDir(recordingRoot).filePath(fact.filecode);
        if (row.folderExists)
            QDir().mkpath(folder);
        if (Status s = session->setFilelocation(folder); !s)
            return s.error();
        if (row.location >= 0) {
            session->setMyLocation(locations.at(row.location));
            fact.locationName = QString::fromUtf8(Locations[row.location].name);
        }
        if (row.project >= 0) {
            fact.projectID = projectIds.at(row.project);
            session->setProjectID(fact.projectID);
        }
        if (row.flag >= 0) {
            fact.flag = row.flag;
            session->setFlagged(row.flag);
        }
        for (int k = 0; k < row.recordings; ++k) {
            Recording *recording = Recording::insert(context);
            if (Status s = inserted(recording, QStringLiteral("Recording")); !s)
                return s.error();
            const QDateTime at = session->starttime().addSecs(1800 + 1370 * k);
            const QString name = QStringLiteral("%1_%2.raw")
                                     .arg(fact.filecode, at.toString(QStringLiteral("hhmmss")));
            recording->setFilename(name);
            recording->setRecordingTime(at);
            recording->setLength(1.5f + float((k * 7) % 13) * 0.85f);
            recording->setRecordingType(k % 5 == 4 ? 1 : 0);
            recording->setMarked(k % 4 == 1);
            recording->setAudited(k % 3 == 0);
            recording->setUnsafe(false);
            recording->setTemperature(14.5f - 0.4f * float(k));
            recording->setWindspeed(0.5f * float(k % 6));
            recording->setMySession(session);
            const QList<QPair<QString, float>> &results =
                SpeciesResults.at(resultIndex++ % SpeciesResults.size());
            if (!results.isEmpty()) {
                recording->setCallCount(3 + (k * 5) % 17);
                recording->setAnalyzedOn(at.addDays(1));
                if (row.folderExists)
                    touch(QDir(folder).filePath(QFileInfo(name).completeBaseName()
                                                + QStringLiteral(".csv")));
            }
            qint64 order = 0;
            for (const auto &[abbrev, prob] : results) {
                Taxon *taxon = taxa.value(abbrev);
                if (!taxon)
                    continue;
                Species *species = Species::insert(context);
                if (Status s = inserted(species, QStringLiteral("Species")); !s)
                    return s.error();
                species->setMyTaxon(taxon);
                species->setProb(prob);
                species->setOrderBy(order++);
                species->setMyRecording(recording);
            }
            recording->updateCaches();
        }
        session->setRecordingsCount(row.recordings);
        // The two latest sessions count as the last import.
        fact.lastImport = row.dayOffset > -10;
        session->setCreationdate(fact.lastImport ? now : now.addDays(row.dayOffset));
        fact.changedate = now.addDays(row.dayOffset + 1);
        session->setChangedate(fact.changedate);
        sessions << session;
        contents.sessions << fact;
    }

    if (Status s = context.save(); !s)
        return Error(QStringLiteral("The fixture database “%1” cannot be saved: %2")
                         .arg(path, s.errorMessage()));

    // Location groups name their location by its permanent id, known after the save.
    Group *country = makeGroup(context, locationsGroup, QStringLiteral("Germany"),
                               QStringLiteral("locationChild"), 0, true, false);
    if (Status s = inserted(country, QStringLiteral("Group")); !s)
        return s.error();
    // As the location rebuild makes them: nothing dropped on a country, nothing deleted.
    country->setCanDD(false);
    country->setCanDelete(false);
    int sortBy = 0;
    for (int i = 0; i < locations.size(); ++i) {
        contents.locations << locations.at(i)->objectId();
        if (!Locations[i].hasGroup)
            continue;
        Group *group = makeGroup(context, country, locations.at(i)->displayName(),
                                 QStringLiteral("locationChild"), sortBy++, false, false);
        if (Status s = inserted(group, QStringLiteral("Group")); !s)
            return s.error();
        group->setCanDelete(false);
        auto uri = ArchivedFilter::archive(locations.at(i)->objectId().uri());
        if (!uri)
            return uri.error();
        group->setFilterPredicate(*uri);
    }
    if (Status s = context.save(); !s)
        return Error(QStringLiteral("The fixture database “%1” cannot be saved: %2")
                         .arg(path, s.errorMessage()));

    for (int i = 0; i < sessions.size(); ++i) {
        contents.sessions[i].id = sessions.at(i)->objectId();
        for (Recording *recording : sessions.at(i)->myRecordings())
            contents.sessions[i].recordings << recording->objectId();
    }
    return contents;
}

Result<OpenFixture> FixtureDocument::writeAndOpen(const QString &path,
                                                  const QString &documentsFolder)
{
    auto written = write(path);
    if (!written)
        return written.error();
    DocumentSettings settings;
    settings.documentsFolder = documentsFolder;
    auto opened = EVDocument::open(path, settings);
    if (!opened)
        return opened.error();
    return OpenFixture{std::move(*written), std::move(*opened)};
}

} // namespace tessivar::test
