/*
 * Checks the environment correlation. A table of timed values is planned once into value classes
 * and a row interval. Recordings from a snapshot are then matched to the row whose interval holds
 * them and counted per key and class. The helpers build a semicolon table with a decimal comma
 * starting at 22:00 UTC, build a snapshot whose recordings get ids 1, 2, 3 in list order, and run
 * the plan and then the correlation, so each test only states rows, recordings and settings.
 * Expected bins follow from the values: with lowest edge 0 and width 0.5, a value of 3 lands in
 * bin 6.
 */
#include "analyses/environment/EnvironmentCorrelation.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessivar;
namespace EC = tessivar::EnvironmentCorrelation;

namespace {

// Every table row and every recording time is measured from this instant, so at(m) and the row
// m/10 of a ten-minute table line up.
const QDateTime Night(QDate(2024, 6, 1), QTime(22, 0), QTimeZone::utc());

// Gives milliseconds since the epoch, as the snapshot stores them; negative minutes give times
// before the first row, which the beyond-data cases need.
qint64 at(int minutes, int seconds = 0)
{
    return Night.toMSecsSinceEpoch() + (qint64(minutes) * 60 + seconds) * 1000;
}

// A table of rows every `step` seconds from 22:00 UTC with these values (texts), and one
// more row after them, which ends the data and is never read.
struct Table {
    std::shared_ptr<const EnvironmentTable> table;
    std::shared_ptr<const TableColumns> columns;
    // The same reading feeds both the columns and the plan, so a test that changes it has to take
    // the columns again, as the table-problem cases do.
    TableReading reading;

    // Plans afresh on every call, so changes to table, columns or reading made before calling it
    // take effect.
    Result<EC::TablePlan> plan() const { return EC::planTable(*table, *columns, reading, 0); }
};

Table table(const QStringList &values, int step = 600)
{
    QString text = QStringLiteral("Datum;Wind\n");
    // The loop runs to values.size() inclusive to add the closing row; its "0" ends the data and
    // must not be taken for a calm value.
    for (qsizetype i = 0; i <= values.size(); ++i) {
        const QDateTime t = Night.addSecs(i * step);
        text += t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QLatin1Char(';')
                + (i < values.size() ? values[i] : QStringLiteral("0")) + QLatin1Char('\n');
    }
    Table t;
    t.table = EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed, ';');
    // Zone +0000 keeps the rows in UTC like Night, and the decimal comma matches the texts
    // numbers() writes, so a value with a full stop is unreadable.
    t.reading = {0, 1, false, QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("+0000"),
                 QLatin1Char(',')};
    // The columns depend on the reading, so they are taken only after it is set.
    t.columns = t.table->columns(t.reading);
    return t;
}

QStringList numbers(std::initializer_list<double> values)
{
    QStringList list;
    // QString::number writes a full stop, which is swapped for the comma the reading expects; for
    // example, 2.5 becomes "2,5".
    for (double v : values)
        list.append(QString::number(v).replace('.', ','));
    return list;
}

struct Recording {
    qint64 ms;
    std::vector<qint32> keys;  // indices into {"A", "B"}
    // With species false the recording has no species: the cases show it left out of the keys, yet
    // still counted in All on the recordings basis and as uncorrelated in a gap.
    bool species = true;
    // NAN means no stored value; correlateWithStoredData counts such a recording under
    // withoutData.
    float stored = NAN;
};

EC::Snapshot snapshot(const QList<Recording> &recordings, QStringList keys = {"A", "B"})
{
    EC::Snapshot s;
    s.keys = keys;
    // One colour per key keeps colors as long as keys.
    for (int i = 0; i < keys.size(); ++i)
        s.colors.append(Qt::black);
    // Ids start at 1, so a written-back pair can be traced to the list: the first recording is id
    // 1.
    qint64 id = 1;
    for (const Recording &r : recordings)
        s.add(id++, r.ms, r.species, r.stored, r.keys);
    return s;
}

EC::Outcome run(const Table &t, const EC::Snapshot &s, EC::Settings settings = {})
{
    const auto plan = t.plan();
    // A failed plan fails the test but still returns an empty Outcome, so the checks that follow
    // report mismatches instead of dereferencing a failed result.
    EXPECT_TRUE(plan.ok()) << plan.errorMessage().toStdString();
    return plan ? EC::correlate(*t.columns, *plan, s, settings) : EC::Outcome();
}

// Bins of a key that hold something, as (bin, count).
std::vector<std::pair<int, qint64>> filled(const EC::Outcome &o, const QString &key)
{
    std::vector<std::pair<int, qint64>> bins;
    // A null countsOf result gives no bins, the same as a key that counted nothing.
    const auto *counts = o.countsOf(key);
    // Only nonzero bins are kept, so expectations list just the filled ones, e.g. {{6, 1}} for one
    // interval whose value is 3.
    if (counts)
        for (int i = 0; i < EC::BinCount; ++i)
            if ((*counts)[size_t(i)])
                bins.emplace_back(i, (*counts)[size_t(i)]);
    return bins;
}

using Bins = std::vector<std::pair<int, qint64>>;

} // namespace

// The value classes: lowest edge and width from the range of the table's values.
TEST(EnvironmentCorrelationTest, ClassesFromTheValueRange)
{
    struct Case {
        const char *name;
        QStringList values;
        qint64 minimum;
        float width;
        float probe;
        int probeBin;
    };
    // The bin is floor((value - minimum) / width): 12.7 gives 25.4, so bin 25; -3.2 from -4 gives
    // 1.6, so bin 1; 50 from -15 at width 1.25 gives 52. Sixty classes of 0.5 span only 30, so a
    // range of 45 takes width 1 and a range of 65 takes 1.25.
    const QList<Case> cases{
        {"wind 0 to 12.7", numbers({0, 3.2, 12.7}), 0, 0.5f, 12.7f, 25},
        {"temperature -3.2 to 21", numbers({-3.2, 21.0, 5}), -4, 0.5f, -3.2f, 1},
        {"temperature -15 to 50", numbers({-15, 50, 7}), -15, 1.25f, 50.0f, 52},
        {"all from 5 upward start at 0", numbers({5, 6, 9}), 0, 0.5f, 5.0f, 10},
        {"range under 60", numbers({-5, 40}), -5, 1.0f, 40.0f, 45},
    };
    for (const Case &c : cases) {
        // The plan alone fixes minimum and width; no recordings are involved.
        const auto plan = table(c.values).plan();
        ASSERT_TRUE(plan.ok()) << c.name;
        EXPECT_EQ(plan->dataMinimum, c.minimum) << c.name;
        EXPECT_FLOAT_EQ(plan->width, c.width) << c.name;
        const EC::Classes classes{plan->dataMinimum, plan->width};
        EXPECT_EQ(classes.binOf(c.probe), c.probeBin) << c.name;
    }
    // binOf clamps: a value below the lowest edge falls in bin 0, and one past the last class
    // falls in bin 59.
    const EC::Classes classes{0, 0.5f};
    EXPECT_EQ(classes.binOf(-3), 0);
    EXPECT_EQ(classes.binOf(99), 59);
}

// Which row a recording falls in, what it counts and what is written back.
TEST(EnvironmentCorrelationTest, RecordingsMeetTheirRows)
{
    // Rows at 22:00, 22:10, 22:20, 22:30 with values 1, 2, 3, 4.
    const Table t = table(numbers({1, 2, 3, 4}));
    struct Case {
        const char *name;
        QList<Recording> recordings;
        EC::Settings settings;
        Bins all;
        Bins a;
        Bins b;
    };
    // Each setting differs from the default in one field only, so each case shows one effect.
    EC::Settings recordingsBasis;
    recordingsBasis.basis = EC::Basis::Recordings;
    EC::Settings groups;
    groups.level = EC::Level::Group;
    EC::Settings offset;
    offset.offsetMinutes = 10;
    // A row covers the interval that ends at its time: 22:07 and 22:10 read the 22:10 row (value
    // 2, bin 4), while 22:00 reads its own row (value 1, bin 2). The intervals basis counts an
    // interval once per key; the recordings basis counts each recording.
    const QList<Case> cases{
        {"3 min before a row", {{at(7), {0}}}, {}, {{4, 1}}, {{4, 1}}, {}},
        {"at a row's time", {{at(10), {0}}}, {}, {{4, 1}}, {{4, 1}}, {}},
        {"at the previous row's time", {{at(0), {0}}}, {}, {{2, 1}}, {{2, 1}}, {}},
        {"three in one interval, intervals",
         {{at(21), {0}}, {at(23), {0}}, {at(25), {0}}}, {}, {{8, 1}}, {{8, 1}}, {}},
        {"three in one interval, recordings",
         {{at(21), {0}}, {at(23), {0}}, {at(25), {0}}}, recordingsBasis, {{8, 3}},
         {{8, 3}}, {}},
        {"two species, intervals", {{at(11), {0, 1}}, {at(12), {1}}}, {}, {{6, 1}},
         {{6, 1}}, {{6, 1}}},
        {"without species: passed over", {{at(11), {}, false}, {at(15), {1}}}, {}, {{6, 1}},
         {}, {{6, 1}}},
        {"the last is taken even without species", {{at(11), {1}}, {at(12), {}, false}},
         recordingsBasis, {{6, 2}}, {}, {{6, 1}}},
        {"group counted once", {{at(11), {0}}}, groups, {{6, 1}}, {{6, 1}}, {}},
        // Rows are moved by the offset: 22:00 + 10 min reads 22:10.
        {"offset", {{at(11), {0}}}, offset, {{4, 1}}, {{4, 1}}, {}},
    };
    for (const Case &c : cases) {
        const EC::Outcome o = run(t, snapshot(c.recordings), c.settings);
        EXPECT_EQ(filled(o, "All"), c.all) << c.name;
        EXPECT_EQ(filled(o, "A"), c.a) << c.name;
        EXPECT_EQ(filled(o, "B"), c.b) << c.name;
        // No case puts a recording outside or past the rows, and write-back is off by default, so
        // nothing is written.
        EXPECT_EQ(o.uncorrelated, 0) << c.name;
        EXPECT_FALSE(o.beyondData) << c.name;
        EXPECT_TRUE(o.written.empty()) << c.name;
    }
}

// More keys than fit a bit mask count the same way, once per interval.
TEST(EnvironmentCorrelationTest, ManyKeys)
{
    const Table t = table(numbers({1, 2, 3, 4}));
    QStringList keys;
    for (int k = 0; k < 70; ++k)
        keys.append(QStringLiteral("K%1").arg(k, 2, 10, QLatin1Char('0')));
    const EC::Snapshot s =
        snapshot({{at(11), {69, 0}}, {at(12), {69}}, {at(13), {64, 69}}, {at(25), {69}}}, keys);
    // With 70 keys hasKeyMasks is false, so this run counts without masks.
    ASSERT_FALSE(s.hasKeyMasks());
    const EC::Outcome o = run(t, s);
    EXPECT_EQ(filled(o, "K69"), (Bins{{6, 1}, {8, 1}}));
    EXPECT_EQ(filled(o, "K64"), (Bins{{6, 1}}));
    EXPECT_EQ(filled(o, "K00"), (Bins{{6, 1}}));
    EXPECT_EQ(filled(o, "All"), (Bins{{6, 1}, {8, 1}}));
}

TEST(EnvironmentCorrelationTest, CalmAndUnreadableValuesCountAsAThousandth)
{
    // These texts are used as written rather than through numbers(), so "1.5" stays unreadable
    // under the decimal comma.
    const Table t = table({"0", "x", "2,5", "1.5"});
    EC::Settings settings;
    settings.writeBack = EC::WriteBack::WindSpeed;
    // Minutes -5, 5, 15 and 25 fall on the rows 22:00, 22:10, 22:20 and 22:30, one recording per
    // value.
    const EC::Outcome o =
        run(t, snapshot({{at(-5), {0}}, {at(5), {0}}, {at(15), {0}}, {at(25), {0}}}), settings);
    // 0, "x" and "1.5" (not a number with a decimal comma) read 0 and count as 0.001.
    EXPECT_EQ(filled(o, "All"), (Bins{{0, 3}, {5, 1}}));
    // With write-back on, each correlated recording gets one pair of id and value, in snapshot
    // order; "2,5" is written as 2.5, and the calm and unreadable ones as 0.001.
    ASSERT_EQ(o.written.size(), 4u);
    EXPECT_FLOAT_EQ(o.written[0].second, 0.001f);
    EXPECT_FLOAT_EQ(o.written[1].second, 0.001f);
    EXPECT_FLOAT_EQ(o.written[2].second, 2.5f);
    EXPECT_EQ(o.written[0].first, 1);
}

TEST(EnvironmentCorrelationTest, GapsAndActivityBeyondTheTable)
{
    // Rows every 10 minutes from 22:00, but none between 22:30 and 23:30.
    QString text = QStringLiteral("Datum;Wind\n");
    // The hour from 22:30 to 23:30 has no rows, so a recording there lies in no row's interval.
    for (int m : {0, 10, 20, 30, 90, 100, 110, 120})
        text += Night.addSecs(m * 60).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                + QStringLiteral(";3\n");
    Table t;
    t.table = EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed, ';');
    t.reading = {0, 1, false, QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("+0000"),
                 QLatin1Char(',')};
    t.columns = t.table->columns(t.reading);
    // Two recordings in the gap, one right after it that must still be counted.
    EC::Outcome o = run(t, snapshot({{at(5), {0}}, {at(45), {0}}, {at(50), {0}, false},
                                     {at(85), {1}}}));
    // 22:45 and 22:50 are uncorrelated, the one without species included; 22:05 and 23:25 read
    // value 3, bin 6.
    EXPECT_EQ(o.uncorrelated, 2);
    EXPECT_FALSE(o.beyondData);
    EXPECT_EQ(filled(o, "All"), (Bins{{6, 2}}));
    EXPECT_EQ(filled(o, "B"), (Bins{{6, 1}}));
    // After the last row read (22:00 + 110 min; the 120 min row ends the data).
    o = run(t, snapshot({{at(95), {0}}, {at(125), {0}}, {at(130), {0}}}));
    EXPECT_TRUE(o.beyondData);
    // Only 23:35 is counted, by the 23:40 row; 00:05 and 00:10 set beyondData instead.
    EXPECT_EQ(filled(o, "All"), (Bins{{6, 1}}));
    // Before the first row's interval.
    o = run(t, snapshot({{at(-15), {0}}, {at(5), {0}}}));
    EXPECT_TRUE(o.beyondData);
    // 21:45 is before the 22:00 row's interval, which starts at 21:50, so it counts as
    // uncorrelated and also sets beyondData.
    EXPECT_EQ(o.uncorrelated, 1);
}

TEST(EnvironmentCorrelationTest, TableProblemsAndIntervals)
{
    struct Case {
        const char *name;
        Table table;
        int problem;  // 0: none
        bool strange = false;
        qint64 interval = 600;
    };
    // Inserts a line reading "broken" after the first data row; planning reports it as
    // DataLineError with the line's text in the message.
    const Table shortRow = [] {
        Table t = table(numbers({1, 2, 3}));
        QString text = t.table->text();
        text.insert(text.indexOf('\n', text.indexOf('\n') + 1) + 1, QStringLiteral("broken\n"));
        t.table = EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed, ';');
        t.columns = t.table->columns(t.reading);
        return t;
    }();
    Table wrongPattern = table(numbers({1, 2, 3}));
    wrongPattern.reading.datePattern = QStringLiteral("MM/dd/yyyy HH:mm");
    // No row matches this pattern; the columns are taken again because they depend on the reading.
    wrongPattern.columns = wrongPattern.table->columns(wrongPattern.reading);
    Table noValueColumn = table(numbers({1, 2, 3}));
    // Column 5 lies past the two fields of every row, so no row holds it.
    noValueColumn.reading.valueColumn = 5;
    // The interval comes from the row spacing as 300 or 600 seconds: 305 gives 300 plainly, while
    // 420 and 450 give 300 and 480 gives 600, all three flagged strange. With one data row the
    // closing row is never read, so no pair of rows gives a spacing.
    const QList<Case> cases{
        {"ten minutes", table(numbers({1, 2, 3})), 0, false, 600},
        {"305 seconds", table(numbers({1, 2, 3}), 305), 0, false, 300},
        {"420 seconds", table(numbers({1, 2, 3}), 420), 0, true, 300},
        {"450 seconds take 300", table(numbers({1, 2, 3}), 450), 0, true, 300},
        {"480 seconds", table(numbers({1, 2, 3}), 480), 0, true, 600},
        {"one data row: no pair", table(numbers({1})), EC::NotEnoughData},
        {"a short data row", shortRow, EC::DataLineError},
        {"no date reads", wrongPattern, EC::DateFormatError},
        {"no row holds the columns", noValueColumn, EC::CsvError},
    };
    for (const Case &c : cases) {
        const auto plan = c.table.plan();
        if (c.problem) {
            ASSERT_FALSE(plan.ok()) << c.name;
            EXPECT_EQ(plan.error().code, c.problem) << c.name;
            // Every problem code shown here has a non-empty title to display.
            EXPECT_FALSE(EC::problemTitle(c.problem).isEmpty());
            continue;
        }
        ASSERT_TRUE(plan.ok()) << c.name << plan.errorMessage().toStdString();
        EXPECT_EQ(plan->strangeInterval, c.strange) << c.name;
        EXPECT_EQ(plan->interval, c.interval) << c.name;
    }
    EXPECT_TRUE(shortRow.plan().errorMessage().contains(QStringLiteral("broken")));
}

TEST(EnvironmentCorrelationTest, UnreadableDatesAreLeftOut)
{
    Table t = table(numbers({1, 2, 3, 4}));
    QString text = t.table->text();
    // Blanks the 22:10 row's date, so its value is never read.
    text.replace(QStringLiteral("01.06.2024 22:10:00"), QStringLiteral("bad date"));
    t.table = EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed, ';');
    t.columns = t.table->columns(t.reading);
    const auto plan = t.plan();
    ASSERT_TRUE(plan.ok());
    // The plan still succeeds and counts the row it could not date.
    EXPECT_EQ(plan->unreadableRows, 1);
    // A recording of the unreadable row's interval lies in no row: a gap.
    const EC::Outcome o =
        EC::correlate(*t.columns, *plan, snapshot({{at(5), {0}}, {at(15), {1}}}), {});
    EXPECT_EQ(filled(o, "All"), (Bins{{6, 1}}));
    EXPECT_EQ(filled(o, "A"), Bins());
    EXPECT_EQ(o.uncorrelated, 1);
    EXPECT_EQ(o.unreadableRows, 1);
}

TEST(EnvironmentCorrelationTest, StoredValues)
{
    EC::Settings intervals;
    EC::Settings recordings;
    recordings.basis = EC::Basis::Recordings;
    // 22:01 and 22:05 share the interval from 22:00; 22:12 starts one at 22:10.
    const EC::Snapshot s = snapshot({{at(1), {0}, true, 2.0f},
                                     {at(5), {0, 1}, true, 2.2f},
                                     {at(7), {1}, true, NAN},
                                     {at(8), {}, false, 9.0f},
                                     {at(12), {0}, true, 3.0f}});
    // Without a table the classes take minimum 0 and width 0.5, and values come from each
    // recording's stored number: 2.0 and 2.2 both give bin 4 and 3.0 gives bin 6. The NAN
    // recording counts under withoutData, and the 9.0 one without species is not counted.
    EC::Outcome o = EC::correlateWithStoredData(s, intervals, QTimeZone::utc());
    EXPECT_EQ(o.classes.dataMinimum, 0);
    EXPECT_FLOAT_EQ(o.classes.width, 0.5f);
    EXPECT_EQ(o.withoutData, 1);
    EXPECT_EQ(filled(o, "All"), (Bins{{4, 1}, {6, 1}}));
    EXPECT_EQ(filled(o, "A"), (Bins{{4, 1}, {6, 1}}));
    EXPECT_EQ(filled(o, "B"), (Bins{{4, 1}}));
    o = EC::correlateWithStoredData(s, recordings, QTimeZone::utc());
    EXPECT_EQ(filled(o, "All"), (Bins{{4, 2}, {6, 1}}));
    EXPECT_EQ(filled(o, "A"), (Bins{{4, 2}, {6, 1}}));
    // The slot after the last class holds the total, here the three recordings in All.
    EXPECT_EQ(o.counts[0][EC::BinCount], 3);
}

TEST(EnvironmentCorrelationTest, CancelStopsTheRun)
{
    const Table t = table(numbers({1, 2, 3}));
    CancellationSource source;
    // Cancelling before the run starts is enough to mark the outcome cancelled.
    source.cancel();
    const EC::Outcome o = EC::correlate(*t.columns, *t.plan(), snapshot({{at(5), {0}}}),
                                        {}, source.token());
    EXPECT_TRUE(o.cancelled);
}

TEST(EnvironmentCorrelationTest, ResultsText)
{
    EC::Outcome o;
    // The key order is set unlike the output order, and counts[k][60] serves as each key's total.
    o.keys = {"All", "Pnat", "Eser"};
    o.classes = {-4, 0.5f};
    o.counts.resize(3, EC::BinCounts{});
    o.counts[0][0] = 3;
    o.counts[0][60] = 3;
    o.counts[2][1] = 1;
    o.counts[2][60] = 1;
    const QStringList lines =
        EC::resultsText(o, QStringLiteral("wind speed [m/s]"), QLatin1Char(','),
                        QStringLiteral("Sum"))
            .split('\n');
    ASSERT_EQ(lines.size(), 63);  // header, 60 classes, sum, and the final line end
    EXPECT_EQ(lines[0], QStringLiteral("wind speed [m/s]\tAll\tEser\tPnat"));
    EXPECT_EQ(lines[1], QStringLiteral("-4\t3\t0\t0"));
    EXPECT_EQ(lines[2], QStringLiteral("-3,5\t0\t1\t0"));
    EXPECT_EQ(lines[9], QStringLiteral("0\t0\t0\t0"));
    EXPECT_EQ(lines[60], QStringLiteral("25,5\t0\t0\t0"));
    // The sum line carries the given label followed by each key's slot 60.
    EXPECT_EQ(lines[61], QStringLiteral("Sum\t3\t1\t0"));
    EXPECT_EQ(lines[62], QString());
}
