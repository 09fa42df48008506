// Recording and session times: re-timing from the recorder log (whole-field matches, the two
// alerts, Cancel), the era fix, calendar offsets across daylight-saving changes, lengths from
// file sizes, and one undo step per command. In the Europe/Berlin time zone.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "model/SessionDetails.h"
#include "operations/RecordingTimes.h"
#include "services/ScriptedUserInterface.h"

#include <QUndoStack>

namespace tessivar::test {
namespace {

// Every time in these tests is built in this zone and handed to the operations explicitly, so
// results don't depend on the machine's own zone, and the daylight-saving cases below hit this
// zone's summer-time changes.
const QTimeZone Berlin("Europe/Berlin");

// Seconds default to zero, so berlin(2015, 7, 3, 22, 16) is 22:16:00; the year is taken as given,
// so berlin(15, ...) really is year 15, which the era test relies on.
QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Berlin);
}

class RecordingTimesTest : public OperationsFixture {
protected:
    // The save() before and settleUndo() after bracket the selection change, so undoCount() read
    // right after select() is the baseline that the command under test is measured against.
    void select(const QList<Recording *> &recordings)
    {
        save();
        QList<ObjectId> ids;
        for (const Recording *r : recordings)
            ids << r->objectId();
        m_document->selection()->setSelectedRecordings(ids);
        settleUndo();
    }
    // Same bracket as select(), for the session selection that adjustSessionsBySeconds works on.
    void selectSessions(const QList<Session *> &sessions)
    {
        save();
        QList<ObjectId> ids;
        for (const Session *s : sessions)
            ids << s->objectId();
        m_document->selection()->setSelectedSessions(ids);
        settleUndo();
    }
    // The re-timing reads LOGFILE.TXT from the session's folder; a session without this file gets
    // the session alert instead.
    void writeLog(Session *session, const QByteArray &bytes)
    {
        writeFile(session->filelocation() + QStringLiteral("/LOGFILE.TXT"), bytes);
    }
    // Runs the log re-timing with the scripted UI, the Berlin zone and a beep counter, and returns
    // the operation's count, which the tests compare with the number of recordings whose time was
    // set.
    int retime()
    {
        RecordingTimes::LogServices services;
        services.ui = &m_ui;
        services.zone = Berlin;
        services.beep = [this] { ++m_beeps; };
        return RecordingTimes::adjustRecordingTimeFromLogfile(*m_document, services);
    }
    // The undo stack's index: a command that pushes one step raises it by exactly one.
    int undoCount() const { return m_document->undoManager()->index(); }

    ScriptedUserInterface m_ui;
    int m_beeps = 0;
    // A time no log line yields, so a recording still holding it was left alone.
    const QDateTime m_before = berlin(2010, 1, 1, 0, 0);
};

const QByteArray Log = "EchovaneLog\t3.07\n"
                       "A\t03.07.15\t22:14:05\tR0001.raw\t1.2\n"
                       "Status\tbattery\tR0002.raw\n"
                       "B\t03.07.15\t22:15:00\tR001.raw\t0.8\n"
                       "A\t03.07.15\t22:16:00\t001.raw\t0.8\n"
                       "A\t03.07.15\t22:18:00\tR0002.raw\t0.8\n"
                       "A\t04.07.15\t01:02:03\tlast.raw";

TEST_F(RecordingTimesTest, TimesFromTheLogMatchWholeFieldsIgnoringCase)
{
    Session *session = addSession(QStringLiteral("S1"));
    writeLog(session, Log);
    struct Case {
        const char *file;
        QDateTime expected; // invalid: the recording alert, the time stays
    } cases[] = {
        {"r0001.RAW", berlin(2015, 7, 3, 22, 14, 5)},
        // Named first by a status line without a date: alert, even with a later dated line.
        {"R0002.raw", {}},
        // Not the earlier line naming R001.raw.
        {"001.raw", berlin(2015, 7, 3, 22, 16)},
        // The last line without a line end counts.
        {"last.raw", berlin(2015, 7, 4, 1, 2, 3)},
        {"missing.raw", {}},
        // A part of a name is no name.
        {"0001.raw", {}},
    };
    // Recordings are added in case order, so recordings[i] pairs with cases[i] in the check loop.
    QList<Recording *> recordings;
    for (const Case &c : cases)
        recordings << addRecording(session, QString::fromLatin1(c.file), m_before);
    select(recordings);
    const int before = undoCount();
    // Three cases carry a time; missing.raw, 0001.raw and R0002.raw each raise one "Logfile error"
    // alert with a beep, and the run goes on past each.
    EXPECT_EQ(retime(), 3);
    for (int i = 0; i < recordings.size(); ++i) {
        // An invalid expected time means the recording must still hold m_before.
        const QDateTime expected = cases[i].expected.isValid() ? cases[i].expected : m_before;
        EXPECT_EQ(recordings[i]->recordingTime(), expected) << cases[i].file;
    }
    EXPECT_EQ(m_beeps, 3);
    EXPECT_EQ(m_ui.alertTitles(), QStringList(3, QStringLiteral("Logfile error")));
    EXPECT_EQ(m_ui.alertTexts().first(),
              QStringLiteral("Logfile couldn't be read for recording R0002.raw. Proceeding "
                             "without adjustment of this recording?"));
    // Button index 1 is Cancel, the answer the Cancel test queues.
    EXPECT_EQ(m_ui.alerts().first().buttons, (QStringList{"Ok", "Cancel"}));
    // All adjustments of one run form a single undo step.
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(RecordingTimesTest, ASessionWithoutLogIsToldOnceAndAnInvalidFolderSilently)
{
    Session *first = addSession(QStringLiteral("S1"));
    writeLog(first, Log);
    Session *noLog = addSession(QStringLiteral("S2"));
    Session *gone = addSession(QStringLiteral("S3"), std::nullopt, false);
    Recording *a = addRecording(first, QStringLiteral("R0001.raw"), m_before);
    Recording *b = addRecording(noLog, QStringLiteral("R0001.raw"), m_before);
    Recording *c = addRecording(noLog, QStringLiteral("R0003.raw"), m_before);
    Recording *d = addRecording(gone, QStringLiteral("R0001.raw"), m_before);
    select({a, b, c, d});
    // Only a is re-timed; b and c share one session alert for S2, and d, in S3 whose folder is
    // invalid, is passed over with no alert and no beep.
    EXPECT_EQ(retime(), 1);
    EXPECT_EQ(a->recordingTime(), berlin(2015, 7, 3, 22, 14, 5));
    EXPECT_EQ(b->recordingTime(), m_before);
    EXPECT_EQ(c->recordingTime(), m_before);
    EXPECT_EQ(d->recordingTime(), m_before);
    ASSERT_EQ(m_ui.alertTexts().size(), 1);
    EXPECT_EQ(m_ui.alertTexts().first(),
              QStringLiteral("Logfile couldn't be opened for session S2. Proceeding without "
                             "adjustment for recordings of this session."));
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(RecordingTimesTest, CancelStopsAndKeepsTheTimesSetSoFar)
{
    Session *first = addSession(QStringLiteral("S1"));
    writeLog(first, Log);
    Session *noLog = addSession(QStringLiteral("S2"));
    Recording *a = addRecording(first, QStringLiteral("R0001.raw"), m_before);
    Recording *b = addRecording(first, QStringLiteral("missing.raw"), m_before);
    Recording *c = addRecording(first, QStringLiteral("001.raw"), m_before);
    Recording *d = addRecording(noLog, QStringLiteral("R0001.raw"), m_before);
    select({a, b, c, d});
    m_ui.queueAlertAnswer(1);
    // Answering Cancel to the alert for missing.raw ends the run: a, done before it, keeps its new
    // time, c after it is never reached, and the count stays 1.
    EXPECT_EQ(retime(), 1);
    EXPECT_EQ(a->recordingTime(), berlin(2015, 7, 3, 22, 14, 5));
    EXPECT_EQ(c->recordingTime(), m_before);
    EXPECT_EQ(m_ui.alerts().size(), 1);

    // Cancel in the session alert ends it too.
    m_ui.clear();
    // Processed here in the order c, d, a: c is re-timed, then Cancel in S2's session alert stops
    // the run before a.
    select({c, d, a});
    // Reset so that any re-timing of a would show.
    a->setRecordingTime(m_before);
    m_ui.queueAlertAnswer(1);
    EXPECT_EQ(retime(), 1);
    EXPECT_EQ(c->recordingTime(), berlin(2015, 7, 3, 22, 16));
    EXPECT_EQ(a->recordingTime(), m_before);
}

TEST_F(RecordingTimesTest, BadLogsAreUnusableOrLeaveTheRecordingAlone)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool sessionAlert; // else one recording alert
    } cases[] = {
        {"empty", QByteArray(), true},
        {"blank lines", QByteArray("\n\r\n  \n"), true},
        {"binary", QByteArray("\x00\x01\x02R0001.raw\x00\xff", 14), true},
        {"truncated", QByteArray("EchovaneLog\t3.07\nA\t03.07.1"), false},
        {"cut date", QByteArray("EchovaneLog\t3.07\nA\t03.07.1\t22:1\tR0001.raw"), false},
        {"no date", QByteArray("A\tR0001.raw"), false},
    };
    // Each case gets a fresh session named after it, with cleared alerts and beeps, so the counts
    // below belong to that case alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.clear();
        m_beeps = 0;
        Session *session = addSession(QString::fromLatin1(c.name));
        writeLog(session, c.bytes);
        Recording *r = addRecording(session, QStringLiteral("R0001.raw"), m_before);
        select({r});
        EXPECT_EQ(retime(), 0);
        EXPECT_EQ(r->recordingTime(), m_before);
        ASSERT_EQ(m_ui.alertTexts().size(), 1);
        // Empty, blank and binary logs count as not openable (session alert, no beep); the other
        // three are read but give no usable time for R0001.raw (one recording alert, one beep).
        EXPECT_EQ(m_ui.alertTexts().first().contains(QStringLiteral("opened for session")),
                  c.sessionAlert);
        EXPECT_EQ(m_beeps, c.sessionAlert ? 0 : 1);
    }
}

TEST_F(RecordingTimesTest, MacRomanLogsAreRead)
{
    Session *session = addSession(QStringLiteral("S1"));
    // 0x8A is "ä" in Mac OS Roman and no valid UTF-8.
    writeLog(session, QByteArray("Ger\x8at\t3.07\nA\t03.07.15\t22:14:05\tR\x8a.raw\n"));
    Recording *r = addRecording(session, QStringLiteral("R\u00e4.raw"), m_before);
    select({r});
    // The log isn't UTF-8, yet its name field, read as Mac OS Roman, equals the recording's
    // Unicode name, so the time is set.
    EXPECT_EQ(retime(), 1);
    EXPECT_EQ(r->recordingTime(), berlin(2015, 7, 3, 22, 14, 5));
}

TEST_F(RecordingTimesTest, EraFixAndOffsetsWorkInCalendarTerms)
{
    Session *session = addSession(QStringLiteral("S1"));
    Recording *era = addRecording(session, QStringLiteral("a"), berlin(15, 7, 14, 22, 0));
    Recording *modern = addRecording(session, QStringLiteral("b"), berlin(2001, 1, 1, 0, 0));
    Recording *none = addRecording(session, QStringLiteral("c"));
    select({era, modern, none});
    // Only the year-15 time moves, to 2015, with month, day and clock kept; the 2001 time and the
    // missing one stay, so the count is 1.
    EXPECT_EQ(RecordingTimes::fixEraTimeError(*m_document, Berlin), 1);
    EXPECT_EQ(era->recordingTime(), berlin(2015, 7, 14, 22, 0));
    EXPECT_EQ(modern->recordingTime(), berlin(2001, 1, 1, 0, 0));
    EXPECT_FALSE(none->recordingTime().isValid());

    struct Case {
        const char *name;
        // The offset fields read days, hours, minutes, seconds: 21:00 on the 12th plus {2, 3, 4,
        // 5} is 00:04:05 on the 15th, and 01:00 plus {0, -2, -30, -5} is 22:29:55 the day before.
        DateOffset offset;
        QDateTime from, to;
    } cases[] = {
        // A day keeps the clock time over the change to summer time (23 hours elapse).
        {"day over DST", {1, 0, 0, 0}, berlin(2015, 3, 28, 22, 0), berlin(2015, 3, 29, 22, 0)},
        {"back over DST", {-1, 0, 0, 0}, berlin(2015, 10, 26, 12, 0),
         berlin(2015, 10, 25, 12, 0)},
        {"negative mix", {0, -2, -30, -5}, berlin(2016, 8, 12, 1, 0), berlin(2016, 8, 11, 22, 29, 55)},
        {"all parts", {2, 3, 4, 5}, berlin(2016, 8, 12, 21, 0), berlin(2016, 8, 15, 0, 4, 5)},
    };
    // Each case re-times a fresh recording as one "Adjust recording time" undo step, then undoes
    // it and checks the original time is back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recording *r = addRecording(session, QString::fromLatin1(c.name), c.from);
        select({r});
        const int before = undoCount();
        RecordingTimes::adjustRecordingsBySeconds(*m_document, c.offset, Berlin);
        EXPECT_EQ(r->recordingTime(), c.to);
        EXPECT_EQ(undoCount(), before + 1);
        EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Adjust recording time"));
        m_document->undoManager()->undo();
        EXPECT_EQ(r->recordingTime(), c.from);
    }
}

TEST_F(RecordingTimesTest, SessionShiftsMoveStartAndStopButNotTheSampleDate)
{
    const QDateTime start = berlin(2015, 3, 28, 20, 0);
    const QDateTime stop = berlin(2015, 3, 29, 6, 0);
    const QDateTime sample = berlin(2015, 3, 28, 12, 0);
    Session *session = addSession(QStringLiteral("S1"));
    session->setStarttime(start);
    session->setStoptime(stop);
    session->setSampledate(sample);
    selectSessions({session});
    struct Case {
        bool start, stop;
        QDateTime newStart, newStop;
    } cases[] = {
        {false, false, start, stop},
        {true, false, berlin(2015, 3, 29, 22, 0), stop},
        {false, true, start, berlin(2015, 3, 30, 8, 0)},
        {true, true, berlin(2015, 3, 29, 22, 0), berlin(2015, 3, 30, 8, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(int(c.start)).arg(int(c.stop)).toStdString());
        const int before = undoCount();
        // DateOffset{1, 2, 0, 0} is one day and two hours: a start of 20:00 on 28 March becomes
        // 22:00 on the 29th across the summer-time change, a stop of 06:00 on the 29th becomes
        // 08:00 on the 30th.
        RecordingTimes::adjustSessionsBySeconds(*m_document, DateOffset{1, 2, 0, 0}, c.start,
                                                c.stop, Berlin);
        EXPECT_EQ(session->starttime(), c.newStart);
        EXPECT_EQ(session->stoptime(), c.newStop);
        EXPECT_EQ(session->sampledate(), sample);
        // With neither flag set no undo step is expected, so nothing is undone; the times must
        // simply be unchanged.
        if (c.start || c.stop) {
            EXPECT_EQ(undoCount(), before + 1);
            EXPECT_EQ(m_document->undoManager()->undoText(),
                      QStringLiteral("Adjust session times"));
            m_document->undoManager()->undo();
        }
        // After the undo, or no change, each case starts again from the original start and stop.
        EXPECT_EQ(session->starttime(), start);
        EXPECT_EQ(session->stoptime(), stop);
    }
}

TEST_F(RecordingTimesTest, LengthsComeFromFileSizesPerSessionRate)
{
    Session *fast = addSession(QStringLiteral("S1"));
    SessionDetails *details = SessionDetails::insert(context());
    details->setSamplerate(500000);
    fast->setMyDetails(details);
    Session *noRate = addSession(QStringLiteral("S2"));
    SessionDetails *noRateDetails = SessionDetails::insert(context());
    noRateDetails->setSamplerate(std::nullopt);
    noRate->setMyDetails(noRateDetails);
    writeFile(fast->filelocation() + "/a.raw", QByteArray(1000000, '\0'));
    writeFile(fast->filelocation() + "/b.wav", QByteArray(250044, '\0'));
    writeFile(noRate->filelocation() + "/c.raw", QByteArray(1000, '\0'));
    Recording *a = addRecording(fast, QStringLiteral("a.raw"));
    Recording *b = addRecording(fast, QStringLiteral("b.wav"));
    Recording *gone = addRecording(fast, QStringLiteral("gone.raw"));
    Recording *c = addRecording(noRate, QStringLiteral("c.raw"));
    for (Recording *r : {a, b, gone, c})
        r->setLength(7.0f);
    select({a, b, gone, c});
    const QList<RecordingTimes::DurationItem> plan =
        RecordingTimes::durationPlan(m_document->selection()->selectedRecordingRecords());
    QList<int> progress;
    // The callback gets the running count after each item, the missing file included; a file that
    // can't be found has size -1.
    const QList<qint64> sizes =
        RecordingTimes::fileSizes(plan, {}, [&progress](int done) { progress << done; });
    EXPECT_EQ(sizes, (QList<qint64>{1000000, 250044, -1, 1000}));
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4}));
    // The numbers fit a divisor of 1,000,000 for the 500 kHz session: 1,000,000 bytes give 1.0 s
    // and the whole 250,044-byte WAV, header included, 0.250044 s. gone.raw (size -1) and c.raw
    // (session without a rate) keep 7.0, so 2 are set.
    EXPECT_EQ(RecordingTimes::applyDurations(*m_document, plan, sizes), 2);
    EXPECT_FLOAT_EQ(*a->length(), 1.0f);
    EXPECT_FLOAT_EQ(*b->length(), 0.250044f);
    EXPECT_FLOAT_EQ(*gone->length(), 7.0f);
    EXPECT_FLOAT_EQ(*c->length(), 7.0f);
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Reset recording durations"));
    m_document->undoManager()->undo();
    EXPECT_FLOAT_EQ(*a->length(), 7.0f);
}

TEST_F(RecordingTimesTest, SizesBeyondTwoGibibytesStayExact)
{
    Session *session = addSession(QStringLiteral("S1"));
    const QString path = session->filelocation() + "/big.raw";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A sparse file: the size is set, no blocks are written.
    ASSERT_TRUE(file.resize(qint64(3) << 30));
    file.close();
    RecordingTimes::DurationItem item;
    item.path = path;
    item.divisor = 1000000;
    // 3 << 30 is 3,221,225,472 bytes, beyond the 32-bit int range, and must come back unchanged as
    // a qint64.
    EXPECT_EQ(RecordingTimes::fileSizes({item}), QList<qint64>{qint64(3) << 30});
}

} // namespace
} // namespace tessivar::test
