// Splitting a several-night session: the sheet's defaults from the listed recordings, the
// nights and the recordings each takes, counts that stay true with overlapping hours, and
// one undo for the whole split.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "operations/SessionNightSplit.h"
#include "store/FetchRequest.h"

#include <QUndoStack>

namespace tessivar::test {
namespace {

class SessionNightSplitTest : public OperationsFixture {
protected:
    // Builds a time on a June 2026 day in m_zone. sessionWith sets m_zone to the session's zone,
    // so times made after that call match the session.
    QDateTime at(int day, int hour, int minute = 0, int second = 0) const
    {
        return QDateTime(QDate(2026, 6, day), QTime(hour, minute, second), m_zone);
    }
    // Adds a session called Multi and one recording per time, named r0.raw, r1.raw and so on in
    // order. The recordings are also kept in m_recordings for split() and the recording count is
    // set to match.
    Session *sessionWith(const QList<QDateTime> &times)
    {
        Session *session = addSession(QStringLiteral("Multi"));
        m_zone = session->environment().timeZone;
        int n = 0;
        for (const QDateTime &time : times)
            m_recordings << addRecording(session, QStringLiteral("r%1.raw").arg(n++), time);
        session->setRecordingsCount(times.size());
        return session;
    }
    // Sorted filenames, so a night's recordings compare equal whatever order the relation returns
    // them in.
    static QStringList names(const Session *session)
    {
        QStringList list;
        for (const Recording *r : session->myRecordings())
            list << r->filename();
        list.sort();
        return list;
    }

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QList<Recording *> m_recordings;
};

TEST_F(SessionNightSplitTest, DefaultsComeFromTheListedRecordings)
{
    const QTimeZone z = QTimeZone::systemTimeZone();
    auto t = [&](int day, int hour) { return QDateTime(QDate(2026, 6, day), QTime(hour, 30), z); };
    struct Case {
        const char *name;
        QList<QDateTime> times;
        int startHour;
        int endHour;
    };
    // Start and end default to 20 and 6. Evening hours before 20 pull the start earlier and
    // morning hours after 6 push the end later: 17:30 gives 17 and 9:30 gives 9. Noon times count
    // as neither evening nor morning.
    const QList<Case> cases = {
        {"night hours only", {t(1, 21), t(1, 23), t(2, 0), t(2, 5)}, 20, 6},
        {"evening and morning", {t(1, 17), t(1, 22), t(2, 9), t(2, 3)}, 17, 9},
        {"noon changes nothing", {t(1, 12), t(2, 12)}, 20, 6},
        {"nothing listed", {}, 20, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = SessionNightSplit::splitDefaults(c.times, z);
        EXPECT_EQ(d.startHour, c.startHour);
        EXPECT_EQ(d.endHour, c.endHour);
        // With recordings, the day bounds are noon of the first and last listed day, here June 1
        // and June 2. With none, firstDay stays invalid.
        if (!c.times.isEmpty()) {
            EXPECT_EQ(d.firstDay, QDateTime(QDate(2026, 6, 1), QTime(12, 0), z));
            EXPECT_EQ(d.lastDay, QDateTime(QDate(2026, 6, 2), QTime(12, 0), z));
        } else {
            EXPECT_FALSE(d.firstDay.isValid());
        }
    }
    // hourText pads to two characters. readHour trims spaces, reads text that is not a number as
    // 0, and clamps 31 to 23.
    EXPECT_EQ(SessionNightSplit::hourText(6), QStringLiteral(" 6"));
    EXPECT_EQ(SessionNightSplit::hourText(20), QStringLiteral("20"));
    EXPECT_EQ(SessionNightSplit::readHour(QStringLiteral(" 7 ")), 7);
    EXPECT_EQ(SessionNightSplit::readHour(QStringLiteral("dusk")), 0);
    EXPECT_EQ(SessionNightSplit::readHour(QStringLiteral("31")), 23);
}

TEST_F(SessionNightSplitTest, EachNightTakesItsWindowAndOneUndoRestoresAll)
{
    Session *source = sessionWith({});
    struct Rec {
        QDateTime time;
        int night; // index of the new session that must hold it; -1: stays in the source
    };
    // The request below gives three nights: June 1 20:00 to June 2 06:00, June 2 to 3, and June 3
    // to 4. The cases show both bounds are inclusive, and one second either side stays in the
    // source.
    const QList<Rec> recs = {
        {at(1, 19, 59, 59), -1},  // before the first start
        {at(1, 20), 0},           // exactly at a start
        {at(1, 23, 10), 0},
        {at(2, 6), 0},            // exactly at a stop
        {at(2, 6, 0, 1), -1},     // daytime between two nights
        {at(2, 14), -1},
        {at(3, 2), 1},            // the second night
        {at(3, 21), 2},           // the third night from its start on
        {at(4, 5, 59), 2},
    };
    for (int i = 0; i < recs.size(); ++i)
        m_recordings << addRecording(source, QStringLiteral("r%1.raw").arg(i), recs[i].time);
    source->setRecordingsCount(recs.size());
    save();
    settleUndo();
    m_document->selection()->setSelectedSessions({source->objectId()});
    QUndoStack *undo = m_document->undoManager();
    // The undo count is taken after settleUndo, so the test can check that the split adds exactly
    // one step.
    const int steps = undo->count();
    const auto sessionCount = [this] {
        // Counts all sessions in the store. -1 marks a failed fetch, so a failure cannot pass as a
        // match.
        auto ids = context().fetchIds(FetchRequest(Session::EntityName));
        return ids ? ids->size() : -1;
    };
    const qsizetype sessionsBefore = sessionCount();

    // Days from June 1 noon to June 3 noon give three nights, each dated at noon of its day.
    SessionNightSplit::Request request{at(1, 12), at(3, 12), 20, 6};
    const QList<Session *> nights =
        SessionNightSplit::split(*m_document, *source, m_recordings, request);
    ASSERT_EQ(nights.size(), 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(nights[n]->sampledate(), at(1 + n, 12));
        EXPECT_EQ(nights[n]->starttime(), at(1 + n, 20));
        EXPECT_EQ(nights[n]->stoptime(), at(2 + n, 6));
        EXPECT_EQ(nights[n]->filelocation(), source->filelocation());
        QStringList expected;
        for (int i = 0; i < recs.size(); ++i)
            if (recs[i].night == n)
                expected << QStringLiteral("r%1.raw").arg(i);
        EXPECT_EQ(names(nights[n]), expected);
        EXPECT_EQ(nights[n]->recordingsCount(), expected.size());
    }
    // Only recordings outside every window stay: r0 before the first start, and r4 and r5 in the
    // daytime gap.
    EXPECT_EQ(names(source), (QStringList{"r0.raw", "r4.raw", "r5.raw"}));
    EXPECT_EQ(source->recordingsCount(), 3);
    // After the split the selection moves to the last new night.
    EXPECT_EQ(m_document->selectedSessions(), QList<ObjectId>{nights.last()->objectId()});

    ASSERT_EQ(undo->count(), steps + 1);
    EXPECT_EQ(sessionCount(), sessionsBefore + 3);
    // One undo removes all three new sessions and returns every recording and the original count
    // to the source.
    undo->undo();
    EXPECT_EQ(sessionCount(), sessionsBefore);
    EXPECT_EQ(source->myRecordings().size(), recs.size());
    EXPECT_EQ(source->recordingsCount(), recs.size());
}

TEST_F(SessionNightSplitTest, OverlappingHoursMoveARecordingOnAndKeepCountsTrue)
{
    // Nights from 10:00 to 14:00 the next day overlap by four hours.
    Session *source = sessionWith({});
    // With nights from 10:00 to 14:00 the next day, 12:00 on June 2 lies in both nights. r1 ends
    // up in the second night, and r2 at 20:00 is only in the second.
    for (const QDateTime &time : {at(1, 11), at(2, 12), at(2, 20)})
        m_recordings << addRecording(source, QStringLiteral("r%1.raw").arg(m_recordings.size()),
                                     time);
    save();
    const QList<Session *> nights = SessionNightSplit::split(
        *m_document, *source, m_recordings, {at(1, 12), at(2, 12), 10, 14});
    ASSERT_EQ(nights.size(), 2);
    EXPECT_EQ(names(nights[0]), QStringList{"r0.raw"});
    EXPECT_EQ(names(nights[1]), (QStringList{"r1.raw", "r2.raw"}));
    // Each stored count must equal the recordings the session really holds, even though r1 was in
    // the first night's window before moving on.
    for (Session *night : nights)
        EXPECT_EQ(night->recordingsCount(), night->myRecordings().size());
    EXPECT_EQ(source->recordingsCount(), 0);
}

TEST_F(SessionNightSplitTest, AStartAfterTheEndMakesNoNight)
{
    Session *source = sessionWith({});
    m_recordings << addRecording(source, QStringLiteral("r.raw"), at(1, 22));
    save();
    // The first day is after the last day, so no night is made and the source keeps its recording.
    EXPECT_TRUE(SessionNightSplit::split(*m_document, *source, m_recordings,
                                         {at(2, 12), at(1, 12), 20, 6})
                    .isEmpty());
    EXPECT_EQ(source->myRecordings().size(), 1);
}

} // namespace
} // namespace tessivar::test
