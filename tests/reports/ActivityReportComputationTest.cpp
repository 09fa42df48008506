/*
 * Builds report tables from sessions and recordings made with ReportFixture, then checks their
 * columns, rows, values and colours for each grouping, level and measure. Most tests call report()
 * with settings() and read cells with table.value(row label, column identifier). The last three
 * call ActivityReportComputation directly: synchronously with a list of object ids, with a
 * cancelled token, and as a worker that signals results and progress tagged with a run generation.
 * As the "# of Calls" sums below show, the fixture's recording() takes a session, a time, a length
 * in seconds, the taxa and, where given, a call count.
 */
#include "reports/ActivityReportColumns.h"
#include "reports/ActivityReportDates.h"
#include "reports/ReportFixture.h"

#include <QCoreApplication>
#include <QUndoStack>

namespace tessivar::test {
namespace {

using Columns = QStringList;

class ActivityReportComputationTest : public ReportFixture {};

TEST_F(ActivityReportComputationTest, FileCodeExampleTable)
{
    Taxon *nnoc = taxon(QStringLiteral("Nnoc"), QStringLiteral("Nyctalus"),
                        QStringLiteral("noctula"));
    Taxon *ppip = taxon(QStringLiteral("Ppip"), QStringLiteral("Pipistrellus"),
                        QStringLiteral("pipistrellus"));
    // Only Nnoc gets a species colour, so Ppip shows what an uncoloured taxon gets in colorTable.
    nnoc->setSpeciesColor(ColorArchive::archive(QColor(Qt::red)));
    Session *a = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    recording(a, at(2021, 7, 10, 21, 10), 2.0f, {nnoc}, 3);
    recording(a, at(2021, 7, 10, 21, 20), 3.0f, {ppip}, 4);
    // A recording with no taxa counts in the count rows but in no taxon row.
    recording(a, at(2021, 7, 10, 21, 30), 1.5f, {}, 0);
    Session *b1 = session(QStringLiteral("B"), at(2021, 7, 12, 21));
    recording(b1, at(2021, 7, 12, 22, 0), 2.5f, {ppip}, 5);
    recording(b1, at(2021, 7, 12, 22, 5), 2.5f, {ppip}, 5);
    // A second session with file code B, so column B gathers both b1 and b2.
    Session *b2 = session(QStringLiteral("B"), at(2021, 7, 14, 21));
    recording(b2, at(2021, 7, 14, 23, 0), 4.0f, {nnoc}, 1);

    // The sessions are passed out of order, yet the columns still come out as A then B.
    const ActivityReportTable table =
        report({b2, a, b1}, settings(ReportGrouping::Filecode, ReportMeasure::Sequences));

    EXPECT_EQ(identifiers(table), (Columns{"A", "B"}));
    EXPECT_EQ(headers(table), (Columns{"A", "B"}));
    EXPECT_EQ(labels(table), (QStringList{"Description", "Nnoc", "Ppip", "# of Sessions",
                                          "# of Calls", "# of Recs", "Sum s"}));
    QStringList sortKeys;
    for (const ActivityReportRow &row : table.tableData)
        sortKeys.append(row.sortCol);
    // The sort keys put Description first and the count rows after the taxa, while the labels stay
    // as shown.
    EXPECT_EQ(sortKeys, (QStringList{"AADescription", "Nnoc", "Ppip", "zz1 sessions #",
                                     "zz2 calls", "zz3 recs #", "zz4 sum s"}));
    const QHash<QString, int> lookup{
        {"Description", 0}, {"AADescription", 0}, {"Nnoc", 1}, {"Ppip", 2},
        {"# of Sessions", 3}, {"zz1 sessions #", 3}, {"# of Calls", 4}, {"zz2 calls", 4},
        {"# of Recs", 5}, {"zz3 recs #", 5}, {"Sum s", 6}, {"zz4 sum s", 6}};
    // rowLookup maps both each label and each sort key to the row's index in tableData, with
    // Description at 0.
    EXPECT_EQ(table.rowLookup, lookup);
    // tableRows leaves out Description, and of the fixed rows only Sum s starts out displayed.
    EXPECT_EQ(table.tableRows,
              (QList<ActivityReportTableRow>{{"Nnoc", false}, {"Ppip", false},
                                             {"# of Sessions", false}, {"# of Calls", false},
                                             {"# of Recs", false}, {"Sum s", true}}));

    EXPECT_EQ(table.value("Description", "A").toString(), QStringLiteral("7/10/21"));
    // A column that holds several sessions joins their dates with " / ".
    EXPECT_EQ(table.value("Description", "B").toString(), QStringLiteral("7/12/21 / 7/14/21"));
    EXPECT_EQ(table.value("Nnoc", "A"), QVariant(1.0f));
    EXPECT_EQ(table.value("Ppip", "A"), QVariant(1.0f));
    EXPECT_EQ(table.value("Nnoc", "B"), QVariant(1.0f));
    EXPECT_EQ(table.value("Ppip", "B"), QVariant(2.0f));
    EXPECT_EQ(table.value("# of Sessions", "A"), QVariant(qint64(1)));
    EXPECT_EQ(table.value("# of Sessions", "B"), QVariant(qint64(2)));
    // Calls sum the recordings' call counts: A is 3 + 4 + 0 = 7 and B is 5 + 5 + 1 = 11.
    EXPECT_EQ(table.value("# of Calls", "A"), QVariant(7.0f));
    EXPECT_EQ(table.value("# of Calls", "B"), QVariant(11.0f));
    // Every recording is counted whether or not it has taxa, so A has 3, including the one with
    // none.
    EXPECT_EQ(table.value("# of Recs", "A"), QVariant(qint64(3)));
    EXPECT_EQ(table.value("# of Recs", "B"), QVariant(qint64(3)));
    // Sum s adds the lengths: A is 2 + 3 + 1.5 = 6.5 and B is 2.5 + 2.5 + 4 = 9.
    EXPECT_EQ(table.value("Sum s", "A"), QVariant(6.5f));
    EXPECT_EQ(table.value("Sum s", "B"), QVariant(9.0f));

    EXPECT_EQ(table.colorTable.value("Nnoc"), ColorArchive::archive(QColor(Qt::red)));
    // Ppip was given no colour and comes out black; colorTable holds only the two taxon rows.
    EXPECT_EQ(table.colorTable.value("Ppip"), ColorArchive::archive(QColor(Qt::black)));
    EXPECT_EQ(table.colorTable.size(), 2);
}

TEST_F(ActivityReportComputationTest, EmptySelectionKeepsTheFixedRows)
{
    // The taxon exists but forms no row when no sessions are reported, so only the fixed rows
    // remain.
    taxon(QStringLiteral("Nnoc"));
    const ActivityReportTable table =
        report({}, settings(ReportGrouping::Session, ReportMeasure::Seconds));
    EXPECT_TRUE(table.columns.isEmpty());
    EXPECT_EQ(labels(table), (QStringList{"Description", "# of Sessions", "# of Calls",
                                          "# of Recs", "Sum s"}));
    EXPECT_EQ(table.tableRows,
              (QList<ActivityReportTableRow>{{"# of Sessions", false}, {"# of Calls", false},
                                             {"# of Recs", false}, {"Sum s", true}}));
    EXPECT_TRUE(table.colorTable.isEmpty());
}

TEST_F(ActivityReportComputationTest, RecordingsWithoutSpeciesStillCount)
{
    taxon(QStringLiteral("Nnoc"));
    Session *s = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    recording(s, at(2021, 7, 10, 22), 2.0f, {}, 4);
    recording(s, at(2021, 7, 10, 23), 1.0f, {}, 5);
    // A taxon without the level's value forms no row, but its recording is counted.
    Taxon *noGenus = taxon(QStringLiteral("Bat"));
    recording(s, at(2021, 7, 10, 23, 30), 1.0f, {noGenus}, 1);

    // At Genus level neither the recordings without taxa nor the genus-less taxon makes a row.
    // Still, calls 4 + 5 + 1 = 10 and seconds 2 + 1 + 1 = 4 include all three recordings.
    const ActivityReportTable table = report(
        {s}, settings(ReportGrouping::Filecode, ReportMeasure::Seconds, ReportLevel::Genus));
    EXPECT_EQ(table.taxonRowCount(), 0);
    EXPECT_EQ(table.value("# of Sessions", "A"), QVariant(qint64(1)));
    EXPECT_EQ(table.value("# of Calls", "A"), QVariant(10.0f));
    EXPECT_EQ(table.value("# of Recs", "A"), QVariant(qint64(3)));
    EXPECT_EQ(table.value("Sum s", "A"), QVariant(4.0f));
}

TEST_F(ActivityReportComputationTest, GenusRowCountsEachSpeciesAndTakesTheLastColour)
{
    Taxon *ppip = taxon(QStringLiteral("Ppip"), QStringLiteral("Pipistrellus"),
                        QStringLiteral("pipistrellus"));
    Taxon *pnat = taxon(QStringLiteral("Pnat"), QStringLiteral("Pipistrellus"),
                        QStringLiteral("nathusii"));
    Taxon *unused = taxon(QStringLiteral("Ppyg"), QStringLiteral("Pipistrellus"),
                          QStringLiteral("pygmaeus"));
    ppip->setGenusColor(ColorArchive::archive(QColor(Qt::red)));
    pnat->setGenusColor(ColorArchive::archive(QColor(Qt::blue)));
    unused->setGenusColor(ColorArchive::archive(QColor(Qt::green)));
    Session *s = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    // One recording carries two species of the genus, and the other carries one.
    recording(s, at(2021, 7, 10, 22), 2.0f, {ppip, pnat});
    recording(s, at(2021, 7, 10, 23), 3.0f, {ppip});

    const auto genus = report(
        {s}, settings(ReportGrouping::Filecode, ReportMeasure::Sequences, ReportLevel::Genus));
    EXPECT_EQ(labels(genus).mid(1, genus.taxonRowCount()), (QStringList{"Pipistrellus"}));
    // Each species on a recording counts for the genus: 2 + 1 = 3 sequences.
    EXPECT_EQ(genus.value("Pipistrellus", "A"), QVariant(3.0f));
    // The last of the report's taxa sets the colour; a taxon of no recording does not.
    EXPECT_EQ(genus.colorTable.value("Pipistrellus"), ColorArchive::archive(QColor(Qt::blue)));

    const auto seconds = report(
        {s}, settings(ReportGrouping::Filecode, ReportMeasure::Seconds, ReportLevel::Genus));
    // Seconds also count once per species: 2 s × 2 + 3 s = 7.
    EXPECT_EQ(seconds.value("Pipistrellus", "A"), QVariant(7.0f));

    const auto species = report(
        {s}, settings(ReportGrouping::Filecode, ReportMeasure::Sequences, ReportLevel::Abbrev));
    // At species level the rows sort by abbreviation, Pnat before Ppip, and each row counts only
    // its own recordings.
    EXPECT_EQ(labels(species).mid(1, species.taxonRowCount()), (QStringList{"Pnat", "Ppip"}));
    EXPECT_EQ(species.value("Pnat", "A"), QVariant(1.0f));
    EXPECT_EQ(species.value("Ppip", "A"), QVariant(2.0f));
}

TEST_F(ActivityReportComputationTest, ScientificRowsJoinTaxaOfOneName)
{
    Taxon *ppip = taxon(QStringLiteral("Ppip"), QStringLiteral("Pipistrellus"),
                        QStringLiteral("pipistrellus"));
    Taxon *twin = taxon(QStringLiteral("Pip2"), QStringLiteral("Pipistrellus"),
                        QStringLiteral("pipistrellus"));
    Taxon *nnoc = taxon(QStringLiteral("Nnoc"), QStringLiteral("Nyctalus"),
                        QStringLiteral("noctula"));
    // A taxon with a genus but no species name forms no Scientific row, though its recording still
    // counts in # of Recs.
    Taxon *genusOnly = taxon(QStringLiteral("Myotis"), QStringLiteral("Myotis"));
    Session *s = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    recording(s, at(2021, 7, 10, 22), 2.0f, {ppip});
    recording(s, at(2021, 7, 10, 22, 10), 2.0f, {twin});
    recording(s, at(2021, 7, 10, 22, 20), 2.0f, {nnoc});
    recording(s, at(2021, 7, 10, 22, 30), 2.0f, {genusOnly});

    const auto table = report({s}, settings(ReportGrouping::Filecode, ReportMeasure::Sequences,
                                            ReportLevel::Scientific));
    EXPECT_EQ(labels(table).mid(1, table.taxonRowCount()),
              (QStringList{"Nyctalus noctula", "Pipistrellus pipistrellus"}));
    // Both taxa of the name count in its row, not only the one the name maps to last.
    EXPECT_EQ(table.value("Pipistrellus pipistrellus", "A"), QVariant(2.0f));
    EXPECT_EQ(table.value("# of Recs", "A"), QVariant(qint64(4)));
}

TEST_F(ActivityReportComputationTest, NightsOfSessionsOnOneDayFormOneColumn)
{
    Location *pond = location(QStringLiteral("Pond"), QStringLiteral("Town"));
    Location *wood = location(QStringLiteral("Wood"), QStringLiteral("Town"));
    Session *early = session(QStringLiteral("S1"), at(2021, 7, 10, 21), pond);
    Session *late = session(QStringLiteral("S2"), at(2021, 7, 10, 22, 30), wood);
    Session *next = session(QStringLiteral("S3"), at(2021, 7, 11, 20), wood);
    Session *noon = session(QStringLiteral("S4"), at(2021, 7, 12, 12), wood);
    // Saved first, so hasChanges later reflects only what normaliseSampleDates wrote.
    save();
    QUndoStack undo;
    m_context->setUndoStack(&undo);
    const QList<Session *> all{next, late, early, noon};

    // Each sample date moves to noon of its own day. early, late and next move, while noon is
    // already there, which gives 3.
    auto moved = normaliseSampleDates(*m_context, ids(all));
    ASSERT_TRUE(moved.ok()) << moved.errorMessage().toStdString();
    EXPECT_EQ(moved.value(), 3);
    EXPECT_EQ(early->sampledate(), at(2021, 7, 10, 12));
    EXPECT_EQ(late->sampledate(), at(2021, 7, 10, 12));
    QCoreApplication::processEvents();
    // The move leaves nothing on the undo stack, even after queued events have run.
    EXPECT_EQ(undo.count(), 0);
    save();
    // A second run finds every date already at noon, moves none and leaves the context unchanged.
    auto again = normaliseSampleDates(*m_context, ids(all));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), 0);
    EXPECT_FALSE(m_context->hasChanges());

    // Night grouping makes one column per sample day, so the two sessions of 10 July share a
    // column.
    const auto table = report(all, settings(ReportGrouping::Night, ReportMeasure::Seconds));
    EXPECT_EQ(identifiers(table), (Columns{"7/10/21", "7/11/21", "7/12/21"}));
    EXPECT_EQ(table.value("# of Sessions", "7/10/21"), QVariant(qint64(2)));
    // Two sessions at different locations are described by their count, and a single session by
    // its location's name and town.
    EXPECT_EQ(table.value("Description", "7/10/21").toString(), QStringLiteral("2 locations"));
    EXPECT_EQ(table.value("Description", "7/11/21").toString(), QStringLiteral("Wood, Town"));
}

TEST_F(ActivityReportComputationTest, FlagColumnsNameTheirFlags)
{
    // The sidebar tree is built before the report; with it in place, the headers name flag 1
    // "Check!" and flag 7 "Unmarked".
    auto tree = SidebarGroups::createTree(*m_context, std::nullopt, m_env->currentTime());
    ASSERT_TRUE(tree.ok()) << tree.errorMessage().toStdString();
    // Left with its default flag, which the report files under 7.
    Session *unmarked = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    Session *check = session(QStringLiteral("B"), at(2021, 7, 11, 21));
    check->setFlagged(1);
    Session *stray = session(QStringLiteral("C"), at(2021, 7, 12, 21));
    // Flag 9 has no name, so its header is its number, and a session with no flag goes to Null.
    stray->setFlagged(9);
    Session *none = session(QStringLiteral("D"), at(2021, 7, 13, 21));
    none->setFlagged(std::nullopt);

    const auto table = report({unmarked, check, stray, none},
                              settings(ReportGrouping::Flag, ReportMeasure::Seconds));
    EXPECT_EQ(identifiers(table), (Columns{"1", "7", "9", "Null"}));
    EXPECT_EQ(headers(table), (Columns{"Check!", "Unmarked", "9", "Null"}));
    EXPECT_EQ(table.value("Description", "9").toString(), QStringLiteral("7/12/21"));
}

TEST_F(ActivityReportComputationTest, SessionColumnsAndDescriptions)
{
    Session *named = session(QStringLiteral("A"), at(2021, 7, 10, 21, 5));
    Session *bare = session(QString(), at(2021, 7, 11, 21));
    const auto table =
        report({bare, named}, settings(ReportGrouping::Session, ReportMeasure::Seconds));
    ASSERT_EQ(table.columns.size(), 2);
    // Session columns are identified by "p" followed by the session's primary key.
    const QString bareId = QStringLiteral("p%1").arg(bare->objectId().primaryKey());
    const QString namedId = QStringLiteral("p%1").arg(named->objectId().primaryKey());
    EXPECT_EQ(identifiers(table), (Columns{bareId, namedId}));
    EXPECT_EQ(headers(table), (Columns{bareId, namedId}));
    EXPECT_EQ(table.value("Description", namedId).toString(), named->identifierLabel());
    EXPECT_TRUE(table.value("Description", namedId).toString().startsWith("A - "));
    // A session with an empty identifier is described as "No desc".
    EXPECT_EQ(table.value("Description", bareId).toString(), QStringLiteral("No desc"));
}

TEST_F(ActivityReportComputationTest, LocationsOfOneNameStayApart)
{
    Location *pondA = location(QStringLiteral("Pond"), QStringLiteral("Town"));
    // Two locations share a name and town; the second column gets " (2)" so the two stay apart.
    Location *pondB = location(QStringLiteral("Pond"), QStringLiteral("Town"));
    Location *alpha = location(QStringLiteral("Alpha"), QStringLiteral("Town"));
    Session *s1 = session(QStringLiteral("A"), at(2021, 7, 10, 21), pondA);
    Session *s2 = session(QStringLiteral("B"), at(2021, 7, 11, 21), pondB);
    Session *s3 = session(QStringLiteral("C"), at(2021, 7, 12, 21), alpha);
    // With no location, the session falls into the Null column.
    Session *s4 = session(QStringLiteral("D"), at(2021, 7, 13, 21));
    const auto table =
        report({s1, s2, s3, s4}, settings(ReportGrouping::Location, ReportMeasure::Seconds));
    EXPECT_EQ(identifiers(table),
              (Columns{"Alpha, Town", "Pond, Town", "Pond, Town (2)", "Null"}));
    EXPECT_EQ(headers(table), identifiers(table));
    // The column of the second same-named location counts its own single session.
    EXPECT_EQ(table.value("# of Sessions", "Pond, Town (2)"), QVariant(qint64(1)));
    EXPECT_EQ(table.value("Description", "Pond, Town").toString(), QStringLiteral("7/10/21"));
}

TEST_F(ActivityReportComputationTest, ProjectsAndFileCodesGroupByText)
{
    // A project group whose identifier matches the sessions' project ID; its column shows the
    // group's name.
    Group *project = Group::insert(*m_context);
    project->setName(QStringLiteral("Wind farm"));
    project->setIdentifier(QStringLiteral("proj-1"));
    project->setIsProject(true);
    save();
    Session *a = session(QStringLiteral("b"), at(2021, 7, 10, 21));
    a->setProjectID(QStringLiteral("proj-1"));
    Session *b = session(QStringLiteral("B"), at(2021, 7, 11, 21));
    b->setProjectID(QStringLiteral("proj-1"));
    // With no project, this session lands in Null under project grouping.
    Session *c = session(QStringLiteral("localizedKey"), at(2021, 7, 12, 21));
    const auto projects =
        report({a, b, c}, settings(ReportGrouping::Project, ReportMeasure::Seconds));
    EXPECT_EQ(identifiers(projects), (Columns{"Wind farm", "Null"}));
    EXPECT_EQ(projects.value("Description", "Wind farm").toString(),
              QStringLiteral("7/10/21 / 7/11/21"));
    // Plain order: upper case before lower case. The label column's identifier is kept free.
    const auto codes =
        report({a, b, c}, settings(ReportGrouping::Filecode, ReportMeasure::Seconds));
    EXPECT_EQ(identifiers(codes), (Columns{"B", "b", "localizedKey (2)"}));
}

TEST_F(ActivityReportComputationTest, PerHourColumnsAverageTheirSessions)
{
    Taxon *nnoc = taxon(QStringLiteral("Nnoc"));
    // Each night runs from sunset at 21:00 to sunrise at 23:00, two hours, with one recording
    // every two minutes from 21:00.
    const auto night = [&](Session *s, int day, int count) {
        s->myDetails()->setSunset(at(2021, 7, day, 21));
        s->myDetails()->setSunrise(at(2021, 7, day, 23));
        for (int i = 0; i < count; ++i)
            recording(s, at(2021, 7, day, 21, 2 * i), 1.0f, {nnoc});
    };
    Session *s1 = session(QStringLiteral("X"), at(2021, 7, 10, 21));
    night(s1, 10, 8);
    Session *s2 = session(QStringLiteral("X"), at(2021, 7, 11, 21));
    night(s2, 11, 12);
    Session *dark = session(QStringLiteral("Y"), at(2021, 7, 12, 21));
    dark->myDetails()->setSunset(QDateTime());
    recording(dark, at(2021, 7, 12, 22), 1.0f, {nnoc});
    recording(dark, at(2021, 7, 12, 23), 1.0f, {nnoc});

    const QList<Session *> all{s1, s2, dark};
    const auto rate =
        report(all, settings(ReportGrouping::Filecode, ReportMeasure::SequencesPerHourNight));
    // Night rates per session are 8 / 2 = 4 and 12 / 2 = 6, which the column averages over its two
    // sessions to 5.
    EXPECT_EQ(rate.value("Nnoc", "X"), QVariant(5.0f));
    // Without sun times the rate is the plain count.
    EXPECT_EQ(rate.value("Nnoc", "Y"), QVariant(2.0f));
    const auto plain = report(all, settings(ReportGrouping::Filecode, ReportMeasure::Sequences));
    EXPECT_EQ(plain.value("Nnoc", "X"), QVariant(20.0f));
    // Sample time is ten hours: 20 sequences over two sessions of 10 h.
    const auto sample =
        report(all, settings(ReportGrouping::Filecode, ReportMeasure::SequencesPerHourSample));
    // Per sample hour, 8 / 10 = 0.8 and 12 / 10 = 1.2 average to 1.0.
    EXPECT_FLOAT_EQ(sample.value("Nnoc", "X").toFloat(), 1.0f);
}

TEST_F(ActivityReportComputationTest, TimeClassesUseTheTimeBase)
{
    Taxon *nnoc = taxon(QStringLiteral("Nnoc"));
    Session *s = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    for (int offset : {0, 30, 59, 60, 119})
        recording(s, at(2021, 7, 10, 22).addSecs(offset), 1.0f, {nnoc});
    ActivityReportSettings wide =
        settings(ReportGrouping::Filecode, ReportMeasure::TimeBaseClasses);
    wide.timeBaseSeconds = 60;
    EXPECT_EQ(report({s}, wide).value("Nnoc", "A"), QVariant(2.0f));
    wide.timeBaseSeconds = 20;
    // With a 20 s base the offsets give 4 classes, where whole 20 s bins from 22:00 would give 5
    // (bins 0, 1, 2, 3, 5).
    EXPECT_EQ(report({s}, wide).value("Nnoc", "A"), QVariant(4.0f));
    // For minutes with activity, 22:00 and 22:01 hold all five recordings, so the value is 2.
    EXPECT_EQ(report({s}, settings(ReportGrouping::Filecode, ReportMeasure::MinutesWithActivity))
                  .value("Nnoc", "A"),
              QVariant(2.0f));
}

TEST_F(ActivityReportComputationTest, UnsavedAndForeignIdsAreLeftOut)
{
    Session *saved = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    save();
    Session *unsaved = session(QStringLiteral("B"), at(2021, 7, 11, 21));
    // The list has the saved id twice, an unsaved session's id and an id with no object; only the
    // saved session is reported, and it is counted once.
    QList<ObjectId> list{saved->objectId(), unsaved->objectId(), saved->objectId(),
                         ObjectId(Session::EntityName, 999, m_store->uuid())};
    auto table = ActivityReportComputation::compute(
        m_store, list, settings(ReportGrouping::Filecode, ReportMeasure::Seconds));
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(identifiers(table.value()), (Columns{"A"}));
    EXPECT_EQ(table->value("# of Sessions", "A"), QVariant(qint64(1)));
}

TEST_F(ActivityReportComputationTest, CancelledRunGivesNoTable)
{
    Session *s = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    save();
    CancellationSource source;
    // Cancelled before compute is called, so the run ends with CancelledError instead of a table.
    source.cancel();
    auto table = ActivityReportComputation::compute(
        m_store, ids({s}), settings(ReportGrouping::Filecode, ReportMeasure::Seconds),
        source.token());
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().code, ActivityReportComputation::CancelledError);
}

TEST_F(ActivityReportComputationTest, WorkerSignalsOnlyTheLatestRun)
{
    Taxon *nnoc = taxon(QStringLiteral("Nnoc"));
    Session *s = session(QStringLiteral("A"), at(2021, 7, 10, 21));
    recording(s, at(2021, 7, 10, 22), 2.0f, {nnoc});
    save();
    ActivityReportComputation worker(m_store);
    QList<quint64> finished;
    QList<std::pair<int, int>> progress;
    ActivityReportTable last;
    QObject::connect(&worker, &ActivityReportComputation::finished,
                     [&](quint64 generation, const ActivityReportTable &table) {
                         finished.append(generation);
                         last = table;
                     });
    // A receiver connected by a queued call gets the table too: it travels as a value.
    QObject receiver;
    int queued = 0;
    QObject::connect(&worker, &ActivityReportComputation::finished, &receiver,
                     [&](quint64, const ActivityReportTable &table) {
                         queued += int(table.columns.size());
                     }, Qt::QueuedConnection);
    QObject::connect(&worker, &ActivityReportComputation::progressChanged,
                     [&](quint64, int done, int total) { progress.append({done, total}); });
    // Two runs are started back to back; only the second one's generation should reach finished.
    worker.start(ids({s}), settings(ReportGrouping::Filecode, ReportMeasure::Seconds));
    const quint64 second =
        worker.start(ids({s}), settings(ReportGrouping::Filecode, ReportMeasure::Sequences));
    EXPECT_TRUE(worker.isRunning());
    // Waits up to ten seconds for the background run to end.
    ASSERT_TRUE(worker.waitForDone(10'000));
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(finished, QList<quint64>{second});
    // Sequences give 1 for Nnoc where the first run's Seconds would give 2, so the delivered table
    // is the second run's.
    EXPECT_EQ(last.value("Nnoc", "A"), QVariant(1.0f));
    // The last progress report is one session done out of one.
    EXPECT_EQ(progress.last(), (std::pair<int, int>{1, 1}));
    // Delivers the queued signal; the receiver then sees the single column A.
    QCoreApplication::processEvents();
    EXPECT_EQ(queued, 1);
}

} // namespace
} // namespace tessivar::test
