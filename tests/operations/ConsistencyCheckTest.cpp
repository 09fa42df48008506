// The database check's rules at their edges, on a saved document read through the worker's
// own connection: a day exactly, 10 s exactly, missing locations ignored, list order kept.
#include "OperationsFixture.h"

#include "operations/ConsistencyCheck.h"
#include "store/Store.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>

namespace tessivar::test {
namespace {

// Fixture for the consistency check. It builds sessions at one location around a fixed noon, saves
// them, and runs ConsistencyCheck::diagnose over the listed ids. It then turns each returned row
// into a "filecode:flags" string so that a whole result compares as one list.
class ConsistencyCheckTest : public OperationsFixture {
protected:
    // A session of one night at a location: sample date at noon, 20:00 to 06:00.
    Session *night(const QString &filecode)
    {
        Session *session = addSession(filecode);
        session->setSampledate(m_day);
        // Eight hours after noon is 20:00 and eighteen hours is 06:00 the next morning, so a plain
        // night spans ten hours and raises no time problem.
        session->setStarttime(m_day.addSecs(8 * 3600));
        session->setStoptime(m_day.addSecs(18 * 3600));
        // m_place must be set before night() is called, otherwise every session is built without a
        // location and is flagged L.
        session->setMyLocation(m_place);
        return session;
    }

    QStringList problems(const ConsistencyCheck::Options &options)
    {
        // diagnose reads from the store, not from the live objects, so list() must have saved
        // before this runs.
        auto rows = ConsistencyCheck::diagnose(*m_document->store(), m_listed, options);
        EXPECT_TRUE(rows.ok()) << qPrintable(rows.errorMessage());
        QStringList out;
        for (const auto &row : rows.value())
            out << row.filecode + QLatin1Char(':') + (row.timeProblem ? u"T" : u"")
                       + (row.locationProblem ? u"L" : u"") + (row.recProblem ? u"R" : u"");
        return out;
    }

    void list(const QList<Session *> &sessions)
    {
        // The save comes first so that the store holds every session whose id is listed.
        save();
        m_listed.clear();
        for (Session *s : sessions)
            m_listed << s->objectId();
    }

    // A fixed noon in UTC keeps every offset in these tests independent of the machine's time
    // zone.
    QDateTime m_day{QDate(2024, 6, 1), QTime(12, 0), Qt::UTC};
    Location *m_place = nullptr;
    QList<ObjectId> m_listed;
};

TEST_F(ConsistencyCheckTest, RulesAtTheirEdges)
{
    m_place = addLocation(QStringLiteral("Kottenforst"));
    Session *fine = night(QStringLiteral("fine"));
    Session *dayExactly = night(QStringLiteral("day"));
    // A stop time exactly 86400 s after the sample date passes. The session below, at 86401 s, is
    // flagged T.
    dayExactly->setStoptime(m_day.addSecs(86400));
    Session *dayAndASecond = night(QStringLiteral("day+1"));
    dayAndASecond->setStoptime(m_day.addSecs(86401));
    Session *startBefore = night(QStringLiteral("start"));
    // A start time 86401 s before the sample date is one second past the one-day limit, so it is
    // flagged T.
    startBefore->setStarttime(m_day.addSecs(-86401));
    Session *nowhere = night(QStringLiteral("nowhere"));
    nowhere->setMyLocation(nullptr);
    Session *tenSeconds = night(QStringLiteral("rec10"));
    // A recording 10 s before the start and one 10 s after the stop are both still accepted. The
    // sessions below, at 10.5 s on either side, are flagged R.
    addRecording(tenSeconds, QStringLiteral("a.raw"), tenSeconds->starttime().addSecs(-10));
    addRecording(tenSeconds, QStringLiteral("b.raw"), tenSeconds->stoptime().addSecs(10));
    Session *tenAndAHalf = night(QStringLiteral("rec10.5"));
    addRecording(tenAndAHalf, QStringLiteral("c.raw"),
                 tenAndAHalf->starttime().addMSecs(-10500));
    Session *late = night(QStringLiteral("late"));
    addRecording(late, QStringLiteral("d.raw"), late->stoptime().addMSecs(10500));
    // This session lacks a location but is never listed, so it never shows up: only listed ids are
    // checked.
    Session *unlisted = night(QStringLiteral("unlisted"));
    unlisted->setMyLocation(nullptr);
    // The expected results keep this listed order and leave out the sessions that have no problem.
    list({nowhere, late, tenAndAHalf, tenSeconds, startBefore, dayAndASecond, dayExactly, fine});

    ConsistencyCheck::Options options;
    // With default options the recording check is off, so "late" and "rec10.5" do not appear here.
    EXPECT_EQ(problems(options), (QStringList{QStringLiteral("nowhere:L"),
                                              QStringLiteral("start:T"),
                                              QStringLiteral("day+1:T")}));
    options.includeRecordingCheck = true;
    EXPECT_EQ(problems(options),
              (QStringList{QStringLiteral("nowhere:L"), QStringLiteral("late:R"),
                           QStringLiteral("rec10.5:R"), QStringLiteral("start:T"),
                           QStringLiteral("day+1:T")}));
    // Dropping the location rule removes "nowhere", leaving four of the five rows.
    options.ignoreMissingLocation = true;
    EXPECT_EQ(problems(options).size(), 4);
    // Together with the count of four, this shows that the "nowhere" row disappears entirely
    // rather than staying with no flags.
    EXPECT_FALSE(problems(options).contains(QStringLiteral("nowhere:")));
}

// Both sessions lack a location and are listed B first. The worker's answer starts with A, so its
// rows come back sorted by filecode. The same ConsistencyCheck object is started twice to show
// that a second run gives the same answer.
TEST_F(ConsistencyCheckTest, WorkerAnswersSortedAndTheSameTwice)
{
    m_place = addLocation(QStringLiteral("Kottenforst"));
    Session *b = night(QStringLiteral("B"));
    Session *a = night(QStringLiteral("A"));
    b->setMyLocation(nullptr);
    a->setMyLocation(nullptr);
    list({b, a});
    ConsistencyCheck check;
    QSignalSpy finished(&check, &ConsistencyCheck::finished);
    for (int run = 1; run <= 2; ++run) {
        check.start(m_document->store(), m_listed, {});
        // The spy keeps every emission, so run n waits for the n-th finished signal.
        ASSERT_TRUE(waitUntil([&] { return finished.size() == run; }));
        const auto rows = finished.last().at(0).value<QList<ConsistencyCheck::Row>>();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).filecode, QStringLiteral("A"));
        EXPECT_EQ(rows.at(0).session, a->objectId());
        // The row's startdate is the session's sample date at noon, not its 20:00 start time.
        EXPECT_EQ(rows.at(0).startdate, m_day);
        // The second argument of finished is an error text, and it is empty when the run succeeds.
        EXPECT_TRUE(finished.last().at(1).toString().isEmpty());
    }
}

TEST(ConsistencyCheckJudgeTest, UnsetTimesAreNotJudged)
{
    ConsistencyCheck::Facts facts;
    facts.hasLocation = true;
    facts.earliestRecording = 0;
    ConsistencyCheck::Row row;
    // With the sample date and the times left unset, no time rule is applied, so no flag is
    // raised.
    ConsistencyCheck::judge(facts, {true, false}, row);
    EXPECT_FALSE(row.timeProblem || row.locationProblem || row.recProblem);
    facts.sampledate = 0;
    // Once the sample date is set, a stop time a day and half a second before it is judged, and it
    // is flagged.
    facts.stoptime = -86400.5;
    ConsistencyCheck::judge(facts, {true, false}, row);
    EXPECT_TRUE(row.timeProblem);
}

} // namespace
} // namespace tessivar::test
