#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"

#include "RecordFixture.h"

namespace tessivar::test {
namespace {

// A saved session with a location, details, two recordings and one species each.
class RecordCopyTest : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        m_env->moonPhase = [](const QDateTime &d) { return float(d.date().day()) / 100.0f; };
        session = Session::insert(*m_context);
        session->setFilecode(QStringLiteral("A001"));
        session->setComment(QStringLiteral("windy"));
        location = Location::insert(*m_context);
        session->setMyLocation(location);
        taxon = Taxon::insert(*m_context);
        taxon->setAbbrev(QStringLiteral("Ppip"));
        session->myDetails()->setThresholdUI(QStringLiteral("-40 dB"));
        session->myDetails()->setClouds(QStringLiteral("8/8"));
        for (int i = 0; i < 2; ++i) {
            Recording *r = Recording::insert(*m_context);
            r->setFilename(QStringLiteral("r%1.raw").arg(i));
            r->setMySession(session);
            Species *sp = Species::insert(*m_context);
            sp->setProb(0.5f);
            sp->setMyRecording(r);
            sp->setMyTaxon(taxon);
        }
        save();
    }

    Session *session = nullptr;
    Location *location = nullptr;
    Taxon *taxon = nullptr;
};

TEST_F(RecordCopyTest, CopyFromManagedObjectCopiesAttributesThroughTheSetters)
{
    Session *receiver = Session::insert(*m_context);
    receiver->setComment(QStringLiteral("will be cleared"));
    SessionDetails *receiverDetails = receiver->myDetails();
    session->setComment(QString());
    session->setCreationdate(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    session->setSampledate(QDateTime(QDate(2020, 8, 17), QTime(10, 0), QTimeZone::utc()));

    receiver->copyFromManagedObject(*session);
    EXPECT_TRUE(receiver->comment().isNull());
    EXPECT_EQ(receiver->filecode(), QStringLiteral("A001"));
    EXPECT_EQ(receiver->creationdate(), session->creationdate());
    EXPECT_EQ(receiver->changedate(), session->changedate());
    EXPECT_EQ(receiverDetails->moon(), 0.17f);  // the sampledate setter ran
    // Relationships stay the receiver's own.
    EXPECT_EQ(receiver->myDetails(), receiverDetails);
    EXPECT_EQ(receiver->myLocation(), nullptr);
    EXPECT_TRUE(receiver->myRecordings().isEmpty());
    EXPECT_EQ(session->myRecordings().size(), 2);

    // A details receiver re-derives its threshold from the text, not the stored number.
    SessionDetails *source = session->myDetails();
    source->setThreshold(5);
    receiverDetails->copyFromManagedObject(*source);
    EXPECT_EQ(receiverDetails->thresholdUI(), QStringLiteral("-40 dB"));
    EXPECT_EQ(receiverDetails->threshold(), -40);
    EXPECT_EQ(receiverDetails->clouds(), QStringLiteral("8/8"));
    EXPECT_EQ(receiverDetails->mainSession(), receiver);
}

TEST_F(RecordCopyTest, CopyKeepsSharedLinksButTakesNothingAway)
{
    auto *copy = dynamic_cast<Session *>(session->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, session);
    EXPECT_FALSE(copy->fullCompare(*session));
    EXPECT_EQ(copy->myLocation(), location);
    EXPECT_EQ(location->mySessions().size(), 2);
    // The recordings stay with the original; each session has its own details.
    EXPECT_TRUE(copy->myRecordings().isEmpty());
    EXPECT_EQ(session->myRecordings().size(), 2);
    ASSERT_NE(copy->myDetails(), nullptr);
    EXPECT_NE(copy->myDetails(), session->myDetails());
    EXPECT_EQ(session->myDetails()->mainSession(), session);

    Species *sp = session->myRecordings()[0]->mySpecies()[0];
    auto *spCopy = dynamic_cast<Species *>(sp->copy());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->myRecording(), sp->myRecording());
    EXPECT_EQ(spCopy->myTaxon(), taxon);
    EXPECT_EQ(sp->myRecording()->mySpecies().size(), 2);
    save();
}

TEST_F(RecordCopyTest, OwnedIdsFollowCascadeRules)
{
    const auto owned = session->ownedIDs();
    EXPECT_EQ(owned.size(), 1 + 2 + 2);  // details, recordings, their species
    EXPECT_TRUE(owned.contains(session->myDetails()->objectId()));
    for (Recording *r : session->myRecordings()) {
        EXPECT_TRUE(owned.contains(r->objectId()));
        EXPECT_TRUE(owned.contains(r->mySpecies()[0]->objectId()));
    }
    EXPECT_FALSE(owned.contains(location->objectId()));
    EXPECT_TRUE(taxon->ownedIDs().isEmpty());
    EXPECT_TRUE(location->ownedIDs().isEmpty());
}

TEST_F(RecordCopyTest, DeepCopyDuplicatesTheOwnedGraph)
{
    auto *copy = dynamic_cast<Session *>(session->deepCopy());
    ASSERT_NE(copy, nullptr);
    save();
    reopen();

    EXPECT_EQ(count(Session::EntityName), 2);
    EXPECT_EQ(count(SessionDetails::EntityName), 2);  // no orphaned details left behind
    EXPECT_EQ(count(Recording::EntityName), 4);
    EXPECT_EQ(count(Species::EntityName), 4);
    EXPECT_EQ(count(Taxon::EntityName), 1);
    for (Session *s : all<Session>()) {
        ASSERT_NE(s->myDetails(), nullptr);
        EXPECT_EQ(s->myDetails()->mainSession(), s);
        EXPECT_EQ(s->myDetails()->thresholdUI(), QStringLiteral("-40 dB"));
        EXPECT_NE(s->myLocation(), nullptr);
        ASSERT_EQ(s->myRecordings().size(), 2);
        for (Recording *r : s->myRecordings()) {
            ASSERT_EQ(r->mySpecies().size(), 1);
            EXPECT_EQ(r->mySpecies()[0]->myTaxon()->abbrev(), QStringLiteral("Ppip"));
        }
    }
}

TEST_F(RecordCopyTest, FullCompareFindsAnyDifferingAttribute)
{
    Recording *a = session->myRecordings()[0];
    Recording *b = Recording::insert(*m_context);
    b->copyFromManagedObject(*a);
    EXPECT_FALSE(a->fullCompare(*b));
    b->setComment(QStringLiteral("x"));  // present on one side only
    EXPECT_TRUE(a->fullCompare(*b));
    EXPECT_TRUE(b->fullCompare(*a));
    b->setComment(QString());
    b->setLength(1.0f);
    EXPECT_TRUE(a->fullCompare(*b));

    // Archived values compare by content.
    SessionDetails *d1 = session->myDetails();
    SessionDetails *d2 = SessionDetails::insert(*m_context);
    d2->copyFromManagedObject(*d1);
    const QVariantList readings{QVariantMap{{QStringLiteral("tempCelsius"), 3.5}}};
    ASSERT_TRUE(d1->setTemperatureReadings(readings).ok());
    ASSERT_TRUE(d2->setTemperatureReadings(readings).ok());
    EXPECT_FALSE(d1->fullCompare(*d2));
    ASSERT_TRUE(d2->setTemperatureReadings({QVariantMap{{QStringLiteral("tempCelsius"), 4.0}}})
                    .ok());
    EXPECT_TRUE(d1->fullCompare(*d2));
}

} // namespace
} // namespace tessivar::test
