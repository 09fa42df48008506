/*
 * Tests the quick-key strokes of SpeciesKeyAssigner and the space-bar row stepping of
 * SpeciesKeyNavigation. The fixture builds a small saved document of taxa, two sessions, four
 * recordings and their species, then sets the clock to `later` and attaches an undo stack. Each
 * test presses a key through `press` and compares `state` snapshots taken before the stroke, after
 * it, and after undo or redo. Refusals and navigation are table-driven suites, and each case is
 * named by its `name` field.
 */
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "mainwindow/tables/SpeciesKeyNavigation.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include "model/RecordFixture.h"

#include <QUndoStack>

#include <algorithm>
#include <vector>

namespace tessivar::test {
namespace {

// Everything a user sees of a recording's identification and its session's change date.
struct RecordingState {
    QStringList species;  // "abbrev prob preName", sorted
    // Optional, so a missing count can be told apart from zero: a cleared recording must show 0,
    // not nil.
    std::optional<qint64> speciesCount;
    QString speciesCache;
    QString genusCache;
    QDateTime resultsOn;
    QDateTime changedate;

    // The defaulted comparison checks every field, so even a changed session date fails the test.
    bool operator==(const RecordingState &) const = default;
};

// gtest finds this overload by argument-dependent lookup, so a failed comparison prints readable
// fields instead of raw bytes.
void PrintTo(const RecordingState &s, std::ostream *os)
{
    *os << "{" << s.species.join(u'|').toStdString() << "; count "
        << (s.speciesCount ? std::to_string(*s.speciesCount) : "nil") << "; \""
        << s.speciesCache.toStdString() << "\"; \"" << s.genusCache.toStdString() << "\"; "
        << s.resultsOn.toString(Qt::ISODate).toStdString() << "; "
        << s.changedate.toString(Qt::ISODate).toStdString() << "}";
}

// A document of two sessions: r1 (Pnat), r2 (Pnat, Nnoc) and r3 (no species) in the
// first, r4 (three species) in the second. The clock stands at `later` for the strokes.
class SpeciesKeyAssignerTest : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        // The document is built and saved before the undo stack is attached, so every test starts
        // counting undo steps from zero.
        build();
        // The clock is set only after build has stamped both sessions with `earlier`, so any
        // `later` value seen afterwards comes from a stroke.
        m_now = later;
        m_context->setUndoStack(&undo);
    }

    // With no parent the taxon is top-level. Pipistrelloid is made this way with an empty genus,
    // and Ppip and Pnat hang under it.
    Taxon *taxon(const QString &abbrev, const QString &genus, Taxon *parent = nullptr)
    {
        Taxon *t = Taxon::insert(*m_context);
        t->setAbbrev(abbrev);
        t->setGenus(genus);
        t->setParent(parent);
        return t;
    }
    // Fills preProb and preName the way an automatic result would. orderBy is the recording's
    // current species count, so r4's three species get 0, 1 and 2.
    Species *species(Recording *r, Taxon *t, float prob)
    {
        Species *s = Species::insert(*m_context);
        s->setProb(prob);
        s->setPreProb(prob);
        s->setPreName(t->abbrev());
        s->setOrderBy(r->mySpecies().size());
        s->setMyTaxon(t);
        s->setMyRecording(r);
        return s;
    }
    Session *session(const QString &code)
    {
        Session *s = Session::insert(*m_context);
        s->setFilecode(code);
        return s;
    }
    Recording *recording(Session *s, const QString &name)
    {
        Recording *r = Recording::insert(*m_context);
        r->setFilename(name);
        r->setMySession(s);
        return r;
    }

    void build()
    {
        pipistrelloid = taxon(QStringLiteral("Pipistrelloid"), QString());
        // Ppip belongs to no recording, so key "1" assigns a taxon that is new to every selected
        // recording.
        taxon(QStringLiteral("Ppip"), QStringLiteral("Pipistrellus"), pipistrelloid);
        Taxon *pnat = taxon(QStringLiteral("Pnat"), QStringLiteral("Pipistrellus"),
                            pipistrelloid);
        Taxon *nnoc = taxon(QStringLiteral("Nnoc"), QStringLiteral("Nyctalus"));
        Taxon *eser = taxon(QStringLiteral("Eser"), QStringLiteral("Eptesicus"));
        s1 = session(QStringLiteral("S1"));
        s2 = session(QStringLiteral("S2"));
        r1 = recording(s1, QStringLiteral("r1.raw"));
        r2 = recording(s1, QStringLiteral("r2.raw"));
        r3 = recording(s1, QStringLiteral("r3.raw"));
        r4 = recording(s2, QStringLiteral("r4.raw"));
        species(r1, pnat, 0.87f);
        species(r2, pnat, 0.6f);
        species(r2, nnoc, 0.3f);
        species(r4, pnat, 0.5f);
        species(r4, nnoc, 0.4f);
        species(r4, eser, 0.1f);
        // Caches are refreshed before the save, so the snapshots begin consistent with the
        // species. Six species exist in all: one on r1, two on r2, three on r4.
        for (Recording *r : {r1, r2, r3, r4})
            r->updateCaches();
        s1->setChangedate(earlier);
        s2->setChangedate(earlier);
        save();
    }

    // The quick-key table as the application delegate holds it: name -> key string.
    static QHash<QString, QString> keyMappings()
    {
        const QList<std::pair<QString, QString>> keys = {
            {QStringLiteral("1"), QStringLiteral("Ppip")},
            {QStringLiteral("3"), QStringLiteral("Pnat")},
            {QStringLiteral("\u23183"), QStringLiteral("Eser")},
            {QStringLiteral("4"), QStringLiteral("Pipistrelloid")},
            {QStringLiteral("0"), QStringLiteral("Delete All")},
            {QStringLiteral("\u23185"), QStringLiteral("Nixda")},
            {QStringLiteral("\u23186"), QStringLiteral("Delete Some")},
        };
        QHash<QString, QString> mappings;
        for (const auto &[key, name] : keys)
            mappings.insert(name, key);
        return mappings;
    }

    // A fresh assigner per stroke means nothing carries over between presses. `add` true is the
    // option variant, which adds a species instead of replacing them.
    QuickKeyResult press(const QString &key, bool add, const QList<Recording *> &selected)
    {
        SpeciesKeyAssigner assigner(*m_context);
        return assigner.assignQuickKey(key, add, selected, keyMappings());
    }

    static RecordingState state(const Recording *r)
    {
        RecordingState s;
        // A species without a taxon shows "-", and a missing probability prints as -1.00.
        for (const Species *sp : r->mySpecies())
            s.species << QStringLiteral("%1 %2 %3")
                             .arg(sp->myTaxon() ? sp->myTaxon()->abbrev() : QStringLiteral("-"))
                             .arg(QString::number(sp->prob().value_or(-1.0f), 'f', 2))
                             .arg(sp->preName());
        s.species.sort();
        s.speciesCount = r->speciesCount();
        s.speciesCache = r->speciesCache();
        s.genusCache = r->genusCache();
        s.resultsOn = r->resultsOn();
        s.changedate = r->mySession() ? r->mySession()->changedate() : QDateTime();
        return s;
    }
    std::vector<RecordingState> states() const
    {
        // Same order as the filename sort applied after reopening, so the two vectors compare
        // element by element.
        return {state(r1), state(r2), state(r3), state(r4)};
    }

    const QDateTime earlier = QDateTime(QDate(2023, 6, 1), QTime(8, 0), QTimeZone::utc());
    const QDateTime later = QDateTime(QDate(2023, 7, 2), QTime(22, 15, 30), QTimeZone::utc());
    QUndoStack undo;
    Taxon *pipistrelloid = nullptr;
    Session *s1 = nullptr;
    Session *s2 = nullptr;
    Recording *r1 = nullptr;
    Recording *r2 = nullptr;
    Recording *r3 = nullptr;
    Recording *r4 = nullptr;
};

// What a replacing "1" leaves behind: one Ppip species with probability 0 and preName "Manual ID".
const QString manual = QStringLiteral("Ppip 0.00 Manual ID");

TEST_F(SpeciesKeyAssignerTest, KeyReplacesSpeciesAsOneUndoStepAndUndoRestoresExactly)
{
    const auto before = states();
    // r3 has no species yet still counts as changed, so all three selected recordings are
    // reported.
    const QuickKeyResult result = press(QStringLiteral("1"), false, {r1, r2, r3});
    EXPECT_EQ(result.outcome, QuickKeyOutcome::Assigned);
    EXPECT_EQ(result.name, QStringLiteral("Ppip"));
    EXPECT_EQ(result.changedRecordings, 3);
    EXPECT_EQ(result.beepCount(), 0);
    EXPECT_TRUE(result.saveStatus.ok()) << result.saveStatus.errorMessage().toStdString();
    EXPECT_FALSE(m_context->hasChanges()) << "the stroke saves";

    // One species, a cache showing 0%, Ppip's genus, and both resultsOn and the session's change
    // date stamped with `later`.
    const RecordingState assigned{{manual}, 1, QStringLiteral("Ppip 0%"),
                                  QStringLiteral("Pipistrellus"), later, later};
    EXPECT_EQ(state(r1), assigned);
    EXPECT_EQ(state(r2), assigned);
    EXPECT_EQ(state(r3), assigned);
    EXPECT_EQ(state(r4), before[3]) << "unselected recordings and sessions stay";
    const Species *entered = r1->mySpecies().value(0);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->preProb(), 0.0f);
    // 0 because the earlier species are gone, leaving the manual one first.
    EXPECT_EQ(entered->orderBy(), 0);

    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Add species"));
    undo.undo();
    EXPECT_EQ(states(), before);
    undo.redo();
    EXPECT_EQ(state(r1), assigned);
    EXPECT_EQ(state(r2), assigned);
    EXPECT_EQ(state(r3), assigned);

    // Undo after the save must reach the file too: the deleted species come back.
    undo.undo();
    // Saving after the undo and then reopening checks the store itself, not only the objects in
    // memory.
    save();
    reopen();
    auto recordings = all<Recording>();
    // Sorted by filename so the order lines up with states(), since all<Recording>() promises no
    // order.
    std::sort(recordings.begin(), recordings.end(),
              [](auto *a, auto *b) { return a->filename() < b->filename(); });
    ASSERT_EQ(recordings.size(), 4);
    std::vector<RecordingState> reopened;
    for (const Recording *r : recordings)
        reopened.push_back(state(r));
    EXPECT_EQ(reopened, before);
}

TEST_F(SpeciesKeyAssignerTest, OptionAddsUpToThreeSpeciesAndBeepsPerFullRecording)
{
    const auto before = states();
    // r4 already holds three species and is refused, which gives the one beep. r1 goes from 1
    // species to 2 and r2 from 2 to 3.
    const QuickKeyResult result = press(QStringLiteral("3"), true, {r1, r2, r4});
    EXPECT_EQ(result.outcome, QuickKeyOutcome::Assigned);
    EXPECT_EQ(result.changedRecordings, 2);
    EXPECT_EQ(result.refusedRecordings, 1);
    EXPECT_EQ(result.beepCount(), 1);

    // Adding keeps a species of the same taxon: the recording then names it twice.
    EXPECT_EQ(state(r1).species,
              (QStringList{QStringLiteral("Pnat 0.00 Manual ID"),
                           QStringLiteral("Pnat 0.87 Pnat")}));
    EXPECT_EQ(r1->speciesCount(), 2);
    EXPECT_EQ(r2->speciesCount(), 3);
    // r2 now holds Pnat, Nnoc and Pnat, so its genus cache lists two genera: Pipistrellus and
    // Nyctalus.
    EXPECT_EQ(r2->genusCache().split(QStringLiteral(", ")).size(), 2);
    // s1 holds the changed r1 and r2, so it is stamped. s2 holds only the refused r4, so it keeps
    // `earlier`.
    EXPECT_EQ(s1->changedate(), later);
    EXPECT_EQ(state(r4), before[3]) << "a full recording and its session stay untouched";

    ASSERT_EQ(undo.count(), 1);
    undo.undo();
    EXPECT_EQ(states(), before);
}

TEST_F(SpeciesKeyAssignerTest, DeleteAllClearsSpeciesCachesAndStampsSessions)
{
    const auto before = states();
    const QuickKeyResult result = press(QStringLiteral("0"), false, {r2, r4});
    EXPECT_EQ(result.outcome, QuickKeyOutcome::Cleared);
    EXPECT_EQ(result.changedRecordings, 2);
    EXPECT_FALSE(m_context->hasChanges());

    // Count 0 and empty caches, while resultsOn and the session date still move to `later`.
    const RecordingState cleared{{}, 0, QStringLiteral(""), QStringLiteral(""), later, later};
    EXPECT_EQ(state(r2), cleared);
    EXPECT_EQ(state(r4), cleared);
    EXPECT_FALSE(r2->speciesCache().isNull()) << "empty text, not absent";
    // 6 - 2 (r2) - 3 (r4) = 1.
    EXPECT_EQ(count(Species::EntityName), 1) << "only r1's species is left";

    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Delete species"));
    undo.undo();
    EXPECT_EQ(states(), before);
    undo.redo();
    EXPECT_EQ(state(r2), cleared);
    EXPECT_EQ(state(r4), cleared);
}

// Strokes that must change nothing at all: no record, no undo step, no pending change.
struct RefusedCase {
    const char *name;
    QString key;
    // Picks an empty selection instead of {r1, r2}.
    bool emptySelection;
    QuickKeyOutcome outcome;
    // The beeps the stroke must report. Only the unknown taxon is expected to beep.
    int beeps;
};

class SpeciesKeyRefusalTest : public SpeciesKeyAssignerTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SpeciesKeyRefusalTest, ChangesNothing)
{
    const RefusedCase &c = GetParam();
    const auto before = states();
    const QList<Recording *> selected =
        c.emptySelection ? QList<Recording *>{} : QList<Recording *>{r1, r2};
    const QuickKeyResult result = press(c.key, false, selected);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.beepCount(), c.beeps);
    EXPECT_EQ(result.changedRecordings, 0);
    EXPECT_EQ(states(), before);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_FALSE(m_context->hasChanges());
    // Still the six species that build made.
    EXPECT_EQ(count(Species::EntityName), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeciesKeyRefusalTest,
    ::testing::Values(
        RefusedCase{"UnknownTaxon", QStringLiteral("\u23185"), false,
                    QuickKeyOutcome::UnknownTaxon, 1},
        RefusedCase{"ReservedDeleteName", QStringLiteral("\u23186"), false,
                    QuickKeyOutcome::Reserved, 0},
        RefusedCase{"KeyWithoutName", QStringLiteral("7"), false, QuickKeyOutcome::NoKey, 0},
        RefusedCase{"CommandDigitIsAnotherKey", QStringLiteral("\u23181"), false,
                    QuickKeyOutcome::NoKey, 0},
        RefusedCase{"NoSelection", QStringLiteral("1"), true, QuickKeyOutcome::NoSelection,
                    0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpeciesKeyAssignerTest, CommandDigitAndDigitAreDifferentKeys)
{
    EXPECT_EQ(SpeciesKeyAssigner::keyString(QStringLiteral("3"), true),
              QStringLiteral("\u23183"));
    // Shown as this desktop writes the keys pressed.
    EXPECT_EQ(SpeciesKeyAssigner::keyLabel(QStringLiteral("\u23183")), QStringLiteral("Ctrl+3"));
    EXPECT_EQ(SpeciesKeyAssigner::keyLabel(QStringLiteral("3")), QStringLiteral("3"));
    // Command-3 maps to Eser and plain 3 to Pnat. The second stroke replaces the first, so r3 ends
    // on Pnat, with one undo step per stroke.
    EXPECT_EQ(press(SpeciesKeyAssigner::keyString(QStringLiteral("3"), true), false, {r3}).name,
              QStringLiteral("Eser"));
    EXPECT_EQ(press(SpeciesKeyAssigner::keyString(QStringLiteral("3"), false), false, {r3})
                  .name,
              QStringLiteral("Pnat"));
    EXPECT_EQ(r3->speciesCache(), QStringLiteral("Pnat 0%"));
    EXPECT_EQ(undo.count(), 2);
}

// Space bar: rows as the table shows them, with whether each needs a look.
struct NavigationCase {
    const char *name;
    // Judging by the cases: 0 steps `step` rows, 1 jumps to the next row that needs a look, and 2
    // or any other value does nothing.
    int mode;
    int step;
    // -1 means no row is selected.
    int selectedRow;
    // One entry per table row: whether that row needs a look. Its size is the row count.
    std::vector<bool> needs;
    ControlStep expected;
};

class SpeciesKeyNavigationTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(SpeciesKeyNavigationTest, NextRow)
{
    const NavigationCase &c = GetParam();
    // The row count and a per-row predicate stand in for the table, so no model is needed.
    const ControlStep step = SpeciesKeyNavigation::nextControlRow(
        c.mode, c.step, c.selectedRow, int(c.needs.size()),
        [&](int row) { return c.needs.at(size_t(row)); });
    EXPECT_EQ(step.action, c.expected.action);
    EXPECT_EQ(step.row, c.expected.row);
    EXPECT_EQ(step.scrollRow, c.expected.scrollRow);
}

using A = ControlStep::Action;
// Twelve rows, none needing a look.
const std::vector<bool> twelve(12, false);
// Seven rows, of which rows 1, 4 and 6 need a look.
const std::vector<bool> mixed = {false, true, false, false, true, false, true};

// Expected values traced: a selected row keeps three more rows visible, clamped to the last row.
// Step 3 by 2 selects 5 and scrolls to 8. Next from 1 selects 4 and scrolls to min(7, 6) = 6. From
// no selection it selects 1 and scrolls to 4. Step 1 by 10 lands exactly on row 11 and selects it.
// Step 5 by 10 reaches 15, step 11 by 1 reaches 12, and step 1 by -3 reaches -2: each leaves the
// table and beeps.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeciesKeyNavigationTest,
    ::testing::Values(
        NavigationCase{"NextSkipsRowsWithoutNeed", 1, 10, 1, mixed, {A::Select, 4, 6}},
        NavigationCase{"NextFromNoSelectionStartsAtTop", 1, 10, -1, mixed, {A::Select, 1, 4}},
        NavigationCase{"NextNeverStaysOnTheSelectedRow", 1, 10, 4, mixed, {A::Select, 6, 6}},
        NavigationCase{"NextOnLastRowIsSilent", 1, 10, 6, mixed, {A::None, -1, -1}},
        NavigationCase{"NextWithoutCandidateIsSilent", 1, 10, 0, twelve, {A::None, -1, -1}},
        NavigationCase{"StepScrollsToLastRowNotBeyond", 0, 10, 1, twelve, {A::Select, 11, 11}},
        NavigationCase{"StepLeavingTableBeeps", 0, 10, 5, twelve, {A::Beep, -1, -1}},
        NavigationCase{"StepOnLastRowBeeps", 0, 1, 11, twelve, {A::Beep, -1, -1}},
        NavigationCase{"StepKeepsThreeRowsVisible", 0, 2, 3, twelve, {A::Select, 5, 8}},
        NavigationCase{"StepBeforeFirstRowBeeps", 0, -3, 1, twelve, {A::Beep, -1, -1}},
        NavigationCase{"OffDoesNothing", 2, 10, 0, mixed, {A::None, -1, -1}},
        NavigationCase{"UnknownModeDoesNothing", 7, 10, 0, mixed, {A::None, -1, -1}},
        NavigationCase{"EmptyTable", 1, 10, -1, {}, {A::None, -1, -1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpeciesKeyAssignerTest, RecordingNeedsControlForSeveralGenusOrUnspecifiedSpecies)
{
    // Like Pipistrelloid, "Spec." has an empty genus and is not a species-level taxon.
    Taxon *spec = taxon(QStringLiteral("Spec."), QString());
    Recording *genusLevel = recording(s1, QStringLiteral("g.raw"));
    species(genusLevel, pipistrelloid, 0.9f);
    Recording *unspecified = recording(s1, QStringLiteral("u.raw"));
    species(unspecified, spec, 0.9f);

    // r1: one species-level result; r2: two results; r3: none.
    const QList<Recording *> rows = {r3, r1, genusLevel, r1, unspecified, r2};
    EXPECT_FALSE(SpeciesKeyNavigation::needsControl(*r1));
    EXPECT_FALSE(SpeciesKeyNavigation::needsControl(*r3));
    // r4 carries three results.
    EXPECT_TRUE(SpeciesKeyNavigation::needsControl(*r4));
    using N = SpeciesKeyNavigation;
    // Rows 0 and 1 (r3, r1) need nothing, so the first candidate is the genus-level recording at
    // row 2.
    EXPECT_EQ(N::nextControlRow(1, 10, -1, rows).row, 2);
    EXPECT_EQ(N::nextControlRow(1, 10, 2, rows).row, 4);
    // Row 5 is r2, whose two results need a look.
    EXPECT_EQ(N::nextControlRow(1, 10, 4, rows).row, 5);
    // After the last row no candidate is left, so nothing happens.
    EXPECT_EQ(N::nextControlRow(1, 10, 5, rows).action, A::None);
}

} // namespace
} // namespace tessivar::test
