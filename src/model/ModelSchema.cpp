#include "model/ModelSchema.h"

#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"

#include "store/ManagedObject.h"
#include "store/Store.h"

namespace tessivar {

namespace {

using T = AttributeType;

AttributeDescription attr(const char *name, AttributeType type, bool indexed = false)
{
    return AttributeDescription{QString::fromLatin1(name), type, indexed};
}

RelationshipDescription toOne(const char *name, const char *destination, const char *inverse,
                              DeleteRule rule = DeleteRule::Nullify)
{
    return RelationshipDescription{QString::fromLatin1(name), QString::fromLatin1(destination),
                                   QString::fromLatin1(inverse), false, rule};
}

RelationshipDescription toMany(const char *name, const char *destination, const char *inverse,
                               DeleteRule rule)
{
    return RelationshipDescription{QString::fromLatin1(name), QString::fromLatin1(destination),
                                   QString::fromLatin1(inverse), true, rule};
}

EntityDescription sessionEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("Session");
    e.attributes = {
        attr("changedate", T::Date, true),
        attr("creationdate", T::Date, true),
        attr("comment", T::String),
        attr("editor", T::String),
        attr("filecode", T::String, true),
        attr("filelocation", T::String),
        attr("flagged", T::Integer, true),
        attr("inActivityDB", T::Boolean),
        attr("project", T::String),
        attr("projectID", T::String, true),
        attr("recordingsCount", T::Integer),
        attr("sampledate", T::Date, true),
        attr("sampleDuration", T::Double),
        attr("sessionType", T::Integer, true),
        attr("starttime", T::Date, true),
        attr("stoptime", T::Date),
    };
    e.relationships = {
        // A session's details and recordings exist only for it.
        toOne("myDetails", "SessionDetails", "mainSession", DeleteRule::Cascade),
        toOne("myLocation", "Location", "mySessions"),
        toMany("myRecordings", "Recording", "mySession", DeleteRule::Cascade),
    };
    return e;
}

EntityDescription sessionDetailsEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("SessionDetails");
    e.attributes = {
        attr("thresholdUI", T::String),
        attr("threshold", T::Integer),
        attr("posttrigger", T::Integer),
        attr("quality", T::Integer),
        attr("criticalFrequency", T::Integer),
        attr("samplerate", T::Integer),
        attr("sunset", T::Date),
        attr("sunrise", T::Date),
        attr("moon", T::Float),
        attr("timeZone", T::String),
        attr("tempMin", T::Float),
        attr("tempMax", T::Float),
        attr("temperatureRec", T::Binary),
        attr("windMin", T::Double),
        attr("windMax", T::Double),
        attr("windUnit", T::String),
        attr("clouds", T::String),
        attr("rainfall", T::String),
    };
    e.relationships = {toOne("mainSession", "Session", "myDetails")};
    return e;
}

EntityDescription recordingEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("Recording");
    e.attributes = {
        attr("filename", T::String, true),
        attr("recordingTime", T::Date, true),
        attr("length", T::Float),
        attr("callCount", T::Integer, true),
        attr("analyzedOn", T::Date),
        attr("resultsOn", T::Date),
        attr("speciesCount", T::Integer),
        attr("speciesCache", T::String),
        attr("genusCache", T::String),
        attr("recordingType", T::Integer),
        attr("marked", T::Boolean),
        attr("audited", T::Boolean),
        attr("unsafe", T::Boolean),
        attr("split", T::Boolean),
        attr("comment", T::String),
        attr("percentNight", T::Double),
        attr("temperature", T::Float),
        attr("windspeed", T::Float),
        attr("latitude", T::Decimal),
        attr("longitude", T::Decimal),
    };
    e.relationships = {
        toOne("mySession", "Session", "myRecordings"),
        // Identification results belong to their recording.
        toMany("mySpecies", "Species", "myRecording", DeleteRule::Cascade),
    };
    return e;
}

EntityDescription speciesEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("Species");
    e.attributes = {
        attr("prob", T::Float),
        attr("preName", T::String),
        attr("preProb", T::Float),
        attr("orderBy", T::Integer),
    };
    e.relationships = {
        toOne("myRecording", "Recording", "mySpecies"),
        toOne("myTaxon", "Taxon", "aSpecies"),
    };
    return e;
}

EntityDescription taxonEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("Taxon");
    e.attributes = {
        attr("abbrev", T::String, true),
        attr("name", T::String),
        attr("genus", T::String),
        attr("species", T::String),
        attr("group", T::String),
        attr("canDelete", T::Boolean),
        attr("speciesColor", T::Binary),
        attr("genusColor", T::Binary),
        attr("groupColor", T::Binary),
        attr("graphImagePath", T::String),
        attr("IDStep1", T::String),
        attr("IDStep2", T::String),
        attr("IDStep3", T::String),
        attr("IDStep4", T::String),
    };
    // Deleting a taxon keeps both its sub-taxa and the results that named it: the user's
    // identification history must not vanish with a species list entry.
    e.relationships = {
        toOne("parent", "Taxon", "children"),
        toMany("children", "Taxon", "parent", DeleteRule::Nullify),
        toMany("aSpecies", "Species", "myTaxon", DeleteRule::Nullify),
    };
    return e;
}

EntityDescription locationEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("Location");
    e.attributes = {
        attr("locationName", T::String, true),
        attr("city", T::String, true),
        attr("region", T::String),
        attr("country", T::String),
        attr("latitude", T::Decimal),
        attr("longitude", T::Decimal),
        attr("height", T::Double),
        attr("geoRange", T::String),
        attr("habitat", T::String),
        attr("habitatClass", T::Integer),
        attr("structure", T::String),
        attr("userClassification", T::String),
        attr("comment", T::String),
    };
    // Sessions outlive the site record they pointed at.
    e.relationships = {toMany("mySessions", "Session", "myLocation", DeleteRule::Nullify)};
    return e;
}

EntityDescription groupEntity()
{
    EntityDescription e;
    e.name = QStringLiteral("Group");
    e.attributes = {
        attr("name", T::String),
        attr("identifier", T::String),
        attr("filterPredicate", T::Binary),
        attr("sortBy", T::Integer),
        attr("isLeaf", T::Boolean),
        attr("isFolder", T::Boolean),
        attr("isProject", T::Boolean),
        attr("isFilter", T::Boolean),
        attr("allowFolders", T::Boolean),
        attr("canDD", T::Boolean),
        attr("canDelete", T::Boolean),
        attr("sessionCount", T::Double),
    };
    // A sidebar folder takes its sub-groups with it; groups only select sessions, so no
    // session is ever deleted through a group.
    e.relationships = {
        toOne("myParent", "Group", "children"),
        toMany("children", "Group", "myParent", DeleteRule::Cascade),
    };
    return e;
}

Schema buildSchema()
{
    Schema s;
    s.version = ModelSchema::version;
    s.entities = {sessionEntity(), sessionDetailsEntity(), recordingEntity(), speciesEntity(),
                  taxonEntity(), locationEntity(), groupEntity()};
    return s;
}

template <typename R>
void registerOne(Store &store, const std::shared_ptr<const ModelEnvironment> &env)
{
    store.registerClass(R::EntityName, [env]() -> ManagedObject * { return new R(env); });
}

} // namespace

const Schema &ModelSchema::schema()
{
    static const Schema s = buildSchema();
    return s;
}

void ModelSchema::registerClasses(Store &store, std::shared_ptr<const ModelEnvironment> env)
{
    if (!env)
        env = ModelEnvironment::system();
    registerOne<Session>(store, env);
    registerOne<SessionDetails>(store, env);
    registerOne<Recording>(store, env);
    registerOne<Species>(store, env);
    registerOne<Taxon>(store, env);
    registerOne<Location>(store, env);
    registerOne<Group>(store, env);
}

Result<std::shared_ptr<Store>> ModelSchema::openStore(
    const QString &path, Store::OpenMode mode, std::shared_ptr<const ModelEnvironment> env)
{
    auto store = Store::open(path, schema(), mode);
    if (!store)
        return store.error();
    registerClasses(*store.value(), std::move(env));
    return store;
}

} // namespace tessivar
