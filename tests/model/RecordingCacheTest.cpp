/*
 * Tests how a recording builds its species summary, genus summary, species count and results stamp
 * from its linked species. It also checks that these values persist through save and reopen, and
 * which later operations rewrite or clear them. The fixture links species to taxa that are reused
 * by abbreviation, so a genus can occur more than once among one recording's results. The
 * parameterised cases compare the two summary strings. Separate tests cover the formatting of one
 * entry, the batch update and the two clearing operations.
 */
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"

#include "RecordFixture.h"

namespace tessivar::test {
namespace {

// One expected result: the taxon abbreviation and genus to link, and the probability stored on the
// species. The probability is a fraction from 0 to 1 that the summary shows as a whole percent.
struct Result_ {
    const char *abbrev;
    const char *genus;  // nullptr: the taxon has no genus
    float prob;
};

// One parameter set: the species to attach in order, and the exact species and genus summaries
// that updateCaches must produce. The name becomes the gtest case name.
struct CacheCase {
    const char *name;
    std::vector<Result_> species;
    const char *speciesCache;
    const char *genusCache;
};

class RecordingCacheTest : public RecordFixture,
                           public ::testing::WithParamInterface<CacheCase> {
protected:
    // Returns the taxon already made for this abbreviation, or inserts a new one into the fixture
    // context. Reuse lets two species share a taxon, and the genus given for a repeated
    // abbreviation is ignored.
    Taxon *taxon(const char *abbrev, const char *genus)
    {
        const QString key = QString::fromLatin1(abbrev);
        if (Taxon *known = taxa.value(key))
            return known;
        Taxon *t = Taxon::insert(*m_context);
        t->setAbbrev(key);
        // A null genus leaves the taxon's genus a null string; TaxonWithoutGenus expects this to
        // give an empty genus summary.
        t->setGenus(genus ? QString::fromLatin1(genus) : QString());
        taxa.insert(key, t);
        return t;
    }
    // Inserts a recording and one species per result, numbering orderBy from 0 in list order. The
    // expected summaries keep that order, so Ppip then Nnoc gives "Ppip 87%, Nnoc 12%". Caches are
    // not computed here; callers run updateCaches.
    Recording *recordingWith(const std::vector<Result_> &results)
    {
        Recording *r = Recording::insert(*m_context);
        r->setFilename(QStringLiteral("r.raw"));
        int order = 0;
        for (const Result_ &res : results) {
            Species *s = Species::insert(*m_context);
            s->setProb(res.prob);
            s->setOrderBy(order++);
            s->setMyTaxon(taxon(res.abbrev, res.genus));
            s->setMyRecording(r);
        }
        return r;
    }

    // Taxa made so far in this test, keyed by abbreviation. The genus cache lists each genus only
    // once, so the two Pipistrellus species give "Pipistrellus, Nyctalus".
    QHash<QString, Taxon *> taxa;
};

TEST_P(RecordingCacheTest, SummariesFollowTheSpeciesAndSurviveReopen)
{
    const CacheCase &c = GetParam();
    Recording *r = recordingWith(c.species);
    r->updateCaches();
    EXPECT_EQ(r->speciesCache(), QString::fromUtf8(c.speciesCache));
    EXPECT_EQ(r->genusCache(), QString::fromUtf8(c.genusCache));
    EXPECT_EQ(r->speciesCount(), qint64(c.species.size()));
    // updateCaches stamps resultsOn with the fixture clock m_now.
    EXPECT_EQ(r->resultsOn(), m_now);

    // After save and reopen the recording is read back from the file, so the checks below cover
    // the stored values rather than the objects in memory.
    save();
    reopen();
    auto recordings = all<Recording>();
    ASSERT_EQ(recordings.size(), 1);
    // Stored empty text stays empty text, not absent: filters search these strings.
    EXPECT_FALSE(recordings[0]->speciesCache().isNull());
    EXPECT_FALSE(recordings[0]->genusCache().isNull());
    EXPECT_EQ(recordings[0]->speciesCache(), QString::fromUtf8(c.speciesCache));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingCacheTest,
    ::testing::Values(
        CacheCase{"NoSpecies", {}, "", ""},
        CacheCase{"One", {{"Ppip", "Pipistrellus", 0.87f}}, "Ppip 87%", "Pipistrellus"},
        CacheCase{"Two",
                  {{"Ppip", "Pipistrellus", 0.87f}, {"Nnoc", "Nyctalus", 0.12f}},
                  "Ppip 87%, Nnoc 12%", "Pipistrellus, Nyctalus"},
        // Stored a little below the decimal they were written as; shown as written.
        CacheCase{"BinaryErrorRemoved",
                  {{"Ppip", "Pipistrellus", 0.53f},
                   {"Nnoc", "Nyctalus", 0.59f},
                   {"Pnat", "Pipistrellus", 0.29f}},
                  "Ppip 53%, Nnoc 59%, Pnat 29%", "Pipistrellus, Nyctalus"},
        CacheCase{"ThreeTruncatedAndGenusOnce",
                  {{"Ppip", "Pipistrellus", 0.289f},
                   {"Nnoc", "Nyctalus", 0.5f},
                   {"Pnat", "Pipistrellus", 0.999f}},
                  "Ppip 28%, Nnoc 50%, Pnat 99%", "Pipistrellus, Nyctalus"},
        CacheCase{"ManualIds",
                  {{"Mmyo", "Myotis", 0.0f}, {"Mdau", "Myotis", 0.0f}},
                  "Mmyo 0%, Mdau 0%", "Myotis"},
        CacheCase{"TaxonWithoutGenus", {{"Spec.", nullptr, 1.0f}}, "Spec. 100%", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Each probability becomes a percent taken from its written decimal and truncated, never rounded.
// So 0.289 gives 28, 0.999 gives 99 and 0.537 gives 53.
TEST(RecordingCacheEntry, PercentIsTheWrittenDecimalTruncated)
{
    // A product taken in binary gives 28, 52 and 58 for the first three.
    const struct {
        float prob;
        const char *entry;
    } cases[] = {{0.29f, "X 29%"},  {0.53f, "X 53%"}, {0.59f, "X 59%"}, {0.537f, "X 53%"},
                 {1.0f, "X 100%"},  {0.0f, "X 0%"},   {0.12f, "X 12%"}, {0.289f, "X 28%"},
                 {0.999f, "X 99%"}, {0.5f, "X 50%"},  {0.07f, "X 7%"},  {0.58f, "X 58%"}};
    // The probability is streamed into the failure message so that a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(Recording::speciesCacheEntry(QStringLiteral("X"), c.prob),
                  QString::fromLatin1(c.entry))
            << c.prob;
}

// Adds a recording that carries both results and analysis values, so the clearing tests can tell
// which group each operation removes.
class RecordingResultsTest : public RecordingCacheTest {
protected:
    // Builds two species with computed caches, an analysis date one day before now, 12 calls, a
    // night share of 0.25, type 3, a mark and a comment.
    Recording *analysed()
    {
        Recording *r = recordingWith({{"Ppip", "Pipistrellus", 0.9f}, {"Nnoc", "Nyctalus", 0.4f}});
        r->updateCaches();
        r->setAnalyzedOn(m_now.addDays(-1));
        r->setCallCount(12);
        r->setPercentNight(0.25);
        r->setRecordingType(3);
        r->setMarked(true);
        r->setComment(QStringLiteral("buzz"));
        return r;
    }
};

TEST_F(RecordingResultsTest, BatchUpdateMatchesOneByOne)
{
    Recording *a = recordingWith({{"Ppip", "Pipistrellus", 0.87f}, {"Nnoc", "Nyctalus", 0.12f}});
    Recording *b = recordingWith({});
    Recording *c = recordingWith({{"Pnat", "Pipistrellus", 0.999f}});
    // The recordings are saved before the static updateCaches runs. It must give the same
    // summaries as the per-recording call, including an empty summary and a count of 0 for b,
    // which has no species.
    save();
    Recording::updateCaches({a, b, c});
    EXPECT_EQ(a->speciesCache(), QStringLiteral("Ppip 87%, Nnoc 12%"));
    EXPECT_EQ(a->genusCache(), QStringLiteral("Pipistrellus, Nyctalus"));
    EXPECT_EQ(b->speciesCache(), QStringLiteral(""));
    EXPECT_EQ(b->speciesCount(), 0);
    EXPECT_EQ(c->speciesCache(), QStringLiteral("Pnat 99%"));
    EXPECT_EQ(c->resultsOn(), m_now);
}

// A file written before the percent was taken from the written decimal keeps its summaries
// until the species of a recording change: reading and other edits never rewrite them.
TEST_F(RecordingResultsTest, StoredSummariesChangeOnlyWithTheSpecies)
{
    Recording *r = recordingWith({{"Ppip", "Pipistrellus", 0.53f}});
    r->updateCaches();
    // Writes a summary that differs from what updateCaches computes for 0.53, so any recomputation
    // would show up as 53%.
    r->setSpeciesCache(QStringLiteral("Ppip 52%"));  // as an older version wrote it
    save();
    reopen();

    Recording *back = all<Recording>().value(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->speciesCache(), QStringLiteral("Ppip 52%"));
    // Edits that do not touch the species must leave both the summary and resultsOn unchanged
    // across another save and reopen.
    back->setComment(QStringLiteral("checked by ear"));
    back->setMarked(true);
    save();
    reopen();
    back = all<Recording>().value(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->speciesCache(), QStringLiteral("Ppip 52%"));
    EXPECT_EQ(back->resultsOn(), m_now);

    // A second species: now the summary is written afresh, every entry as written.
    m_now = m_now.addSecs(60);
    Species *added = Species::insert(*m_context);
    added->setProb(0.59f);
    added->setOrderBy(1);
    added->setMyTaxon(taxon("Nnoc", "Nyctalus"));
    added->setMyRecording(back);
    // The explicit updateCaches call replaces the whole summary, so the stored 52% entry is
    // written again as 53%.
    back->updateCaches();
    save();
    reopen();
    back = all<Recording>().value(0);
    ASSERT_NE(back, nullptr);
    // Entries are sorted before comparing, so the check holds in whatever order the two species
    // come back after reopen.
    QStringList entries = back->speciesCache().split(QStringLiteral(", "));
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"Nnoc 59%", "Ppip 53%"}));
    EXPECT_EQ(back->resultsOn(), m_now);
}

// removeResults deletes the species but keeps both taxa. It returns the results fields to absent:
// resultsOn invalid, no count, and both caches null rather than the empty text of a recording with
// zero species.
TEST_F(RecordingResultsTest, RemoveResultsKeepsTheAnalysis)
{
    Recording *r = analysed();
    save();
    r->removeResults();
    save();
    reopen();
    EXPECT_EQ(count(Species::EntityName), 0);
    EXPECT_EQ(count(Taxon::EntityName), 2);
    Recording *back = all<Recording>().value(0);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mySpecies().isEmpty());
    EXPECT_FALSE(back->resultsOn().isValid());
    EXPECT_FALSE(back->speciesCount().has_value());
    EXPECT_TRUE(back->speciesCache().isNull());
    EXPECT_TRUE(back->genusCache().isNull());
    EXPECT_EQ(back->analyzedOn(), m_now.addDays(-1));
    EXPECT_EQ(back->callCount(), 12);
    EXPECT_EQ(back->recordingType(), 3);
    EXPECT_EQ(back->marked(), true);
    EXPECT_EQ(back->comment(), QStringLiteral("buzz"));
}

// cleanDerivedValues clears the analysis values, type, mark and comment as well as the results;
// only values such as the filename stay.
TEST_F(RecordingResultsTest, CleanDerivedValuesClearsAnalysisAndResults)
{
    Recording *r = analysed();
    r->cleanDerivedValues();  // unsaved species go as well
    save();
    reopen();
    EXPECT_EQ(count(Species::EntityName), 0);
    Recording *back = all<Recording>().value(0);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mySpecies().isEmpty());
    EXPECT_FALSE(back->analyzedOn().isValid());
    EXPECT_FALSE(back->resultsOn().isValid());
    EXPECT_FALSE(back->speciesCount().has_value());
    EXPECT_FALSE(back->callCount().has_value());
    EXPECT_FALSE(back->percentNight().has_value());
    EXPECT_EQ(back->recordingType(), 0);
    EXPECT_EQ(back->marked(), false);
    EXPECT_TRUE(back->comment().isNull());
    EXPECT_TRUE(back->speciesCache().isNull());
    EXPECT_EQ(back->filename(), QStringLiteral("r.raw"));
}

} // namespace
} // namespace tessivar::test
