/*
 * Checks that predicates parsed from format strings select the same records in two ways: as SQL
 * run through a fresh ObjectContext, and as a match over every loaded object in memory. The data
 * model is a small survey schema of sessions, recordings, species, taxa and locations. The
 * PredicateFetch fixture opens a store in a temporary directory, and its select() builds one fetch
 * request and runs it both ways. PredicateFixtureStore adds a fixed, saved data set before each
 * test. The tests cover hand-written formats and their printed round trip, records used as
 * constants, relative dates restored from an archive, unsaved changes to related records,
 * predicates the schema rejects, and randomly generated predicates over a generated store.
 */
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/PredicateArchive.h"
#include "store/PredicateSql.h"
#include "store/RelativeDate.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <functional>
#include <random>

using namespace tessivar;

namespace {

// A model shaped like the survey records: sessions at locations, their recordings, the
// species identified in each recording and the taxa of those.
Schema surveySchema()
{
    using T = AttributeType;
    // Entity names are bound to short locals so the entity table below reads as rows. Each
    // relationship also names its inverse with these strings, so renaming an entity means changing
    // both sides.
    const QString S = QStringLiteral("Session"), R = QStringLiteral("Recording"),
                  P = QStringLiteral("Species"), X = QStringLiteral("Taxon"),
                  L = QStringLiteral("Location");
    // Every attribute in this schema is built with the third member of AttributeDescription set to
    // false.
    auto a = [](const char *name, T type) {
        return AttributeDescription{QString::fromLatin1(name), type, false};
    };
    // Every relationship uses DeleteRule::Nullify. The inverse name must match a relationship
    // declared on the target entity: Session.myRecordings pairs with Recording.mySession, and
    // Species.myTaxon pairs with Taxon.aSpecies.
    auto rel = [](const char *name, const QString &to, const char *inverse, bool many) {
        return RelationshipDescription{QString::fromLatin1(name), to, QString::fromLatin1(inverse),
                                       many, DeleteRule::Nullify};
    };
    Schema s;
    // Each row gives an entity name, its attributes and its relationships. Recording reaches Taxon
    // only through Species, so mySpecies.myTaxon.group crosses two relationships. Session reaches
    // Species through myRecordings.mySpecies, which is a to-many path of two steps.
    s.entities = {
        {S,
         {a("changedate", T::Date), a("comment", T::String), a("filecode", T::String),
          a("flagged", T::Integer), a("projectID", T::String), a("inActivityDB", T::Boolean)},
         {rel("myLocation", L, "mySessions", false), rel("myRecordings", R, "mySession", true)}},
        {R,
         {a("filename", T::String), a("recordingType", T::Integer), a("marked", T::Boolean),
          a("audited", T::Boolean), a("speciesCount", T::Integer), a("speciesCache", T::String),
          a("length", T::Float), a("latitude", T::Decimal), a("recordingTime", T::Date)},
         {rel("mySession", S, "myRecordings", false), rel("mySpecies", P, "myRecording", true)}},
        {P, {a("prob", T::Float), a("preName", T::String)},
         {rel("myRecording", R, "mySpecies", false), rel("myTaxon", X, "aSpecies", false)}},
        {X, {a("abbrev", T::String), a("name", T::String), a("group", T::String)},
         {rel("aSpecies", P, "myTaxon", true)}},
        {L, {a("locationName", T::String), a("city", T::String), a("country", T::String)},
         {rel("mySessions", S, "myLocation", true)}},
    };
    return s;
}

// Every date falls in 2024 at noon UTC, so comparisons depend only on month and day. For example,
// day(5, 10) is after day(5, 1) and before day(5, 15), which is the default 'now' of select().
QDateTime day(int m, int d)
{
    return QDateTime(QDate(2024, m, d), QTime(12, 0), QTimeZone::utc());
}

// Each test gets a new store file in its own temporary directory, so records never carry over from
// one test to the next. The long-lived context is the one that inserts, saves and rolls back.
class PredicateFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The store file lives inside m_dir, so it goes away with the temporary directory when the
        // fixture is destroyed.
        auto opened = Store::open(m_dir.filePath(QStringLiteral("doc.tvr3sql")), schema);
        ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();
        store = opened.value();
        // The context shares the store with the fixture. select() builds further contexts on the
        // same store, and those see only what has been saved.
        context = std::make_unique<ObjectContext>(store);
    }

    // Inserts into the long-lived context without saving. Attributes are set from the map first,
    // then each to-one link. A null target is passed to setToOne as it is, which is how the tests
    // create a recording, session or species with no link.
    ManagedObject *insert(const QString &entity, const QVariantMap &values,
                          const QList<QPair<QString, ManagedObject *>> &toOne = {})
    {
        ManagedObject *o = context->insertObject(entity);
        for (auto it = values.begin(); it != values.end(); ++it)
            o->setValue(it.key(), it.value());
        for (const auto &[key, target] : toOne)
            o->setToOne(key, target);
        return o;
    }

    // Returns the first of filecode, filename, locationName or abbrev that the object's entity
    // declares, so sessions, recordings, locations and taxa each get a readable name. Species
    // declares none of these keys and falls back to its primary key written as a number.
    QString nameOf(const ManagedObject &o) const
    {
        for (const char *key : {"filecode", "filename", "locationName", "abbrev"})
            if (o.entity().attribute(QString::fromLatin1(key)))
                return o.value(QString::fromLatin1(key)).toString();
        return QString::number(o.objectId().primaryKey());
    }

    // The names selected through SQL (fresh context, nothing in memory) and in memory.
    QPair<QSet<QString>, QSet<QString>> select(const QString &entity, const Predicate &p,
                                               const QDateTime &now = day(5, 15))
    {
        // The same request serves both sides: its whereSql for the SQL fetch and its matches() for
        // the memory test. now resolves any relative date inside the predicate, so any difference
        // between the two results comes from evaluation, not from building the request.
        auto request = fetchRequest(entity, p, schema, now);
        EXPECT_TRUE(request.ok()) << request.errorMessage().toStdString();
        // If building fails, both sets come back empty; the failure is already reported by the
        // expectation above.
        if (!request.ok())
            return {};
        // A fresh context has no objects loaded yet, so this fetch is answered by the store
        // through the request's SQL. That SQL is printed if the fetch fails.
        ObjectContext sqlContext(store);
        auto fetched = sqlContext.fetch(request.value());
        EXPECT_TRUE(fetched.ok()) << fetched.errorMessage().toStdString() << "\n"
                                  << request->whereSql.toStdString();
        QSet<QString> viaSql, inMemory;
        if (fetched.ok())
            for (const ManagedObject *o : fetched.value())
                viaSql.insert(nameOf(*o));
        // A second fresh context loads every saved record of the entity without a filter, and
        // matches() decides in memory which of them the predicate selects.
        ObjectContext memoryContext(store);
        auto all = memoryContext.fetch(FetchRequest(entity));
        EXPECT_TRUE(all.ok());
        for (const ManagedObject *o : all.value())
            if (request->matches(*o))
                inMemory.insert(nameOf(*o));
        return {viaSql, inMemory};
    }

    Schema schema = surveySchema();
    QTemporaryDir m_dir;
    std::shared_ptr<Store> store;
    std::unique_ptr<ObjectContext> context;
};

// Splits a space-separated list into a set of names, skipping empty parts, so an empty list gives
// an empty set.
QSet<QString> names(const char *list)
{
    QSet<QString> out;
    for (const QString &s : QString::fromUtf8(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(s);
    return out;
}

// Adds a fixed data set on top of the empty store and saves it, so every test starts from the same
// saved records. wood and lake are kept as members for tests that use them as constants or change
// them.
class PredicateFixtureStore : public PredicateFetch {
protected:
    void SetUp() override
    {
        PredicateFetch::SetUp();
        const QString L = QStringLiteral("Location");
        // Köln and Zürich carry accented letters, so ==[cd] 'koln' only matches Lake when
        // diacritics are folded.
        wood = insert(L, {{"locationName", "Wood"}, {"city", "Bonn"}, {"country", "Deutschland"}});
        lake = insert(L, {{"locationName", "Lake"}, {"city", "Köln"},
                          {"country", "Deutschland"}});
        auto *field = insert(L, {{"locationName", "Field"}, {"city", "Zürich"},
                                 {"country", "Schweiz"}});
        const QString X = QStringLiteral("Taxon");
        auto *ppip = insert(X, {{"abbrev", "Ppip"}, {"group", "Pipistrelloid"}});
        auto *nnoc = insert(X, {{"abbrev", "Nnoc"}, {"group", "Nyctaloid"}});
        auto *mdau = insert(X, {{"abbrev", "Mdau"}, {"group", "Myotis"}});
        const QString S = QStringLiteral("Session");
        // B-001 gets only a filecode, so its flagged, comment, changedate and myLocation stay
        // unset. That makes it the only session selected by flagged == nil or myLocation == nil.
        // b-002 starts in lower case, so BEGINSWITH 'A-' and BEGINSWITH[c] 'b' split the sessions
        // differently.
        auto *s1 = insert(S, {{"filecode", "A-001"}, {"flagged", 1}, {"projectID", "10"},
                              {"comment", "Erster Fang"}, {"changedate", day(5, 10)}},
                          {{"myLocation", wood}});
        auto *s2 = insert(S, {{"filecode", "A-002"}, {"flagged", 3}, {"projectID", "10"},
                              {"comment", "zweite Nacht Äste"}, {"changedate", day(4, 1)}},
                          {{"myLocation", lake}});
        insert(S, {{"filecode", "B-001"}});
        auto *s4 = insert(S, {{"filecode", "b-002"}, {"flagged", 7}, {"projectID", "11"},
                              {"comment", "CAFÉ"}, {"changedate", day(5, 14)}},
                          {{"myLocation", field}});
        const QString R = QStringLiteral("Recording");
        // Creates a recording under a session, with filename and speciesCount taken from the
        // arguments; speciesCount equals the number of pairs, for example 2 for r1. It then
        // inserts one Species per pair, linked to the recording and to the taxon. A null taxon
        // gives a species without myTaxon, as r6 has.
        auto rec = [&](const char *file, ManagedObject *session, QVariantMap values,
                       const QList<QPair<ManagedObject *, float>> &species) {
            values.insert(QStringLiteral("filename"), QString::fromLatin1(file));
            values.insert(QStringLiteral("speciesCount"), species.size());
            auto *r = insert(R, values, {{"mySession", session}});
            for (const auto &[taxon, prob] : species)
                insert(QStringLiteral("Species"), {{"prob", prob}},
                       {{"myRecording", r}, {"myTaxon", taxon}});
        };
        // These probabilities give r1 a maximum of 0.7 and a sum of 1.35, r2 0.85, r3 0.0, r5 a
        // maximum of 0.95 and a sum of 1.55, and r6 0.6. So each inclusive BETWEEN band of
        // @max.prob picks a different set: 0.6 to 0.7 gives r1 and r6.
        rec("r1", s1, {{"recordingType", 0}, {"marked", true}, {"audited", false},
                       {"speciesCache", "Ppip Nnoc"}, {"length", 1.5}, {"latitude", "50.7"}},
            {{ppip, 0.7f}, {nnoc, 0.65f}});
        rec("r2", s1, {{"recordingType", 3}, {"marked", false}, {"audited", true},
                       {"speciesCache", "Nnoc"}, {"length", 3.0}, {"latitude", "49.9"}},
            {{nnoc, 0.85f}});
        // r3 leaves marked unset, so marked == NO does not select it even though audited is NO.
        // Its only species has probability 0.0, which is the case tested by @max.prob == 0.0.
        rec("r3", s2, {{"recordingType", 2}, {"audited", false}, {"length", 0.25}},
            {{mdau, 0.0f}});
        // r4 has no species, so its speciesCount is 0 and @count == 0 selects it. ALL and NONE
        // over its empty set both hold, so r4 appears in both of those expected lists.
        rec("r4", s2, {{"marked", false}, {"audited", false}}, {});
        rec("r5", s4, {{"marked", false}, {"audited", false}, {"speciesCache", "Ppip Mdau"}},
            {{ppip, 0.95f}, {mdau, 0.6f}});
        // r6 has a single species with no taxon, which ANY mySpecies.myTaxon == nil selects.
        rec("r6", s4, {{"marked", false}, {"audited", false}}, {{nullptr, 0.6f}});
        // Everything is saved before any test body runs, so the fresh contexts in select() and the
        // SQL both see these rows.
        const Status saved = context->save();
        ASSERT_TRUE(saved.ok()) << saved.errorMessage().toStdString();
    }
    ManagedObject *wood = nullptr;
    ManagedObject *lake = nullptr;
};

// One row of a table-driven test: the entity to fetch, a format with %@ or %d placeholders filled
// from arguments in order, and the expected names as a space-separated list for names().
struct SelectCase {
    const char *entity;
    const char *format;
    QVariantList arguments;
    const char *expected;
};

} // namespace

// The filters of the program select the same records in memory and through SQL, and
// their printed form selects the same again.
TEST_F(PredicateFixtureStore, FormatsSelectTheSameRecordsInMemoryAndSql)
{
    const QString nyct = QStringLiteral("Nyctaloid");
    // Some traced cases. ANY group != Nyctaloid selects r1 because its Ppip species differs, even
    // though r1 also has a Nnoc species; r4, with no species, fails every ANY. comment CONTAINS
    // 'äste' is case-sensitive and misses 'Äste'. latitude != '49.90' excludes r2, whose latitude
    // 49.9 compares equal as a decimal. LIKE 'A-00?' lets ? stand for exactly one character.
    const std::vector<SelectCase> cases = {
        {"Recording", "mySpecies.@max.prob BETWEEN { 0.6 , 0.7 }", {}, "r1 r6"},
        {"Recording", "mySpecies.@max.prob BETWEEN { 0.7 , 0.8 }", {}, "r1"},
        {"Recording", "mySpecies.@max.prob BETWEEN { 0.8 , 0.9 }", {}, "r2"},
        {"Recording", "mySpecies.@max.prob BETWEEN { 0.9 , 1.0 }", {}, "r5"},
        {"Recording", "mySpecies.@max.prob == 0.0", {}, "r3"},
        {"Recording", "ANY mySpecies.myTaxon.group == %@", {nyct}, "r1 r2"},
        {"Recording", "ANY mySpecies.myTaxon.group != %@", {nyct}, "r1 r3 r5 r6"},
        {"Recording", "recordingType == %@", {3}, "r2"},
        {"Recording", "speciesCount in %@", {QVariantList{1, 2}}, "r1 r2 r3 r5 r6"},
        {"Recording", "marked == YES", {}, "r1"},
        {"Recording", "marked == NO AND audited = NO", {}, "r4 r5 r6"},
        {"Recording", "speciesCache CONTAINS %@", {QStringLiteral("Nnoc")}, "r1 r2"},
        {"Recording", "NOT (speciesCache CONTAINS %@)", {QStringLiteral("Nnoc")}, "r3 r4 r5 r6"},
        {"Recording", "mySession.myLocation.city ==[cd] 'koln'", {}, "r3 r4"},
        {"Recording", "mySpecies.@count == 0", {}, "r4"},
        {"Recording", "mySpecies.@count >= 2", {}, "r1 r5"},
        {"Recording", "ALL mySpecies.prob >= 0.6", {}, "r1 r2 r4 r5 r6"},
        {"Recording", "NONE mySpecies.prob < 0.5", {}, "r1 r2 r4 r5 r6"},
        {"Recording", "mySpecies.@avg.prob > 0.7", {}, "r2 r5"},
        {"Recording", "mySpecies.@sum.prob >= 1.0", {}, "r1 r5"},
        {"Recording", "latitude > 50.5", {}, "r1"},
        {"Recording", "latitude != '49.90'", {}, "r1 r3 r4 r5 r6"},
        {"Recording", "length BETWEEN {1.5, 3}", {}, "r1 r2"},
        {"Recording", "ANY mySpecies.myTaxon == nil", {}, "r6"},
        {"Session", "flagged == %d", {3}, "A-002"},
        {"Session", "flagged != 3", {}, "A-001 B-001 b-002"},
        {"Session", "flagged < 5", {}, "A-001 A-002"},
        {"Session", "flagged == nil", {}, "B-001"},
        {"Session", "NOT (flagged >= 5)", {}, "A-001 A-002 B-001"},
        {"Session", "comment CONTAINS[c] 'äste'", {}, "A-002"},
        {"Session", "comment CONTAINS 'äste'", {}, ""},
        {"Session", "comment CONTAINS[cd] 'cafe'", {}, "b-002"},
        {"Session", "comment ==[c] 'café'", {}, "b-002"},
        {"Session", "filecode BEGINSWITH 'A-'", {}, "A-001 A-002"},
        {"Session", "filecode BEGINSWITH[c] 'b'", {}, "B-001 b-002"},
        {"Session", "filecode ENDSWITH '02'", {}, "A-002 b-002"},
        {"Session", "filecode ENDSWITH ''", {}, "A-001 A-002 B-001 b-002"},
        {"Session", "filecode LIKE 'A-00?'", {}, "A-001 A-002"},
        {"Session", "filecode LIKE[c] 'b*'", {}, "B-001 b-002"},
        {"Session", "changedate > %@", {day(5, 1)}, "A-001 b-002"},
        {"Session", "changedate <= %@", {day(5, 10)}, "A-001 A-002"},
        {"Session", "projectID == %@ AND (flagged == 1 OR flagged == 3)", {QStringLiteral("10")},
         "A-001 A-002"},
        {"Session", "NOT (projectID == '10') OR flagged == nil", {}, "B-001 b-002"},
        {"Session", "ANY myRecordings.mySpecies.myTaxon.abbrev == 'Mdau'", {}, "A-002 b-002"},
        {"Session", "myRecordings.@count == 0", {}, "B-001"},
        {"Session", "myRecordings.mySpecies.@max.prob > 0.9", {}, "b-002"},
        {"Session", "myLocation == nil", {}, "B-001"},
        {"Session", "myLocation.locationName == %@ AND myLocation.city == %@",
         {QStringLiteral("Wood"), QStringLiteral("Bonn")}, "A-001"},
        {"Session", "projectID IN %@", {QStringList{QStringLiteral("10"), QStringLiteral("11")}},
         "A-001 A-002 b-002"},
        {"Session", "TRUEPREDICATE", {}, "A-001 A-002 B-001 b-002"},
        {"Session", "FALSEPREDICATE", {}, ""},
        {"Location", "ANY mySessions.projectID IN %@", {QStringList{QStringLiteral("11")}},
         "Field"},
        {"Location", "(country like %@)", {QStringLiteral("Deutschland")}, "Wood Lake"},
        {"Location", "country LIKE 'D*'", {}, "Wood Lake"},
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.format);
        // Arguments replace the placeholders in the order they appear.
        auto p = Predicate::fromFormat(QString::fromUtf8(c.format), c.arguments);
        ASSERT_TRUE(p.ok()) << p.errorMessage().toStdString();
        const auto [viaSql, inMemory] = select(QString::fromLatin1(c.entity), p.value());
        EXPECT_EQ(viaSql, names(c.expected))
            << QStringList(viaSql.values()).join(u' ').toStdString();
        EXPECT_EQ(inMemory, names(c.expected))
            << QStringList(inMemory.values()).join(u' ').toStdString();
        // The printed form is parsed again with no arguments, so format() must write constants
        // inline. The reparsed predicate must select through SQL exactly what the original
        // selected.
        auto printed = Predicate::fromFormat(p->format());
        ASSERT_TRUE(printed.ok()) << printed.errorMessage().toStdString();
        EXPECT_EQ(select(QString::fromLatin1(c.entity), printed.value()).first, viaSql);
    }
}

TEST_F(PredicateFixtureStore, RecordsAsConstants)
{
    // A record can be passed as the object itself or as its objectId, and both forms appear below.
    // The last case uses a URL naming a different store; it parses and fetches without error but
    // selects nothing.
    const QVariant woodId = QVariant::fromValue(wood->objectId());
    const std::vector<SelectCase> cases = {
        {"Session", "myLocation == %@", {QVariant::fromValue(lake)}, "A-002"},
        {"Session", "myLocation != %@", {woodId}, "A-002 B-001 b-002"},
        {"Location", "SELF IN %@", {QVariantList{woodId, QVariant::fromValue(lake->objectId())}},
         "Wood Lake"},
        {"Location", "SELF == %@",
         {QUrl(QStringLiteral("x-tessivar://other/Session/p1"))}, ""},
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.format);
        auto p = Predicate::fromFormat(QString::fromUtf8(c.format), c.arguments);
        ASSERT_TRUE(p.ok()) << p.errorMessage().toStdString();
        const auto [viaSql, inMemory] = select(QString::fromLatin1(c.entity), p.value());
        EXPECT_EQ(viaSql, names(c.expected));
        EXPECT_EQ(inMemory, names(c.expected));
    }
}

// A saved filter for "changed in the last 7 days" follows the present moment, also when
// it sits deep inside AND/OR, and also after the archive round trip.
TEST_F(PredicateFixtureStore, SavedRelativeFilterFollowsThePresent)
{
    const QDateTime saveDay = day(5, 15);
    // Built seven days back from saveDay. The loop below expects a cutoff of now minus seven days:
    // May 8 when applied on May 15, May 13 when applied on May 20.
    const QVariant sevenDays = QVariant::fromValue(
        RelativeDate::initWithTimeDifference(7, RelativeDate::Days, saveDay));
    // In the third form, changedate != nil keeps B-001, whose changedate is unset, out of the NOT
    // branch. So all three forms expect the same sessions.
    const std::vector<std::pair<const char *, QVariantList>> forms = {
        {"changedate > %@", {sevenDays}},
        {"flagged != 99 AND changedate > %@", {sevenDays}},
        {"FALSEPREDICATE OR (changedate != nil AND NOT (changedate <= %@))", {sevenDays}},
    };
    for (const auto &[format, arguments] : forms) {
        SCOPED_TRACE(format);
        auto p = Predicate::fromFormat(QString::fromUtf8(format), arguments);
        ASSERT_TRUE(p.ok()) << p.errorMessage().toStdString();
        // The predicate goes through archiving and unarchiving before use, so the relative date
        // must survive serialization while still following the 'now' given to select().
        auto bytes = archivePredicate(p.value());
        ASSERT_TRUE(bytes.ok());
        auto saved = unarchivePredicate(bytes.value());
        ASSERT_TRUE(saved.ok());
        // Saved on May 15: changes after May 8.
        auto [sql, memory] = select(QStringLiteral("Session"), saved.value(), saveDay);
        EXPECT_EQ(sql, names("A-001 b-002"));
        EXPECT_EQ(memory, sql);
        // Applied on May 20: changes after May 13 only.
        std::tie(sql, memory) = select(QStringLiteral("Session"), saved.value(), day(5, 20));
        EXPECT_EQ(sql, names("b-002"));
        EXPECT_EQ(memory, sql);
    }
}

// Unsaved changes of records reached through relationships (a location's city, a taxon's
// group, a species moved, added or removed) change what a fetch and a count answer, exactly
// as the in-memory test does; saved records are not touched.
TEST_F(PredicateFixtureStore, UnsavedRelatedChangesSelectAsInMemory)
{
    // Looks a record up by nameOf in the long-lived context, so it also sees unsaved changes. It
    // reports a test failure and returns null if no record has that name.
    const auto named = [this](const char *entity, const char *name) -> ManagedObject * {
        auto all = context->fetch(FetchRequest(QString::fromLatin1(entity)));
        for (ManagedObject *o : all.value())
            if (nameOf(*o) == QLatin1String(name))
                return o;
        ADD_FAILURE() << "no " << name;
        return nullptr;
    };
    // Reads myTaxon of every species it passes, so it is only used on r2, r3 and r5, whose species
    // all have a taxon.
    const auto speciesOf = [&](const char *recording, const char *abbrev) -> ManagedObject * {
        for (ManagedObject *s : named("Recording", recording)->toMany(QStringLiteral("mySpecies")))
            if (s->toOne(QStringLiteral("myTaxon"))->value(QStringLiteral("abbrev")).toString()
                == QLatin1String(abbrev))
                return s;
        ADD_FAILURE() << "no " << abbrev << " in " << recording;
        return nullptr;
    };
    const auto setGroup = [&](const char *abbrev, const char *group) {
        named("Taxon", abbrev)->setValue(QStringLiteral("group"), QString::fromLatin1(group));
    };
    // change labels the case in the trace. apply makes an unsaved change through the long-lived
    // context, and the loop rolls it back after checking.
    struct RelatedCase {
        const char *change;
        std::function<void()> apply;
        const char *entity;
        const char *format;
        const char *expected;
    };
    // Traces of these cases. Changing r5's Mdau to Nnoc leaves A-002 (through r3) as the only
    // session reaching Mdau. Moving r3's only species to r4 leaves r3 with zero species and gives
    // r4 the 0.0 maximum. Deleting r2's Nnoc leaves r1 as the only Nyctaloid recording.
    const std::vector<RelatedCase> cases = {
        {"city renamed", [&] { lake->setValue(QStringLiteral("city"), QStringLiteral("Bonn")); },
         "Recording", "mySession.myLocation.city ==[cd] 'koln'", ""},
        {"city renamed", [&] { lake->setValue(QStringLiteral("city"), QStringLiteral("Bonn")); },
         "Session", "myLocation.city == 'Bonn'", "A-001 A-002"},
        {"group of a taxon", [&] { setGroup("Ppip", "Nyctaloid"); },
         "Recording", "ANY mySpecies.myTaxon.group == 'Nyctaloid'", "r1 r2 r5"},
        {"taxon of a species",
         [&] { speciesOf("r5", "Mdau")->setToOne(QStringLiteral("myTaxon"),
                                                 named("Taxon", "Nnoc")); },
         "Session", "ANY myRecordings.mySpecies.myTaxon.abbrev == 'Mdau'", "A-002"},
        {"species moved",
         [&] { speciesOf("r3", "Mdau")->setToOne(QStringLiteral("myRecording"),
                                                 named("Recording", "r4")); },
         "Recording", "mySpecies.@count == 0", "r3"},
        {"species moved",
         [&] { speciesOf("r3", "Mdau")->setToOne(QStringLiteral("myRecording"),
                                                 named("Recording", "r4")); },
         "Recording", "mySpecies.@max.prob == 0.0", "r4"},
        {"species added",
         [&] { insert(QStringLiteral("Species"), {{"prob", 0.9f}},
                      {{"myRecording", named("Recording", "r4")},
                       {"myTaxon", named("Taxon", "Nnoc")}}); },
         "Recording", "ANY mySpecies.myTaxon.group == 'Nyctaloid'", "r1 r2 r4"},
        {"species deleted",
         [&] { ASSERT_TRUE(context->deleteObject(speciesOf("r2", "Nnoc")).ok()); },
         "Recording", "ANY mySpecies.myTaxon.group == 'Nyctaloid'", "r1"},
    };
    for (const RelatedCase &c : cases) {
        SCOPED_TRACE(std::string(c.change) + ": " + c.format);
        // The change is applied before the request is built and before anything is fetched.
        c.apply();
        auto p = Predicate::fromFormat(QString::fromUtf8(c.format));
        ASSERT_TRUE(p.ok()) << p.errorMessage().toStdString();
        const QString entity = QString::fromLatin1(c.entity);
        auto request = fetchRequest(entity, p.value(), schema, day(5, 15));
        ASSERT_TRUE(request.ok()) << request.errorMessage().toStdString();
        QSet<QString> inMemory, fetched;
        // Unlike select(), both sides here use the long-lived context. So matches(), fetch() and
        // count() must all take unsaved values on related records into account, not just saved
        // rows.
        auto all = context->fetch(FetchRequest(entity));
        ASSERT_TRUE(all.ok()) << all.errorMessage().toStdString();
        for (const ManagedObject *o : all.value())
            if (request->matches(*o))
                inMemory.insert(nameOf(*o));
        auto found = context->fetch(request.value());
        ASSERT_TRUE(found.ok()) << found.errorMessage().toStdString();
        for (const ManagedObject *o : found.value())
            fetched.insert(nameOf(*o));
        EXPECT_EQ(inMemory, names(c.expected));
        EXPECT_EQ(fetched, inMemory) << QStringList(fetched.values()).join(u' ').toStdString();
        // count() must agree with the number of records matched in memory.
        EXPECT_EQ(context->count(request.value()).value(), inMemory.size());
        // Rolling back restores the saved fixture, so each case sees only its own change. The two
        // 'city renamed' entries therefore each apply the rename themselves.
        context->rollback();
    }

    // Sort keys through a relationship follow unsaved values too.
    named("Session", "A-002")->setValue(QStringLiteral("filecode"), QStringLiteral("z-002"));
    // Sorts recordings by session filecode, descending, then by filename, and keeps the first two.
    // Renaming A-002 to z-002 in memory puts its recordings r3 and r4 ahead of b-002's r5 and r6.
    // That order only comes out if the unsaved filecode is used.
    FetchRequest sorted(QStringLiteral("Recording"));
    sorted.sortDescriptors = {{QStringLiteral("mySession.filecode"), false},
                              {QStringLiteral("filename"), true}};
    sorted.limit = 2;
    auto sortedFetch = context->fetch(sorted);
    ASSERT_TRUE(sortedFetch.ok()) << sortedFetch.errorMessage().toStdString();
    QStringList first;
    for (const ManagedObject *o : sortedFetch.value())
        first << nameOf(*o);
    EXPECT_EQ(first, (QStringList{"r3", "r4"}));
    context->rollback();
}

TEST_F(PredicateFixtureStore, PredicatesThatDoNotFitTheModelGiveErrors)
{
    // Each format parses but does not fit Session. The list covers unknown keys, a path that goes
    // on past an attribute, to-many paths without an aggregate or modifier, aggregates on
    // attributes or with bad names, constants of the wrong type, operators the attribute type
    // cannot take, two key paths compared, and a constant on the left.
    const std::vector<std::pair<const char *, QVariantList>> cases = {
        {"nosuchkey == 1", {}},
        {"myLocation.nosuch == 'x'", {}},
        {"filecode.length == 1", {}},
        {"myRecordings.filename == 'r1'", {}},
        {"myRecordings == nil", {}},
        {"flagged.@max == 1", {}},
        {"myRecordings.@max == 1", {}},
        {"myRecordings.@median.length == 1", {}},
        {"myRecordings.@count.x == 1", {}},
        {"myRecordings.@sum.filename == 1", {}},
        {"flagged == 'seven'", {}},
        {"filecode == 3", {}},
        {"changedate > 5", {}},
        {"flagged CONTAINS 1", {}},
        {"myLocation < %@", {QUrl(QStringLiteral("x-tessivar://u/Location/p1"))}},
        {"myLocation == 'Wood'", {}},
        {"flagged IN 3", {}},
        {"filecode == comment", {}},
        {"3 == flagged", {}},
    };
    for (const auto &[format, arguments] : cases) {
        SCOPED_TRACE(format);
        auto p = Predicate::fromFormat(QString::fromUtf8(format), arguments);
        ASSERT_TRUE(p.ok()) << p.errorMessage().toStdString();
        FetchRequest request(QStringLiteral("Session"));
        // whereSql is preset so the test can check that a failed applyTo leaves the request
        // unchanged.
        request.whereSql = QStringLiteral("untouched");
        const Status status = p->applyTo(request, schema);
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.errorMessage().startsWith(QStringLiteral("predicate \"")))
            << status.errorMessage().toStdString();
        EXPECT_EQ(request.whereSql, QStringLiteral("untouched"));
    }
    // A request for an entity that is not in the schema fails, even with a default-constructed
    // Predicate.
    FetchRequest unknown(QStringLiteral("Nope"));
    EXPECT_FALSE(Predicate().applyTo(unknown, schema).ok());
}

namespace {

// Value kinds for generated constants. Flag allows only equality and IN, Text also allows the
// string operators, and the rest add ordering and BETWEEN.
enum class Kind { Text, Number, Float, Decimal, Date, Flag };

// A key path that a comparison can use, with its kind. collection marks a path through a to-many
// relationship without an aggregate, which always gets ANY, ALL or NONE.
struct Leaf {
    const char *path;
    Kind kind;
    bool collection;
};

// Keeps a reference to the caller's engine, so the generated store and the predicates drawn after
// it come from one repeatable sequence.
class RandomPredicates {
public:
    explicit RandomPredicates(std::mt19937 &rng) : m_rng(rng) {}

    // Uniform over 0 to n-1, so n must be at least 1; pick(4) returns 0, 1, 2 or 3.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    template <typename T>
    const T &pickFrom(const std::vector<T> &items)
    {
        return items[size_t(pick(int(items.size())))];
    }

    // Returns null one time in ten, so nil comparisons come up. Text values include case and
    // accent variants of the same words and strings with * and ?. Decimals mix numbers with a
    // numeric string, and dates range from May 1 to May 20.
    QVariant constant(Kind kind)
    {
        if (pick(10) == 0)
            return QVariant();
        switch (kind) {
        case Kind::Text:
            return pickFrom<QString>({"Bonn", "bonn", "Köln", "KOLN", "Zürich", "", "a", "A-0",
                                      "Nnoc", "nnoc Ppip", "*o*", "?onn", "Myotis", "x[1]"});
        case Kind::Number: return pickFrom<qint64>({-1, 0, 1, 2, 3, 7});
        case Kind::Float: return pickFrom<double>({0.0, 0.25, 0.5, 0.6, 0.7, 1.0, 1.5});
        case Kind::Decimal: return pickFrom<QVariant>({50.25, 49.5, -3, QStringLiteral("50.25")});
        case Kind::Date: return day(5, 1 + pick(20));
        case Kind::Flag: return pick(2) == 0;
        }
        return QVariant();
    }

    Predicate comparison(const std::vector<Leaf> &leaves)
    {
        const Leaf &leaf = pickFrom(leaves);
        using O = PredicateOperator;
        std::vector<O> ops = {O::Equal, O::NotEqual, O::In};
        if (leaf.kind != Kind::Flag)
            ops.insert(ops.end(), {O::Less, O::LessOrEqual, O::Greater, O::GreaterOrEqual,
                                   O::Between});
        if (leaf.kind == Kind::Text)
            ops.insert(ops.end(), {O::Contains, O::BeginsWith, O::EndsWith, O::Like});
        const O op = pickFrom(ops);
        QVariant value = constant(leaf.kind);
        // IN gets a list of zero to three constants, so the list can be empty or hold nulls.
        // BETWEEN gets two independent bounds, which may be null or in either order.
        if (op == O::In) {
            QVariantList items;
            for (int i = pick(4); i > 0; --i)
                items.append(constant(leaf.kind));
            value = items;
        } else if (op == O::Between) {
            value = QVariantList{constant(leaf.kind), constant(leaf.kind)};
        }
        PredicateModifier modifier = PredicateModifier::Direct;
        // Collection leaves always get a modifier. Other leaves get one a time in eight, so
        // modifiers on single values are tested too.
        if (leaf.collection || pick(8) == 0)
            modifier = pickFrom<PredicateModifier>(
                {PredicateModifier::Any, PredicateModifier::All, PredicateModifier::None});
        // Text leaves always draw options from 0 to 3, and other kinds do so one time in eight.
        // The value is passed to Predicate::comparison unchanged.
        const int options = leaf.kind == Kind::Text || pick(8) == 0 ? pick(4) : 0;
        return Predicate::comparison(PredicateExpression::keyPath(QString::fromLatin1(leaf.path)),
                                     op, PredicateExpression::constant(value), modifier, options);
    }

    Predicate predicate(const std::vector<Leaf> &leaves, int depth)
    {
        // At depth 0 the result is always a leaf. Otherwise it is a leaf 3 times in 6, a NOT 1 in
        // 6, and an AND or an OR of two or three subpredicates 1 in 6 each. With depth 3 a tree
        // has at most four levels.
        const int choice = depth <= 0 ? 0 : pick(6);
        if (choice <= 2)
            return pick(40) == 0 ? Predicate::falsePredicate() : comparison(leaves);
        if (choice == 3)
            return Predicate::notPredicate(predicate(leaves, depth - 1));
        QList<Predicate> subs;
        for (int i = 2 + pick(2); i > 0; --i)
            subs.append(predicate(leaves, depth - 1));
        return choice == 4 ? Predicate::andPredicate(subs) : Predicate::orPredicate(subs);
    }

private:
    std::mt19937 &m_rng;
};

} // namespace

// Many generated predicates over a generated store select identical records in memory and
// through SQL (nil and NULL, folding, aggregates and modifiers included).
TEST_F(PredicateFetch, GeneratedPredicatesAgreeInMemoryAndSql)
{
    // The fixed seed makes the generated store and predicates the same on every run, so a failing
    // predicate can be reproduced.
    std::mt19937 rng(20240515);
    RandomPredicates gen(rng);
    // Sets a value to null one time in six, on top of the nulls that constant() already returns.
    auto maybe = [&](const QVariant &v) { return gen.pick(6) == 0 ? QVariant() : v; };
    QList<ManagedObject *> locations, taxa;
    for (int i = 0; i < 5; ++i)
        locations.append(insert(QStringLiteral("Location"),
                                {{"locationName", QStringLiteral("L%1").arg(i)},
                                 {"city", maybe(gen.constant(Kind::Text))},
                                 {"country", maybe(gen.constant(Kind::Text))}}));
    for (int i = 0; i < 4; ++i)
        taxa.append(insert(QStringLiteral("Taxon"), {{"abbrev", QStringLiteral("T%1").arg(i)},
                                                     {"group", maybe(gen.constant(Kind::Text))}}));
    // Thirty sessions, each with zero to three recordings, each recording with zero to three
    // species. One session in five has no location and one species in five has no taxon. Filenames
    // are S<session>R<n>, unique because n counts down within a session.
    for (int s = 0; s < 30; ++s) {
        ManagedObject *session = insert(
            QStringLiteral("Session"),
            {{"filecode", QStringLiteral("S%1").arg(s)}, {"flagged", gen.constant(Kind::Number)},
             {"comment", gen.constant(Kind::Text)}, {"projectID", gen.constant(Kind::Text)},
             {"changedate", gen.constant(Kind::Date)}, {"inActivityDB", gen.constant(Kind::Flag)}},
            {{"myLocation", gen.pick(5) == 0 ? nullptr : locations[gen.pick(5)]}});
        for (int r = gen.pick(4); r > 0; --r) {
            ManagedObject *recording = insert(
                QStringLiteral("Recording"),
                {{"filename", QStringLiteral("S%1R%2").arg(s).arg(r)},
                 {"recordingType", gen.constant(Kind::Number)},
                 {"marked", gen.constant(Kind::Flag)},
                 {"length", gen.constant(Kind::Float)}, {"latitude", gen.constant(Kind::Decimal)},
                 {"speciesCache", gen.constant(Kind::Text)}},
                {{"mySession", session}});
            for (int p = gen.pick(4); p > 0; --p)
                insert(QStringLiteral("Species"),
                       {{"prob", gen.constant(Kind::Float)},
                        {"preName", gen.constant(Kind::Text)}},
                       {{"myRecording", recording},
                        {"myTaxon", gen.pick(5) == 0 ? nullptr : taxa[gen.pick(4)]}});
        }
    }
    // The generated records must be saved so that the fresh contexts in select() can fetch them.
    const Status saved = context->save();
    ASSERT_TRUE(saved.ok()) << saved.errorMessage().toStdString();

    // Paths with an aggregate give one value per session and are marked as non-collection. Paths
    // through myRecordings without an aggregate are collections and always receive a modifier.
    const std::vector<Leaf> sessionLeaves = {
        {"filecode", Kind::Text, false}, {"comment", Kind::Text, false},
        {"projectID", Kind::Text, false}, {"flagged", Kind::Number, false},
        {"changedate", Kind::Date, false}, {"inActivityDB", Kind::Flag, false},
        {"myLocation.city", Kind::Text, false}, {"myLocation.country", Kind::Text, false},
        {"myRecordings.@count", Kind::Number, false},
        {"myRecordings.@max.length", Kind::Float, false},
        {"myRecordings.@sum.length", Kind::Float, false},
        {"myRecordings.@avg.recordingType", Kind::Float, false},
        {"myRecordings.@min.latitude", Kind::Decimal, false},
        {"myRecordings.mySpecies.@max.prob", Kind::Float, false},
        {"myRecordings.length", Kind::Float, true}, {"myRecordings.marked", Kind::Flag, true},
        {"myRecordings.mySpecies.prob", Kind::Float, true},
        {"myRecordings.mySpecies.myTaxon.group", Kind::Text, true},
        {"myRecordings.speciesCache", Kind::Text, true}};
    // Recording leaves include aggregates over species and to-one paths through mySession.
    // @max.preName applies a maximum to a text attribute.
    const std::vector<Leaf> recordingLeaves = {
        {"filename", Kind::Text, false}, {"recordingType", Kind::Number, false},
        {"marked", Kind::Flag, false}, {"length", Kind::Float, false},
        {"latitude", Kind::Decimal, false}, {"speciesCache", Kind::Text, false},
        {"mySession.flagged", Kind::Number, false},
        {"mySession.myLocation.city", Kind::Text, false},
        {"mySession.changedate", Kind::Date, false},
        {"mySpecies.@max.prob", Kind::Float, false}, {"mySpecies.@count", Kind::Number, false},
        {"mySpecies.@min.prob", Kind::Float, false}, {"mySpecies.@avg.prob", Kind::Float, false},
        {"mySpecies.@max.preName", Kind::Text, false},
        {"mySpecies.prob", Kind::Float, true}, {"mySpecies.myTaxon.group", Kind::Text, true},
        {"mySpecies.preName", Kind::Text, true}};

    int nonTrivial = 0;
    for (int i = 0; i < 400; ++i) {
        // Even iterations query sessions and odd ones recordings, so each entity gets 200
        // predicates.
        const bool sessions = i % 2 == 0;
        const Predicate p = gen.predicate(sessions ? sessionLeaves : recordingLeaves, 3);
        SCOPED_TRACE(p.format().toStdString());
        // The printed form must parse back to a predicate equal to the generated one before either
        // evaluation runs.
        auto again = Predicate::fromFormat(p.format());
        ASSERT_TRUE(again.ok()) << again.errorMessage().toStdString();
        ASSERT_EQ(again.value(), p);
        const auto [viaSql, inMemory] =
            select(sessions ? QStringLiteral("Session") : QStringLiteral("Recording"), p);
        // The assertion stops at the first disagreement, and the scoped trace shows the printed
        // predicate.
        ASSERT_EQ(viaSql, inMemory);
        nonTrivial += viaSql.isEmpty() ? 0 : 1;
    }
    // The generator must produce predicates that select something, or the test proves little.
    EXPECT_GT(nonTrivial, 100);
}
