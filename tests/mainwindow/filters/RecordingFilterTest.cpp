// The recordings filter bar: what clicks do to the controls, the predicate they build, and
// the recordings table narrowed by it in SQL and in memory alike.
#include "mainwindow/filters/RecordingFilter.h"
#include "mainwindow/tables/RecordingTableModel.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include "model/RecordFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace tessivar::test {
namespace {

using namespace RecordingFilter;

// Tests for the recordings filter bar and for the recordings table model that applies its
// predicate. barControls is the bar's starting state. clicks replays a sequence of Click values
// through filterRecordings, carrying each Outcome's controls into the next click. The table-driven
// cases compare the predicate in canonical format, the header flag and the title of the clicked
// pull-down. The model fixture adds two sessions with six recordings. Its tests check that the
// SQL-backed model and in-memory evaluation list the same recordings, that a filter survives
// session changes and covers unsaved objects, and that worker fetches apply only the newest,
// still-valid answer.
Controls barControls()
{
    Controls c;
    c.species = menuOf({QStringLiteral("Pnat"), QStringLiteral("Nnoc"), QStringLiteral("Mdau")});
    c.groups = menuOf({QStringLiteral("Grp: Myotini"), QStringLiteral("Pipistrellus"),
                       QStringLiteral("Nyctalus")});
    c.classes = classMenu();
    return c;
}

QString formatOf(const std::optional<Predicate> &p)
{
    return p ? p->format() : QStringLiteral("<none>");
}

// Parses and then formats again, so that the comparison uses the predicate's canonical text rather
// than the spacing in the case table; a parse failure fails the test and gives an empty string.
QString expected(const char *format)
{
    auto p = Predicate::fromFormat(QString::fromUtf8(format));
    EXPECT_TRUE(p.ok()) << format;
    return p ? p->format() : QString();
}

// Defaults to fresh controls; a caller passes previous controls to continue from an earlier state.
Outcome clicks(const QList<Click> &sequence, Controls c = barControls())
{
    Outcome out{c, std::nullopt};
    for (const Click &click : sequence) {
        // The toolkit flips a two-state button before its action runs.
        if (click.sender == Sender::Marked)
            out.controls.markedOn = !out.controls.markedOn;
        if (click.sender == Sender::OneSpecies)
            out.controls.oneOn = !out.controls.oneOn;
        if (click.sender == Sender::ThreeSpecies)
            out.controls.threeOn = !out.controls.threeOn;
        // Each call rebuilds the predicate from all controls, so only the last Outcome's predicate
        // matters.
        out = filterRecordings(out.controls, click);
    }
    return out;
}

TEST(RecordingFilterTest, ClicksBuildThePredicateOfAllControls)
{
    // A Click is {sender, item, shift}. Item picks a pull-down entry: in species, item 1 is Pnat
    // and 2 is Nnoc. Shift true excludes an unselected entry and turns off an included one.
    struct Case {
        const char *name;
        QList<Click> clicks;
        const char *predicate;  // nullptr: no filter
        QString title;          // of the clicked pull-down, when it has one
    };
    // Worked mappings: class item n filters recordingType n−1 (3→2, 4→3). Probability item k≥2
    // gives the band from 0.1k+0.4 to 0.1 higher (3→0.7–0.8, 5→0.9–1.0), item 1 gives prob 0, and
    // item 6 gives nothing. A "Grp:" entry tests the taxon group; other entries test genusCache. A
    // group ANDs with a genus, but two genera OR. Marked cycles marked, audited, a third state,
    // neither, then off. Terms always come in the bar's order, whatever the click order.
    const Case cases[] = {
        {"one species", {{Sender::Species, 1}}, "speciesCache CONTAINS \"Pnat\"",
         QStringLiteral("Pnat")},
        {"one species on, another excluded: their OR",
         {{Sender::Species, 1}, {Sender::Species, 2, true}},
         "speciesCache CONTAINS \"Pnat\" OR NOT (speciesCache CONTAINS \"Nnoc\")",
         QStringLiteral("Multiple species")},
        {"Shift on an included species turns it off",
         {{Sender::Species, 1}, {Sender::Species, 1, true}}, nullptr,
         QStringLiteral("(no filter)")},
        {"Shift twice excludes it", {{Sender::Species, 1, true}},
         "NOT (speciesCache CONTAINS \"Pnat\")", QStringLiteral("!Pnat")},
        {"a group and a genus must both hold",
         {{Sender::Group, 1}, {Sender::Group, 2}},
         "ANY mySpecies.myTaxon.group == \"Myotini\" AND genusCache CONTAINS \"Pipistrellus\"",
         QStringLiteral("Multiple groups")},
        {"two genera: either", {{Sender::Group, 2}, {Sender::Group, 3}},
         "genusCache CONTAINS \"Pipistrellus\" OR genusCache CONTAINS \"Nyctalus\"",
         QStringLiteral("Multiple groups")},
        {"an excluded group", {{Sender::Group, 1, true}},
         "ANY mySpecies.myTaxon.group != \"Myotini\"", QStringLiteral("!Grp: Myotini")},
        {"class item 3 is type 2", {{Sender::Class, 3}}, "recordingType == 2",
         QStringLiteral("Social call")},
        {"a second class replaces the first", {{Sender::Class, 3}, {Sender::Class, 4}},
         "recordingType == 3", QStringLiteral("Feeding buzz")},
        {"the same class again turns it off", {{Sender::Class, 4}, {Sender::Class, 4}}, nullptr,
         QStringLiteral("(no filter)")},
        {"probability band", {{Sender::Probability, 3}},
         "mySpecies.@max.prob BETWEEN { 0.7 , 0.8 }", QStringLiteral("70 - 80%")},
        {"manual identification", {{Sender::Probability, 1}}, "mySpecies.@max.prob == 0.0",
         QStringLiteral("Manual ID")},
        {"band out of range", {{Sender::Probability, 6}}, nullptr, QStringLiteral("(no filter)")},
        {"species counts", {{Sender::OneSpecies}, {Sender::ThreeSpecies}},
         "speciesCount IN {1, 3}", {}},
        {"marked", {{Sender::Marked}}, "marked == YES", {}},
        {"marked, twice: audited", {{Sender::Marked}, {Sender::Marked}}, "audited == YES", {}},
        {"marked, four times: neither marked nor audited",
         {{Sender::Marked}, {Sender::Marked}, {Sender::Marked}, {Sender::Marked}},
         "marked == NO AND audited == NO", {}},
        {"marked, five times: off again",
         {{Sender::Marked}, {Sender::Marked}, {Sender::Marked}, {Sender::Marked},
          {Sender::Marked}},
         nullptr, {}},
        {"everything together, in the bar's order",
         {{Sender::Marked}, {Sender::OneSpecies}, {Sender::Species, 2}, {Sender::Group, 3},
          {Sender::Class, 2}, {Sender::Probability, 5}},
         "marked == YES AND speciesCache CONTAINS \"Nnoc\" AND genusCache CONTAINS \"Nyctalus\""
         " AND recordingType == 1 AND mySpecies.@max.prob BETWEEN { 0.9 , 1.0 }"
         " AND speciesCount IN {1}",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = clicks(c.clicks);
        EXPECT_EQ(formatOf(out.predicate),
                  c.predicate ? expected(c.predicate) : QStringLiteral("<none>"));
        // The header shows a filter exactly when a predicate results.
        EXPECT_EQ(out.controls.headerShowsFilter, c.predicate != nullptr);
        // Two-state buttons have no pull-down title, so their cases leave title empty and skip the
        // check.
        if (c.title.isEmpty())
            continue;
        // The title checked is the one of the control clicked last; probability keeps its title in
        // probTitle, not in a menu.
        const Click &last = c.clicks.last();
        const QString title = last.sender == Sender::Species ? out.controls.species.title
            : last.sender == Sender::Group                  ? out.controls.groups.title
            : last.sender == Sender::Class                  ? out.controls.classes.title
                                                            : out.controls.probTitle;
        EXPECT_EQ(title, c.title);
    }
}

TEST(RecordingFilterTest, MarkedButtonRunsThroughItsTitlesBackToOff)
{
    Outcome out{barControls(), std::nullopt};
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        // Passes the previous controls so that the button's state and title carry over from click
        // to click.
        out = clicks({{Sender::Marked}}, out.controls);
        seen << (out.controls.markedOn ? out.controls.markedTitle : QStringLiteral("off"));
    }
    EXPECT_EQ(seen, (QStringList{"Mark.", "Aud.", "Uns.", "!Mark", "off"}));
    // After the fifth click turns it off, the title is back at its first state, ready for the next
    // cycle.
    EXPECT_EQ(out.controls.markedTitle, QStringLiteral("Mark."));
}

TEST(RecordingFilterTest, ClearResetsEveryControl)
{
    // Touches every control, including an excluded species and a species count.
    const Outcome busy = clicks({{Sender::Marked}, {Sender::OneSpecies}, {Sender::Species, 2},
                                 {Sender::Species, 3, true}, {Sender::Group, 1},
                                 {Sender::Class, 4}, {Sender::Probability, 2}});
    ASSERT_TRUE(busy.predicate);
    const Outcome cleared = filterRecordings(busy.controls, {Sender::Clear});
    EXPECT_FALSE(cleared.predicate);
    // Clear must give exactly the starting controls, so no selection, toggle or title survives.
    EXPECT_EQ(cleared.controls, barControls());
    // Nothing was left behind that a later click would pick up.
    EXPECT_EQ(formatOf(filterRecordings(cleared.controls, {Sender::Species, 1}).predicate),
              expected("speciesCache CONTAINS \"Pnat\""));
}

TEST(RecordingFilterTest, FeedingBuzzCheckFiltersTypeThreeAndTheNextClickKeepsIt)
{
    const Outcome busy = clicks({{Sender::Species, 1}, {Sender::Class, 2}});
    // The check selects class item 4, type 3, and the test expects only that term: the species
    // filter from busy is gone and its title reads no filter.
    const Outcome buzz = feedingBuzzFilter(busy.controls);
    EXPECT_EQ(formatOf(buzz.predicate), expected("recordingType == 3"));
    EXPECT_EQ(buzz.controls.classes.selected, 4);
    EXPECT_EQ(buzz.controls.classes.title, QStringLiteral("Feeding buzz"));
    EXPECT_TRUE(buzz.controls.headerShowsFilter);
    EXPECT_EQ(buzz.controls.species.title, QStringLiteral("(no filter)"));
    // A later click on another control narrows further instead of dropping the class.
    const Outcome next = filterRecordings(buzz.controls, {Sender::Species, 2});
    EXPECT_EQ(formatOf(next.predicate),
              expected("speciesCache CONTAINS \"Nnoc\" AND recordingType == 3"));
}

TEST(RecordingFilterTest, NarrowingMovesOnceAndWideningRestores)
{
    BarLayout wide;
    // Starting wide, 1040 is not condensed and 1020 is. Once condensed, the bar stays condensed at
    // 1010 and comes back only past 1030, so it does not switch back and forth between those
    // widths.
    const BarLayout at1040 = relayoutBar(wide, 1040);
    EXPECT_FALSE(at1040.condensed);
    EXPECT_EQ(at1040.movingConstant, 49);
    const BarLayout at1020 = relayoutBar(at1040, 1020);
    EXPECT_TRUE(at1020.condensed);
    // Narrower still: the controls are not moved a second time.
    const BarLayout at1000 = relayoutBar(at1020, 1000);
    EXPECT_TRUE(at1000.condensed);
    EXPECT_TRUE(relayoutBar(at1000, 1010).condensed);
    // Back past 1030: exactly where they were.
    EXPECT_EQ(relayoutBar(at1000, 1035), (BarLayout{59, false}));
    EXPECT_EQ(relayoutBar(wide, 1100), wide);

    // condensedShift maps a control's tag, and whether it is a box, to hiding it or a horizontal
    // move. The cases fix the expected results for each tag without explaining the tags.
    struct Case {
        int tag;
        bool box;
        bool hidden;
        int dx;
    };
    const Case cases[] = {{109, false, false, 0}, {99, false, false, 0}, {5, true, false, 0},
                          {-1, false, true, 0},   {10002, false, false, -81},
                          {10001, false, false, 0}, {0, false, false, -51},
                          {3, false, false, -51}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        const ControlShift shift = condensedShift(c.tag, c.box);
        EXPECT_EQ(shift.hidden, c.hidden);
        EXPECT_EQ(shift.dx, c.dx);
    }
}

// Two sessions of recordings with and without species; the model lists them narrowed.
class RecordingFilterModelTest : public RecordFixture {
protected:
    // Adds a Myotini taxon with the abbreviation Mdau, sessions S0 and S1, and six recordings
    // r0–r5 with varied caches, types and species probabilities.
    void SetUp() override
    {
        RecordFixture::SetUp();
        Taxon *myotis = Taxon::insert(*m_context);
        myotis->setAbbrev(QStringLiteral("Mdau"));
        myotis->setGroup(QStringLiteral("Myotini"));
        for (int s = 0; s < 2; ++s) {
            Session *session = Session::insert(*m_context);
            session->setFilecode(QStringLiteral("S%1").arg(s));
            sessions << session;
        }
        // A nullptr species leaves the caches unset (r3), while "" sets them empty (r2). prob
        // below 0 adds no Species record, so such recordings have no probability.
        struct Row {
            int session;
            const char *species;
            const char *genus;
            qint64 type;
            double prob;  // < 0: no species record
        };
        const Row rows[] = {
            {0, "Pnat", "Pipistrellus", 0, 0.9}, {0, "Pnat Nnoc", "Pipistrellus Nyctalus", 3, 0.7},
            {0, "", "", 1, -1},                   {0, nullptr, nullptr, 2, -1},
            {1, "Mdau", "Myotis", 3, 0.65},      {1, "Nnoc", "Nyctalus", 0, 0.0},
        };
        int n = 0;
        for (const Row &row : rows) {
            Recording *r = Recording::insert(*m_context);
            r->setFilename(QStringLiteral("r%1.wav").arg(n++));
            r->setMySession(sessions.at(row.session));
            if (row.species) {
                r->setSpeciesCache(QString::fromUtf8(row.species));
                r->setGenusCache(QString::fromUtf8(row.genus));
            }
            r->setRecordingType(row.type);
            if (row.prob >= 0) {
                Species *sp = Species::insert(*m_context);
                sp->setProb(float(row.prob));
                sp->setMyRecording(r);
                // Only r4's species links to the taxon, so the group filter can reach r4 alone.
                if (QString::fromUtf8(row.species) == QLatin1String("Mdau"))
                    sp->setMyTaxon(myotis);
            }
        }
        save();
    }

    QStringList listed(RecordingTableModel &model)
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.recordingAt(row)->filename();
        names.sort();
        return names;
    }

    // Evaluates the predicate against each recording in memory; an evaluation error counts as no
    // match, as does false.
    QStringList inMemory(const Predicate &p)
    {
        QStringList names;
        for (Recording *r : all<Recording>())
            if (auto hit = p.evaluate(*r, m_store->schema()); hit.ok() && *hit)
                names << r->filename();
        names.sort();
        return names;
    }

    QList<ObjectId> sessionIds() const
    {
        return {sessions.at(0)->objectId(), sessions.at(1)->objectId()};
    }

    QList<Session *> sessions;
};

TEST_F(RecordingFilterModelTest, SqlAndMemoryListTheSameRecordings)
{
    struct Case {
        const char *name;
        QList<Click> clicks;
        QStringList names;
    };
    // Worked: excluding Nnoc drops r1 and r5 and keeps r2 and r3, which have no species. Nnoc OR
    // NOT Pnat drops only r0. Band 0.6–0.7 holds r1 (0.7) and r4 (0.65), while 0.7–0.8 holds r1,
    // so both band ends are inclusive. Prob 0 is r5, and type 3 is r1 and r4.
    const Case cases[] = {
        {"an excluded species passes recordings without species",
         {{Sender::Species, 2, true}},
         {"r0.wav", "r2.wav", "r3.wav", "r4.wav"}},
        {"one species or not another", {{Sender::Species, 2}, {Sender::Species, 1, true}},
         {"r1.wav", "r2.wav", "r3.wav", "r4.wav", "r5.wav"}},
        {"group through the taxa", {{Sender::Group, 1}}, {"r4.wav"}},
        {"0.7 lies in both neighbouring bands", {{Sender::Probability, 2}},
         {"r1.wav", "r4.wav"}},
        {"0.7 lies in both neighbouring bands (upper)", {{Sender::Probability, 3}},
         {"r1.wav"}},
        {"manual identification", {{Sender::Probability, 1}}, {"r5.wav"}},
        {"feeding buzzes", {{Sender::Class, 4}}, {"r1.wav", "r4.wav"}},
    };
    RecordingTableModel model(m_context.get());
    model.setSessions(sessionIds());
    // Unfiltered, both sessions list all six recordings.
    ASSERT_EQ(model.rowCount(), 6);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = clicks(c.clicks);
        ASSERT_TRUE(out.predicate);
        ASSERT_TRUE(model.setFilterPredicate(out.predicate).ok());
        EXPECT_EQ(listed(model), c.names);
        // The SQL listing and in-memory evaluation must agree for every case.
        EXPECT_EQ(inMemory(*out.predicate), c.names);
    }
    // nullopt removes the filter and brings all six rows back.
    ASSERT_TRUE(model.setFilterPredicate(std::nullopt).ok());
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(RecordingFilterModelTest, FilterStaysAcrossRecordingSetsAndCoversUnsavedRecordings)
{
    RecordingTableModel model(m_context.get());
    // Set before any sessions; the filter then applies to each later session set, r1 in S0 and r4
    // in S1.
    ASSERT_TRUE(model.setFilterPredicate(clicks({{Sender::Class, 4}}).predicate).ok());
    model.setSessions({sessions.at(0)->objectId()});
    EXPECT_EQ(listed(model), QStringList{"r1.wav"});
    model.setSessions({sessions.at(1)->objectId()});
    EXPECT_EQ(listed(model), QStringList{"r4.wav"});
    // An unsaved recording is judged in memory by the same filter.
    Recording *fresh = Recording::insert(*m_context);
    fresh->setFilename(QStringLiteral("new.wav"));
    fresh->setMySession(sessions.at(1));
    fresh->setRecordingType(3);
    Recording *other = Recording::insert(*m_context);
    other->setFilename(QStringLiteral("other.wav"));
    other->setMySession(sessions.at(1));
    other->setRecordingType(0);
    model.setSessions({sessions.at(1)->objectId()});
    EXPECT_EQ(listed(model), (QStringList{"new.wav", "r4.wav"}));
}

// Clicks fetched on a worker (threshold 0: every click of a saved document).
TEST_F(RecordingFilterModelTest, WorkerFetchAppliesOnlyTheNewestClick)
{
    RecordingTableModel model(m_context.get());
    model.setWorkerThreshold(0);
    model.setSessions(sessionIds());
    // Counts answers the model takes, to show the older clicks never replace the rows.
    QSignalSpy applied(&model, &RecordingTableModel::filterApplied);
    // More clicks than workers: the older ones may be skipped or answered late.
    ASSERT_TRUE(model.setFilterPredicate(clicks({{Sender::Group, 1}}).predicate).ok());
    ASSERT_TRUE(model.setFilterPredicate(clicks({{Sender::Probability, 1}}).predicate).ok());
    ASSERT_TRUE(model.setFilterPredicate(clicks({{Sender::Class, 4}}).predicate).ok());
    // The old rows stay until the answer is in.
    EXPECT_TRUE(model.isFiltering());
    EXPECT_EQ(model.rowCount(), 6);
    model.waitForWorkers();
    // waitForWorkers finishes the fetches; processEvents delivers their answers to the model.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.isFiltering());
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(listed(model), (QStringList{"r1.wav", "r4.wav"}));
    EXPECT_EQ(model.loadedRowCount(), 2);

    // Clearing the filter goes the same way; a change of sessions meanwhile wins over it.
    ASSERT_TRUE(model.setFilterPredicate(std::nullopt).ok());
    model.setSessions({sessions.at(1)->objectId()});
    EXPECT_FALSE(model.isFiltering());
    model.waitForWorkers();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(listed(model), (QStringList{"r4.wav", "r5.wav"}));
}

TEST_F(RecordingFilterModelTest, UnsavedChangesAreFilteredHereEvenDuringAWorkerFetch)
{
    RecordingTableModel model(m_context.get());
    model.setWorkerThreshold(0);
    model.setSessions({sessions.at(1)->objectId()});
    // Reused for every click below, so each change in behaviour comes from the state of the
    // context, not from the predicate.
    const auto buzzes = clicks({{Sender::Class, 4}}).predicate;
    // Edited after the click: the worker's answer, read from the file, misses the edit.
    ASSERT_TRUE(model.setFilterPredicate(buzzes).ok());
    ASSERT_TRUE(model.isFiltering());
    // The worker has read the file; its answer is queued until processEvents. The insert that
    // follows is unsaved.
    model.waitForWorkers(); // read, its answer not yet taken
    Recording *fresh = Recording::insert(*m_context);
    fresh->setFilename(QStringLiteral("new.wav"));
    fresh->setMySession(sessions.at(1));
    fresh->setRecordingType(3);
    QCoreApplication::processEvents();
    // The model filters unsaved objects itself, so new.wav appears next to the worker's r4.
    EXPECT_EQ(listed(model), (QStringList{"new.wav", "r4.wav"}));
    // With unsaved changes a click filters at once, in memory too.
    ASSERT_TRUE(model.setFilterPredicate(std::nullopt).ok());
    EXPECT_FALSE(model.isFiltering());
    // With unsaved changes the click is filtered at once, with no worker: S1 now has r4, r5 and
    // new.wav.
    EXPECT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(model.setFilterPredicate(buzzes).ok());
    EXPECT_FALSE(model.isFiltering());
    EXPECT_EQ(listed(model), (QStringList{"new.wav", "r4.wav"}));
    // A save while a fetch runs: its answer may predate the save, so it is fetched again.
    ASSERT_TRUE(m_context->save().ok());
    ASSERT_TRUE(model.setFilterPredicate(buzzes).ok());
    ASSERT_TRUE(model.isFiltering());
    model.waitForWorkers();
    // new.wav is type 3 when the worker reads and type 0 after the second save; the expected r4
    // alone shows that the stale answer is not used.
    fresh->setRecordingType(0);
    ASSERT_TRUE(m_context->save().ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(model), QStringList{"r4.wav"});
}

TEST_F(RecordingFilterModelTest, UnfetchableFilterIsRefusedAndListsEverything)
{
    RecordingTableModel model(m_context.get());
    model.setSessions(sessionIds());
    // The text parses, but the model refuses the filter: none is kept and all six rows stay.
    auto bad = Predicate::fromFormat(QStringLiteral("noSuchKey == 1"));
    ASSERT_TRUE(bad.ok());
    EXPECT_FALSE(model.setFilterPredicate(*bad).ok());
    EXPECT_FALSE(model.filterPredicate());
    EXPECT_EQ(model.rowCount(), 6);
}

} // namespace
} // namespace tessivar::test
