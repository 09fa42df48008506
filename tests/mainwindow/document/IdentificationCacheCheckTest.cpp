/*
 * Tests IdentificationCacheCheck, which finds saved recordings whose species-cache text has no
 * matching Species records and rebuilds those records from the text. The fixture builds a small
 * taxon tree and a session. runCheck starts a check on the fixture context and waits for its
 * finished signal, which carries the number of entries restored. The tests cover restored
 * probabilities and steps, unknown and ambiguous abbreviations, a consistent database, and the
 * static query run against the store.
 */
#include "mainwindow/document/IdentificationCacheCheck.h"

#include "base/Percent.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include "model/RecordFixture.h"
#include "support/MessageLog.h"
#include "support/WaitUntil.h"

#include <algorithm>

namespace tessivar::test {
namespace {

// A store with a genus "Tgen" over "Tpip", a top-level taxon "Tnyc", two taxa sharing the
// abbreviation "Tdup", and recordings whose caches the tests set.
class IdentificationCacheCheckTest : public RecordFixture {
protected:
    // Tpip is created under Tgen, and Tnyc stands alone. The two Tdup taxa make that abbreviation
    // ambiguous.
    void SetUp() override
    {
        RecordFixture::SetUp();
        genus = taxon(QStringLiteral("Tgen"));
        taxon(QStringLiteral("Tpip"), genus);
        nyc = taxon(QStringLiteral("Tnyc"));
        taxon(QStringLiteral("Tdup"));
        taxon(QStringLiteral("Tdup"));
        session = Session::insert(*m_context);
        session->setFilecode(QStringLiteral("S1"));
    }

    Taxon *taxon(const QString &abbrev, Taxon *parent = nullptr)
    {
        Taxon *t = Taxon::insert(*m_context);
        t->setAbbrev(abbrev);
        t->setParent(parent);
        return t;
    }
    // Numbered file names (r1.raw, r2.raw, ...) keep every recording distinct.
    Recording *recording(const QString &cache)
    {
        Recording *r = Recording::insert(*m_context);
        r->setFilename(QStringLiteral("r%1.raw").arg(++made));
        r->setMySession(session);
        r->setSpeciesCache(cache);
        return r;
    }
    // Runs the check as the window does: search on a worker, repair here.
    int runCheck()
    {
        // Returns the count from the finished signal, or -1 if it never arrives before waitUntil
        // gives up.
        IdentificationCacheCheck check(m_context.get());
        std::optional<int> restored;
        QObject::connect(&check, &IdentificationCacheCheck::finished,
                         [&restored](int n) { restored = n; });
        check.start();
        EXPECT_TRUE(waitUntil([&restored] { return restored.has_value(); }));
        return restored.value_or(-1);
    }
    // Sorts by orderBy, treating a missing value as 0.
    static QList<Species *> ordered(Recording *r)
    {
        QList<Species *> list = r->mySpecies();
        std::sort(list.begin(), list.end(), [](Species *a, Species *b) {
            return a->orderBy().value_or(0) < b->orderBy().value_or(0);
        });
        return list;
    }

    Taxon *genus = nullptr;
    Taxon *nyc = nullptr;
    Session *session = nullptr;
    int made = 0;
};

TEST_F(IdentificationCacheCheckTest, RestoresEveryEntryWithItsProbabilityAndStep)
{
    Recording *r = recording(QStringLiteral("Tpip 90%, Tnyc 60%"));
    save();

    EXPECT_EQ(runCheck(), 2);

    const QList<Species *> species = ordered(r);
    ASSERT_EQ(species.size(), 2);
    EXPECT_EQ(species[0]->myTaxon()->abbrev(), QStringLiteral("Tpip"));
    EXPECT_EQ(species[0]->orderBy(), 0);
    // Kept as an identification: the percent reads as before, not as a manual 0%.
    EXPECT_EQ(wholePercent(species[0]->prob().value_or(-1.0f)), 90);
    // A taxon with a parent gets that parent as its step name with probability 0. A top-level
    // taxon gets "Manual ID" and its own percent.
    EXPECT_EQ(species[0]->preName(), QStringLiteral("Tgen"));
    EXPECT_EQ(species[0]->preProb(), 0.0f);
    EXPECT_EQ(species[1]->myTaxon()->abbrev(), QStringLiteral("Tnyc"));
    EXPECT_EQ(species[1]->orderBy(), 1);
    EXPECT_EQ(wholePercent(species[1]->prob().value_or(-1.0f)), 60);
    EXPECT_EQ(species[1]->preName(), QStringLiteral("Manual ID"));
    EXPECT_EQ(species[1]->preProb(), 60.0f);
    // The cache is rebuilt from the records and reads as it did.
    EXPECT_EQ(r->speciesCache(), QStringLiteral("Tpip 90%, Tnyc 60%"));
    EXPECT_TRUE(m_context->hasChanges());
}

TEST_F(IdentificationCacheCheckTest, UnknownOrAmbiguousTaxaLeaveTheCacheForTheNextCheck)
{
    Recording *unknown = recording(QStringLiteral("Gone 90%"));
    Recording *ambiguous = recording(QStringLiteral("Tdup 40%"));
    Recording *mixed = recording(QStringLiteral("Gone 70%, Tnyc 20%"));
    save();

    // Only the Tnyc entry of the mixed recording resolves, so one entry is restored.
    EXPECT_EQ(runCheck(), 1);

    EXPECT_TRUE(unknown->mySpecies().isEmpty());
    EXPECT_EQ(unknown->speciesCache(), QStringLiteral("Gone 90%"));
    EXPECT_TRUE(ambiguous->mySpecies().isEmpty());
    EXPECT_EQ(ambiguous->speciesCache(), QStringLiteral("Tdup 40%"));
    ASSERT_EQ(mixed->mySpecies().size(), 1);
    EXPECT_EQ(mixed->mySpecies().first()->orderBy(), 0);
    // The rebuilt cache lists only the restored record, dropping "Gone 70%".
    EXPECT_EQ(mixed->speciesCache(), QStringLiteral("Tnyc 20%"));
}

TEST_F(IdentificationCacheCheckTest, CleanDatabaseRestoresNothingAndLogsNothing)
{
    // An unanalysed recording (no cache, or an empty one) and one with its species.
    recording(QString());
    recording(QStringLiteral(""));
    Recording *done = recording(QStringLiteral("Tnyc 50%"));
    // This recording already has a Species record matching its cache, so it is consistent.
    Species *s = Species::insert(*m_context);
    s->setMyTaxon(nyc);
    s->setProb(0.5f);
    s->setMyRecording(done);
    save();

    MessageLog log("tessivar.app");
    EXPECT_EQ(runCheck(), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    EXPECT_FALSE(m_context->hasChanges());
}

TEST_F(IdentificationCacheCheckTest, WorkerQueryFindsOnlySavedInconsistentRecordings)
{
    Recording *lost = recording(QStringLiteral("Tnyc 10%"));
    recording(QString());
    save();
    // The static query runs on the store and returns the primary keys of saved recordings with a
    // cache but no species.
    const auto keys = IdentificationCacheCheck::findInconsistentRecordings(*m_store);
    ASSERT_TRUE(keys.ok()) << keys.errorMessage().toStdString();
    EXPECT_EQ(keys.value(), QList<qint64>{lost->objectId().primaryKey()});
}

} // namespace
} // namespace tessivar::test
