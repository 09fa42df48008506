// The rules of the taxon tree and its colours: parents of seeded taxa, a new sibling's path,
// parent and colours, group and genus recolouring, colours taken over from a list, renaming
// an abbreviation, the result count and the shipped list's colours through the codec.
#include "taxa/TaxonTree.h"

#include "model/ColorArchive.h"
#include "model/Species.h"
#include "taxa/TaxonColors.h"

#include "taxa/TaxaFixture.h"

#include <functional>

namespace tessivar::test {
namespace {

// A species list of the given entries: abbreviation, then the identification path.
QByteArray listXml(const QList<QStringList> &entries)
{
    // Each entry becomes one dict: the first string under "abbrev", then each later string under
    // IDStep1, IDStep2 and so on. For example {"Xb", "Xa", "Xb"} gives abbrev Xb, IDStep1 Xa and
    // IDStep2 Xb. The plist shell has no DOCTYPE, and the strings go in as UTF-8 without escaping.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                     "<array>";
    for (const QStringList &entry : entries) {
        // Every entry must hold at least its abbreviation, because first() is read without a size
        // check.
        xml += "<dict><key>abbrev</key><string>" + entry.first().toUtf8() + "</string>";
        // The counter starts at 1, so the entry's index is also its IDStep number, and the
        // abbreviation at index 0 never becomes a step.
        for (int i = 1; i < entry.size(); ++i)
            xml += "<key>IDStep" + QByteArray::number(i) + "</key><string>"
                   + entry.at(i).toUtf8() + "</string>";
        xml += "</dict>";
    }
    return xml + "</array></plist>";
}

// Re-exports the fixture's protected helpers and context, so the case lambdas can reach them
// through a plain reference. Those lambdas live outside any class.
class TaxonRulesTest : public TaxaFixture {
public:
    using TaxaFixture::all;
    using TaxaFixture::save;
    using TaxaFixture::taxon;
    ObjectContext &context() { return *m_context; }

    // Parses the entries as an inline list, then inserts them as taxa into the fixture's context.
    // An ASSERT inside a void helper returns only from the helper. After a failed seed, the
    // calling case keeps running and fails on its own later checks.
    void seedEntries(const QList<QStringList> &entries)
    {
        auto list = InitialSpeciesList::parse(listXml(entries), QStringLiteral("inline"));
        ASSERT_TRUE(list.ok()) << list.errorMessage().toStdString();
        ASSERT_TRUE(InitialTaxa::insertTaxa(*m_context, *list).ok());
    }
    // Collects every taxon with this abbreviation, in the order all<Taxon>() gives. It is needed
    // where an abbreviation repeats, because taxon() hands back a single pointer.
    QList<Taxon *> taxaWithAbbrev(const QString &abbrev)
    {
        QList<Taxon *> out;
        for (Taxon *t : all<Taxon>())
            if (t->abbrev() == abbrev)
                out << t;
        return out;
    }
};

// One rule: a readable sentence that also names the test instance, and a check run on a fresh
// fixture.
struct RuleCase {
    const char *name;
    std::function<void(TaxonRulesTest &)> check;
};

// The table is built once on first call. A case's position is its test parameter, while its
// visible test name comes from the name field.
const QList<RuleCase> &ruleCases()
{
    static const QList<RuleCase> cases{
        {"seeded taxon finds the one taxon named by its step above",
         [](TaxonRulesTest &f) {
             // Xa has a single step, so it is a root. Xb's step above it is "Xa", which names
             // exactly one taxon.
             f.seedEntries({{"Xa", "Xa"}, {"Xb", "Xa", "Xb"}});
             EXPECT_EQ(f.taxon("Xb")->parent(), f.taxon("Xa"));
         }},
        {"an ambiguous parent leaves the taxon a root",
         [](TaxonRulesTest &f) {
             // Two taxa are abbreviated Xa, so Xb's step above matches two candidates. The
             // expectation is that no parent is chosen and Xb is listed among the roots.
             f.seedEntries({{"Xa", "Xa"}, {"Xa", "Xa"}, {"Xb", "Xa", "Xb"}});
             EXPECT_EQ(f.taxon("Xb")->parent(), nullptr);
             auto roots = TaxonTree::roots(f.context());
             ASSERT_TRUE(roots.ok());
             EXPECT_TRUE(roots->contains(f.taxon("Xb")));
         }},
        {"an unknown parent leaves the taxon a root",
         [](TaxonRulesTest &f) {
             // "Nowhere" matches no taxon at all, which is the other way a parent can be missing.
             f.seedEntries({{"Xb", "Nowhere", "Xb"}});
             EXPECT_EQ(f.taxon("Xb")->parent(), nullptr);
         }},
        {"a taxon with only its first step is a root",
         [](TaxonRulesTest &f) {
             // A single step means no step above to look up, so the taxon has depth 1.
             f.seedEntries({{"Xc", "Xc"}});
             EXPECT_EQ(f.taxon("Xc")->parent(), nullptr);
             EXPECT_EQ(TaxonTree::depth(*f.taxon("Xc")), 1);
         }},
        {"a sibling of a depth-3 taxon copies two steps and the parent",
         [](TaxonRulesTest &f) {
             // Nnoc sits at depth 3 under Nyctaloid and Nyctalus, as the rename test's paths show.
             // The sibling keeps the first two steps, puts its own abbreviation third and leaves
             // the fourth empty. It also takes the group and the genus colour bytes from the
             // reference, is deletable, and keeps the species colour it was given.
             Taxon *reference = f.taxon("Nnoc");
             Taxon *made = TaxonTree::insertSibling(f.context(), *reference,
                                                    {"Nlas", "Giant noctule", "Nyctalus",
                                                     "lasiopterus", QColor(Qt::blue)});
             EXPECT_EQ(TaxonTree::path(*made),
                       QStringList({"Nyctaloid", "Nyctalus", "Nlas", QString()}));
             EXPECT_EQ(made->parent(), f.taxon("Nyctalus"));
             EXPECT_EQ(made->group(), "Nyctaloid");
             EXPECT_EQ(made->canDelete(), std::optional<bool>(true));
             EXPECT_EQ(TaxonColors::read(made->speciesColor()), QColor(Qt::blue));
             EXPECT_EQ(made->genusColor(), reference->genusColor());
         }},
        {"a sibling of a top-level taxon has its own single step and no parent",
         [](TaxonRulesTest &f) {
             // Myotis is a root, so the new taxon's path holds only its own abbreviation, and no
             // parent is set. The invalid QColor leaves the species colour to the default rules.
             Taxon *made = TaxonTree::insertSibling(f.context(), *f.taxon("Myotis"),
                                                    {"Rhino", "Horseshoes", "Rhinolophus",
                                                     "spec.", QColor()});
             EXPECT_EQ(TaxonTree::path(*made), QStringList({"Rhino", {}, {}, {}}));
             EXPECT_EQ(made->parent(), nullptr);
         }},
        {"a sibling of a taxon without genus and group colours gets red for both",
         [](TaxonRulesTest &f) {
             // Pipistrellus carries no genus or group colour and the species colour is invalid.
             // All three colours are expected to fall back to TaxonColors::red().
             Taxon *made = TaxonTree::insertSibling(f.context(), *f.taxon("Pipistrellus"),
                                                    {"Hypsugo", "Savi's", "Hypsugo",
                                                     "savii", QColor()});
             EXPECT_EQ(TaxonColors::read(made->genusColor()), TaxonColors::red());
             EXPECT_EQ(TaxonColors::read(made->groupColor()), TaxonColors::red());
             EXPECT_EQ(TaxonColors::read(made->speciesColor()), TaxonColors::red());
         }},
        {"a genus colour rewrites that genus alone and no species colour",
         [](TaxonRulesTest &f) {
             // The stored bytes are snapshotted by abbreviation. This is sound here because the
             // fixture's nine abbreviations are distinct, as the depth-first order test lists
             // them.
             QHash<QString, QByteArray> speciesBefore, genusBefore;
             for (Taxon *t : f.all<Taxon>()) {
                 speciesBefore[t->abbrev()] = t->speciesColor();
                 genusBefore[t->abbrev()] = t->genusColor();
             }
             // The returned count is the number of taxa rewritten, expected to be 4 for genus
             // Nyctalus. The loop below then checks that only those taxa changed.
             auto n = TaxonTree::recolourGenus(f.context(), "Nyctalus", QColor(Qt::green));
             ASSERT_TRUE(n.ok());
             EXPECT_EQ(*n, 4);
             // Species colours and untouched genus colours are compared as raw bytes, so even a
             // re-encoding of the same colour would fail. Only the recoloured genus colours are
             // decoded.
             for (Taxon *t : f.all<Taxon>()) {
                 SCOPED_TRACE(t->abbrev().toStdString());
                 EXPECT_EQ(t->speciesColor(), speciesBefore[t->abbrev()]);
                 if (t->genus() == "Nyctalus")
                     EXPECT_EQ(TaxonColors::read(t->genusColor()), QColor(Qt::green));
                 else
                     EXPECT_EQ(t->genusColor(), genusBefore[t->abbrev()]);
             }
         }},
        {"a group colour rewrites every taxon of the group across genera",
         [](TaxonRulesTest &f) {
             // Eser and Nnoc both fall under the Nyctaloid group but belong to different genera,
             // so both take cyan. Mdau belongs to the Myotis line and must keep its colour.
             ASSERT_TRUE(TaxonTree::recolourGroup(f.context(), "Nyctaloid", Qt::cyan).ok());
             EXPECT_EQ(TaxonColors::read(f.taxon("Eser")->groupColor()), QColor(Qt::cyan));
             EXPECT_EQ(TaxonColors::read(f.taxon("Nnoc")->groupColor()), QColor(Qt::cyan));
             EXPECT_NE(TaxonColors::read(f.taxon("Mdau")->groupColor()), QColor(Qt::cyan));
         }},
        {"an entry of an unknown abbreviation changes nothing",
         [](TaxonRulesTest &f) {
             // Saving first clears pending changes. hasChanges() afterwards then reflects only
             // what takeOverColours did.
             f.save();
             // This entry's abbreviation Zzz matches no fixture taxon. It should count as
             // unmatched and change nothing, including its group.
             auto list = InitialSpeciesList::parse(
                 "<plist version=\"1.0\"><array><dict><key>abbrev</key><string>Zzz</string>"
                 "<key>speciesColor</key><string>#010203</string><key>group</key>"
                 "<string>Other</string></dict></array></plist>",
                 "inline");
             ASSERT_TRUE(list.ok());
             auto report = TaxonTree::takeOverColours(f.context(), *list);
             ASSERT_TRUE(report.ok());
             EXPECT_EQ(report->taxaChanged, 0);
             EXPECT_EQ(report->entriesUnmatched, 1);
             EXPECT_FALSE(f.context().hasChanges());
         }},
        {"a list entry gives the last matching taxon its colours and group only",
         [](TaxonRulesTest &f) {
             // The second Mdau is inserted after the fixture's one. Its step above, "Other", names
             // no taxon.
             f.seedEntries({{"Mdau", "Other", "Mdau"}});  // a second "Mdau", made last
             const QList<Taxon *> both = f.taxaWithAbbrev("Mdau");
             ASSERT_EQ(both.size(), 2);
             auto list = InitialSpeciesList::parse(
                 "<plist version=\"1.0\"><array><dict><key>abbrev</key><string>Mdau</string>"
                 "<key>speciesColor</key><string>#010203</string><key>group</key>"
                 "<string>Water bats</string><key>IDStep1</key><string>Q</string>"
                 "</dict></array></plist>",
                 "inline");
             ASSERT_TRUE(list.ok());
             // The taxa are fetched in the context's order and the loop keeps overwriting, so
             // `last` ends on the final Mdau fetched. This is the one expected to receive the
             // colours.
             auto objects = f.context().fetch(FetchRequest(Taxon::EntityName));
             ASSERT_TRUE(objects.ok());
             Taxon *last = nullptr;
             for (ManagedObject *o : *objects)
                 if (auto *t = dynamic_cast<Taxon *>(o); t && t->abbrev() == "Mdau")
                     last = t;
             ASSERT_NE(last, nullptr);
             // The entry carries IDStep1 "Q". Recording the path and parent beforehand shows that
             // takeOverColours applies colours and group but leaves the tree untouched.
             const QStringList pathBefore = TaxonTree::path(*last);
             Taxon *parentBefore = last->parent();
             ASSERT_TRUE(TaxonTree::takeOverColours(f.context(), *list).ok());
             EXPECT_EQ(TaxonColors::read(last->speciesColor()), QColor(1, 2, 3));
             EXPECT_EQ(last->group(), "Water bats");
             // `other` is whichever of the two Mdau taxa was not the last match. It must keep both
             // its group and its species colour.
             Taxon *other = both.first() == last ? both.last() : both.first();
             EXPECT_NE(other->group(), "Water bats");
             EXPECT_NE(TaxonColors::read(other->speciesColor()), QColor(1, 2, 3));
             EXPECT_EQ(TaxonTree::path(*last), pathBefore);  // the tree is left alone
             EXPECT_EQ(last->parent(), parentBefore);
         }},
    };
    return cases;
}

// The integer parameter is an index into ruleCases(), and each instance gets its own fresh
// fixture.
class TaxonRuleCases : public TaxonRulesTest, public ::testing::WithParamInterface<int> {};

TEST_P(TaxonRuleCases, Holds)
{
    // SCOPED_TRACE adds the rule's sentence to every failure message from the check.
    const RuleCase &rule = ruleCases().at(GetParam());
    SCOPED_TRACE(rule.name);
    rule.check(*this);
}

// One instance per table entry. The name generator turns each non-alphanumeric character into '_',
// because gtest test names allow only letters, digits and underscores. For example "a taxon with
// only its first step is a root" becomes a_taxon_with_only_its_first_step_is_a_root.
INSTANTIATE_TEST_SUITE_P(Rules, TaxonRuleCases,
                         ::testing::Range(0, int(ruleCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             std::string name = ruleCases().at(info.param).name;
                             for (char &c : name)
                                 if (!std::isalnum(uchar(c)))
                                     c = '_';
                             return name;
                         });

using TaxonTreeTest = TaxaFixture;

// Each entry pairs a taxon with its 1-based level. Nyctaloid is at level 1, its children Eser and
// Nyctalus at level 2, and Nyctalus's children Nlei and Nnoc at level 3. Roots are ordered by
// genus, so Myotis, Nyctalus, Pipistrellus gives Myotis, Nyctaloid, Pipistrellus. Siblings are
// ordered by abbreviation, so Eser comes before Nyctalus.
TEST_F(TaxonTreeTest, DepthFirstOrdersRootsByGenusThenAbbrevAndStopsAtFourLevels)
{
    // Roots: Myotis (genus Myotis), Nyctaloid (Nyctalus), Pipistrellus (Pipistrellus).
    auto walk = TaxonTree::depthFirst(*m_context);
    ASSERT_TRUE(walk.ok());
    QStringList order;
    QList<int> levels;
    for (const auto &entry : *walk) {
        order << entry.taxon->abbrev();
        levels << entry.level;
    }
    EXPECT_EQ(order, QStringList({"Myotis", "Mdau", "Nyctaloid", "Eser", "Nyctalus", "Nlei",
                                  "Nnoc", "Pipistrellus", "Ppip"}));
    EXPECT_EQ(levels, QList<int>({1, 2, 1, 2, 2, 3, 3, 1, 2}));
}

TEST_F(TaxonTreeTest, RenamingAnAbbreviationRewritesThatStepDownTheTree)
{
    // Renaming Nyctalus to Nyc rewrites step two in its own path and in its descendant Nnoc.
    // Eser's path never held that step, so it is unchanged.
    Taxon *nyctalus = taxon("Nyctalus");
    ASSERT_TRUE(TaxonTree::renameAbbrev(*m_context, *nyctalus, "Nyc").ok());
    EXPECT_EQ(TaxonTree::path(*nyctalus), QStringList({"Nyctaloid", "Nyc", {}, {}}));
    EXPECT_EQ(TaxonTree::path(*taxon("Nnoc")), QStringList({"Nyctaloid", "Nyc", "Nnoc", {}}));
    EXPECT_EQ(TaxonTree::path(*taxon("Eser")), QStringList({"Nyctaloid", "Eser", {}, {}}));

    // Rolling back discards the rename, so each rejected name below starts from the original
    // Nyctalus.
    m_context->rollback();
    // Three names are refused: one already used (Nnoc), an empty one, and a whitespace-only one.
    // Each must fail and leave the context without pending changes.
    for (const QString &used : {QStringLiteral("Nnoc"), QString(), QStringLiteral("  ")}) {
        SCOPED_TRACE(used.toStdString());
        EXPECT_FALSE(TaxonTree::renameAbbrev(*m_context, *taxon("Nyctalus"), used).ok());
        EXPECT_FALSE(m_context->hasChanges());
    }
}

TEST_F(TaxonTreeTest, ResultCountCountsTheResultsNamingTheTaxonSavedAndUnsaved)
{
    // Three results name Nnoc and one names Nlei, all still unsaved. The count of 3 both before
    // and after saving shows that unsaved and stored results are each counted once. The Nlei
    // result must not leak into Nnoc's count.
    Taxon *nnoc = taxon("Nnoc");
    for (int i = 0; i < 3; ++i)
        Species::insert(*m_context)->setMyTaxon(nnoc);
    Species::insert(*m_context)->setMyTaxon(taxon("Nlei"));
    auto unsaved = TaxonTree::resultCount(*m_context, *nnoc);
    ASSERT_TRUE(unsaved.ok()) << unsaved.errorMessage().toStdString();
    EXPECT_EQ(*unsaved, 3);
    save();
    EXPECT_EQ(TaxonTree::resultCount(*m_context, *nnoc).value(), 3);
    // Mdau has no results, so its count is 0 rather than an error.
    EXPECT_EQ(TaxonTree::resultCount(*m_context, *taxon("Mdau")).value(), 0);
}

TEST(TaxonColorsTest, EveryShippedColourReadsAndRoundTripsBothForms)
{
    // The list is read from the source tree, so the test checks the list that actually ships.
    auto list = InitialSpeciesList::readFile(
        QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/InitialSpecies2.plist"));
    ASSERT_TRUE(list.ok()) << list.errorMessage().toStdString();
    int colours = 0;
    for (const InitialSpeciesEntry &entry : list->entries()) {
        for (const QString &key : InitialSpeciesList::colorKeys()) {
            if (!entry.values.contains(key))
                continue;
            SCOPED_TRACE(QString(entry.abbrev() + " " + key).toStdString());
            // For each colour, three things are checked. The stored bytes must decode to a valid
            // colour. Re-archiving must decode back equal. Both the stored and the re-archived
            // bytes must give the stored text, lower-cased, as their text form.
            const QByteArray stored = entry.values.value(key).toByteArray();
            auto color = ColorArchive::readColor(stored);
            ASSERT_TRUE(color.ok()) << color.errorMessage().toStdString();
            ASSERT_TRUE(color->isValid());
            EXPECT_EQ(ColorArchive::readColor(ColorArchive::archive(*color)).value(), *color);
            EXPECT_EQ(TaxonColors::textForm(stored), QString::fromLatin1(stored).toLower());
            EXPECT_EQ(TaxonColors::textForm(ColorArchive::archive(*color)),
                      QString::fromLatin1(stored).toLower());
            ++colours;
        }
    }
    // Requiring more than 100 colours keeps the loop from passing vacuously on a list with few or
    // no colour keys.
    EXPECT_GT(colours, 100);
}

TEST(TaxonColorsTest, TextFormOnlyWhereTheTextReadsBackEqual)
{
    // The 8-bit channels 0x12 0x34 0x56 give "#123456". With alpha 128 (0x80) the text puts alpha
    // first: "#80010203".
    EXPECT_EQ(TaxonColors::textForm(ColorArchive::archive(QColor(0x12, 0x34, 0x56))),
              "#123456");
    EXPECT_EQ(TaxonColors::textForm(ColorArchive::archive(QColor(1, 2, 3, 128))),
              "#80010203");
    // 0.5 of 255 is 127.5, which no 8-bit text can hold. The text would not read back equal, so no
    // text form is given.
    EXPECT_EQ(TaxonColors::textForm(ColorArchive::archive(QColor::fromRgbF(0.5, 0.5, 0.5))),
              QString());
    // Both empty input and bytes that are not a colour give an empty string.
    EXPECT_EQ(TaxonColors::textForm(QByteArray()), QString());
    EXPECT_EQ(TaxonColors::textForm("not a colour"), QString());
}

} // namespace
} // namespace tessivar::test
