#include "model/ColorArchive.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"

#include "RecordFixture.h"

#include <QTimeZone>

namespace tessivar::test {
namespace {

using RecordModelTest = RecordFixture;

// --- insertion defaults ---------------------------------------------------------------

QDateTime utc(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

struct NightCase {
    const char *name;
    QDateTime now;         // UTC
    int zoneOffset;        // seconds east of UTC
    QDate expectedToday;   // local date of `now`
    const char *timeZone;  // expected SessionDetails.timeZone
};

class SessionDefaultsTest : public RecordFixture,
                            public ::testing::WithParamInterface<NightCase> {};

TEST_P(SessionDefaultsTest, NightOfYesterdayInTheLocalZone)
{
    const NightCase &c = GetParam();
    m_now = c.now;
    m_env->timeZone = QTimeZone(c.zoneOffset);
    // A moon calculator is configured, yet the new session's moon stays absent: its
    // sampledate is set before it has details.
    m_env->moonPhase = [](const QDateTime &) { return 0.5f; };

    Session *s = Session::insert(*m_context);
    ASSERT_NE(s, nullptr);
    const QTimeZone zone(c.zoneOffset);
    const QDate yesterday = c.expectedToday.addDays(-1);
    EXPECT_EQ(s->changedate(), c.now);
    EXPECT_EQ(s->creationdate(), c.now);
    EXPECT_EQ(s->stoptime(), QDateTime(c.expectedToday, QTime(6, 0), zone));
    EXPECT_EQ(s->starttime(), QDateTime(yesterday, QTime(20, 0), zone));
    EXPECT_EQ(s->sampledate(), QDateTime(yesterday, QTime(12, 0), zone));
    EXPECT_EQ(s->flagged(), 7);
    EXPECT_EQ(s->sessionType(), -1);
    EXPECT_TRUE(s->filelocation().isNull());
    ASSERT_NE(s->myDetails(), nullptr);
    SessionDetails *d = s->myDetails();
    EXPECT_EQ(d->mainSession(), s);
    EXPECT_EQ(d->timeZone(), QString::fromLatin1(c.timeZone));
    EXPECT_EQ(d->sunrise(), s->stoptime());
    EXPECT_EQ(d->sunset(), s->starttime());
    EXPECT_FALSE(d->moon().has_value());
    EXPECT_EQ(d->threshold(), -27);

    save();
    reopen();
    auto sessions = all<Session>();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0]->sampledate(), QDateTime(yesterday, QTime(12, 0), zone));
    ASSERT_NE(sessions[0]->myDetails(), nullptr);
    EXPECT_EQ(sessions[0]->myDetails()->timeZone(), QString::fromLatin1(c.timeZone));
}

INSTANTIATE_TEST_SUITE_P(
    Zones, SessionDefaultsTest,
    ::testing::Values(
        // First of March of a leap year: the night began on 29 February.
        NightCase{"LeapYearFirstOfMarch", utc(2024, 3, 1, 9), 3600, QDate(2024, 3, 1), "1"},
        NightCase{"FirstOfJanuary", utc(2023, 1, 1, 9), 0, QDate(2023, 1, 1), "0"},
        NightCase{"PlusFiveThirty", utc(2024, 3, 1, 2), 5 * 3600 + 1800, QDate(2024, 3, 1), "5"},
        // 02:00 UTC is still 29 February at -3:30: the local date decides.
        NightCase{"MinusThreeThirty", utc(2024, 3, 1, 2), -(3 * 3600 + 1800), QDate(2024, 2, 29),
                  "-3"},
        NightCase{"MinusFiveThirty", utc(2023, 7, 10, 12), -(5 * 3600 + 1800),
                  QDate(2023, 7, 10), "-5"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordModelTest, LaterSampledateDerivesTheMoonThroughTheSetter)
{
    QList<QDateTime> asked;
    m_env->moonPhase = [&asked](const QDateTime &d) {
        asked.append(d);
        return 0.25f;
    };
    Session *s = Session::insert(*m_context);
    EXPECT_TRUE(asked.isEmpty());
    const QDateTime date(QDate(2023, 5, 5), QTime(12, 0), QTimeZone::utc());
    s->setAttributeValue(QStringLiteral("sampledate"), date);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], date);
    EXPECT_EQ(s->myDetails()->moon(), 0.25f);
    s->setSampledate(QDateTime());
    EXPECT_FALSE(s->myDetails()->moon().has_value());
}

TEST_F(RecordModelTest, LoneDetailsAndOtherRecordsGetTheirDefaults)
{
    SessionDetails *d = SessionDetails::insert(*m_context);
    EXPECT_EQ(d->thresholdUI(), QStringLiteral("-27 dB"));
    EXPECT_EQ(d->threshold(), -27);
    EXPECT_EQ(d->posttrigger(), 400);
    EXPECT_EQ(d->quality(), 20);
    EXPECT_EQ(d->criticalFrequency(), 16);
    EXPECT_EQ(d->samplerate(), 500000);
    EXPECT_EQ(d->mainSession(), nullptr);

    Location *l = Location::insert(*m_context);
    EXPECT_EQ(l->country(), QStringLiteral("Deutschland"));
    EXPECT_EQ(l->habitatClass(), 0);
    EXPECT_TRUE(l->locationName().isNull());

    Recording *r = Recording::insert(*m_context);
    EXPECT_FALSE(r->speciesCount().has_value());
    EXPECT_TRUE(r->filename().isNull());
    EXPECT_EQ(count(Session::EntityName), 0);  // no session made on the side
}

TEST_F(RecordModelTest, ThresholdFollowsTheLeadingIntegerOfItsText)
{
    const struct {
        const char *text;
        std::optional<qint64> threshold;
    } cases[] = {
        {"-27 dB", -27}, {"  12dB", 12}, {"+5 x", 5}, {"dB -3", 0}, {"", 0}, {"-", 0},
        {"99999999999999999999", std::numeric_limits<qint64>::max()},
    };
    SessionDetails *d = SessionDetails::insert(*m_context);
    for (const auto &c : cases) {
        d->setThresholdUI(QString::fromLatin1(c.text));
        EXPECT_EQ(d->threshold(), c.threshold) << c.text;
    }
    d->setThresholdUI(QString());
    EXPECT_FALSE(d->threshold().has_value());
    EXPECT_TRUE(d->thresholdUI().isNull());
}

TEST_F(RecordModelTest, GroupSessionCountIsNeverStored)
{
    Group *g = Group::insert(*m_context);
    EXPECT_FALSE(g->cachedSessionCount().has_value());
    g->setName(QStringLiteral("Projects"));
    g->setSessionCount(12);
    save();
    EXPECT_FALSE(m_context->hasChanges());
    reopen();
    auto groups = all<Group>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_FALSE(groups[0]->cachedSessionCount().has_value());
    EXPECT_FALSE(m_context->hasChanges());  // loading a group does not dirty it
}

// --- every attribute of the real schema survives save and reopen ------------------------

QVariant sampleValue(const AttributeDescription &a, int salt)
{
    switch (a.type) {
    case AttributeType::String: return QStringLiteral("%1 ä€ %2").arg(a.name).arg(salt);
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL + salt * 1000, QTimeZone::utc());
    case AttributeType::Decimal: return QStringLiteral("49.01234567890123456789%1").arg(salt);
    case AttributeType::Integer: return QVariant(qint64(-9'000'000'000LL - salt));
    case AttributeType::Float: return QVariant(float(1.1f + salt));
    case AttributeType::Double: return QVariant(0.1 + salt);
    case AttributeType::Boolean: return QVariant(true);
    case AttributeType::Binary: return QByteArray(QByteArray("\x00\x01\xff", 3) + a.name.toUtf8());
    }
    return {};
}

TEST_F(RecordModelTest, EveryAttributeSurvivesSaveAndReopen)
{
    const Schema &schema = ModelSchema::schema();
    for (const EntityDescription &e : schema.entities) {
        ManagedObject *o = m_context->insertObject(e.name);
        ASSERT_NE(o, nullptr) << e.name.toStdString();
        ASSERT_NE(dynamic_cast<Record *>(o), nullptr) << e.name.toStdString();
        for (const AttributeDescription &a : e.attributes)
            o->setValue(a.name, sampleValue(a, int(a.name.size())));
        // Editing a session stamps its change date; a direct write afterwards stays.
        if (e.name == Session::EntityName)
            o->setValue(QStringLiteral("changedate"), sampleValue(*e.attribute(
                QStringLiteral("changedate")), int(QStringLiteral("changedate").size())));
    }
    // A session's project is derived from its projectID on load: a group must name it.
    Group *project = Group::insert(*m_context);
    project->setIdentifier(QStringLiteral("projectID ä€ 9"));
    project->setName(QStringLiteral("project ä€ 7"));
    save();
    reopen();
    for (const EntityDescription &e : schema.entities) {
        auto objects = m_context->fetch(FetchRequest(e.name));
        ASSERT_TRUE(objects.ok());
        // A session's insertion makes one more details record, with defaults.
        ASSERT_GE(objects->size(), 1) << e.name.toStdString();
        ManagedObject *o = nullptr;
        for (ManagedObject *candidate : objects.value())
            if (candidate->value(e.attributes.first().name).isValid()
                && candidate->value(e.attributes.last().name).isValid())
                o = candidate;
        ASSERT_NE(o, nullptr) << e.name.toStdString();
        for (const AttributeDescription &a : e.attributes) {
            const QVariant expected = sampleValue(a, int(a.name.size()));
            const QVariant actual = o->value(a.name);
            EXPECT_EQ(actual, expected)
                << QString(e.name + QLatin1Char('.') + a.name).toStdString();
        }
    }
}

TEST_F(RecordModelTest, TypedValuesRoundTripExactly)
{
    Recording *r = Recording::insert(*m_context);
    r->setLatitude(QStringLiteral("49.012345678901234567890123"));
    r->setLongitude(QStringLiteral("-0.000000000000000000001"));
    r->setLength(2.3f);
    r->setAudited(false);
    r->setComment(QStringLiteral(""));
    SessionDetails *d = SessionDetails::insert(*m_context);
    const QVariantList readings{
        QVariantMap{{QStringLiteral("date"), QStringLiteral("2023-06-14")},
                    {QStringLiteral("time"), QStringLiteral("21:30:00")},
                    {QStringLiteral("tempCelsius"), 17.5}},
        QVariantMap{{QStringLiteral("date"), QStringLiteral("2023-06-15")},
                    {QStringLiteral("time"), QStringLiteral("04:00:00")},
                    {QStringLiteral("tempCelsius"), -2.25}},
    };
    ASSERT_TRUE(d->setTemperatureReadings(readings).ok());
    Taxon *t = Taxon::insert(*m_context);
    const QColor colour = QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.5f);
    t->setSpeciesColor(ColorArchive::archive(colour));
    t->setIDStep1(QStringLiteral("FM"));
    save();
    reopen();

    Recording *r2 = all<Recording>().value(0);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->latitude(), QStringLiteral("49.012345678901234567890123"));
    EXPECT_EQ(r2->longitude(), QStringLiteral("-0.000000000000000000001"));
    EXPECT_EQ(r2->length(), 2.3f);
    EXPECT_EQ(r2->audited(), false);         // false is not absent
    EXPECT_FALSE(r2->marked().has_value());  // never set: absent
    EXPECT_FALSE(r2->comment().isNull());    // empty text is not absent
    EXPECT_TRUE(r2->comment().isEmpty());
    EXPECT_TRUE(r2->filename().isNull());
    SessionDetails *d2 = all<SessionDetails>().value(0);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->temperatureReadings(), readings);
    Taxon *t2 = all<Taxon>().value(0);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->IDStep1(), QStringLiteral("FM"));
    auto c2 = ColorArchive::unarchive(t2->speciesColor());
    ASSERT_TRUE(c2.ok());
    EXPECT_EQ(c2.value(), colour);
    EXPECT_FALSE(ColorArchive::unarchive(t2->genusColor()).value().isValid());
    EXPECT_FALSE(ColorArchive::unarchive(QByteArray("junk")).ok());
}

// --- relationships ---------------------------------------------------------------------

TEST_F(RecordModelTest, RelationshipsKeepTheirInversesAcrossSave)
{
    Session *s = Session::insert(*m_context);
    Location *l = Location::insert(*m_context);
    s->setMyLocation(l);
    Taxon *genus = Taxon::insert(*m_context);
    genus->setAbbrev(QStringLiteral("Myotis"));
    Taxon *t = Taxon::insert(*m_context);
    t->setAbbrev(QStringLiteral("Mdau"));
    t->setParent(genus);
    Group *top = Group::insert(*m_context);
    Group *child = Group::insert(*m_context);
    child->setMyParent(top);
    for (int i = 0; i < 3; ++i) {
        Recording *r = Recording::insert(*m_context);
        r->setFilename(QStringLiteral("r%1.raw").arg(i));
        r->setMySession(s);
        Species *sp = Species::insert(*m_context);
        sp->setMyRecording(r);
        sp->setMyTaxon(t);
    }
    EXPECT_EQ(s->myRecordings().size(), 3);
    EXPECT_EQ(l->mySessions(), QList<Session *>{s});
    EXPECT_EQ(t->aSpecies().size(), 3);
    EXPECT_EQ(genus->children(), QList<Taxon *>{t});
    EXPECT_EQ(top->children(), QList<Group *>{child});
    save();
    reopen();

    auto sessions = all<Session>();
    ASSERT_EQ(sessions.size(), 1);
    Session *s2 = sessions[0];
    EXPECT_EQ(s2->myDetails()->mainSession(), s2);
    ASSERT_NE(s2->myLocation(), nullptr);
    EXPECT_EQ(s2->myLocation()->mySessions(), QList<Session *>{s2});
    const auto recordings = s2->myRecordings();
    ASSERT_EQ(recordings.size(), 3);
    for (Recording *r : recordings) {
        EXPECT_EQ(r->mySession(), s2);
        ASSERT_EQ(r->mySpecies().size(), 1);
        Species *sp = r->mySpecies()[0];
        EXPECT_EQ(sp->myRecording(), r);
        ASSERT_NE(sp->myTaxon(), nullptr);
        EXPECT_EQ(sp->myTaxon()->abbrev(), QStringLiteral("Mdau"));
        EXPECT_EQ(sp->myTaxon()->parent()->abbrev(), QStringLiteral("Myotis"));
    }

    // Moving a recording to another session updates both sides.
    Session *other = Session::insert(*m_context);
    recordings[0]->setMySession(other);
    EXPECT_EQ(s2->myRecordings().size(), 2);
    EXPECT_EQ(other->myRecordings(), QList<Recording *>{recordings[0]});
}

TEST_F(RecordModelTest, DeleteRulesRemoveWhatASessionOwnsAndKeepTheRest)
{
    Session *s = Session::insert(*m_context);
    Location *l = Location::insert(*m_context);
    s->setMyLocation(l);
    Taxon *t = Taxon::insert(*m_context);
    for (int i = 0; i < 2; ++i) {
        Recording *r = Recording::insert(*m_context);
        r->setMySession(s);
        for (int j = 0; j < 2; ++j) {
            Species *sp = Species::insert(*m_context);
            sp->setMyRecording(r);
            sp->setMyTaxon(t);
        }
    }
    Session *keep = Session::insert(*m_context);
    Group *folder = Group::insert(*m_context);
    Group::insert(*m_context)->setMyParent(folder);
    save();
    reopen();

    Session *victim = nullptr;
    for (Session *candidate : all<Session>())
        if (!candidate->myRecordings().isEmpty())
            victim = candidate;
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(m_context->deleteObject(victim).ok());
    Group *topGroup = nullptr;
    for (Group *g : all<Group>())
        if (!g->myParent())
            topGroup = g;
    ASSERT_NE(topGroup, nullptr);
    ASSERT_TRUE(m_context->deleteObject(topGroup).ok());
    save();
    reopen();

    EXPECT_EQ(count(Session::EntityName), 1);
    EXPECT_EQ(count(SessionDetails::EntityName), 1);  // the kept session's details
    EXPECT_EQ(count(Recording::EntityName), 0);
    EXPECT_EQ(count(Species::EntityName), 0);
    EXPECT_EQ(count(Location::EntityName), 1);
    EXPECT_EQ(count(Taxon::EntityName), 1);
    EXPECT_EQ(count(Group::EntityName), 0);
    EXPECT_TRUE(all<Location>()[0]->mySessions().isEmpty());
    Q_UNUSED(keep)

    // Deleting a taxon keeps the results that named it, unlinked.
    Recording *r = Recording::insert(*m_context);
    Species *sp = Species::insert(*m_context);
    sp->setMyRecording(r);
    sp->setMyTaxon(all<Taxon>()[0]);
    save();
    ASSERT_TRUE(m_context->deleteObject(all<Taxon>()[0]).ok());
    save();
    reopen();
    ASSERT_EQ(all<Species>().size(), 1);
    EXPECT_EQ(all<Species>()[0]->myTaxon(), nullptr);
}

TEST_F(RecordModelTest, SchemaDescribesEveryRelationshipWithItsInverse)
{
    const Schema &schema = ModelSchema::schema();
    EXPECT_EQ(schema.entities.size(), 7);
    for (const EntityDescription &e : schema.entities) {
        for (const RelationshipDescription &r : e.relationships) {
            const std::string where = QString(e.name + QLatin1Char('.') + r.name).toStdString();
            const EntityDescription *dest = schema.entity(r.destination);
            ASSERT_NE(dest, nullptr) << where;
            const RelationshipDescription *inverse = dest->relationship(r.inverse);
            ASSERT_NE(inverse, nullptr) << where;
            EXPECT_EQ(inverse->inverse, r.name) << where;
            EXPECT_EQ(inverse->destination, e.name) << where;
            EXPECT_FALSE(r.toMany && inverse->toMany) << where;
        }
    }
}

} // namespace
} // namespace tessivar::test
