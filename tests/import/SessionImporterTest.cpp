// Making sessions of import records in a real document, in the Europe/Berlin time zone.
#include "LogFixture.h"
#include "mainwindow/DocumentFixture.h"

#include "import/SessionImporter.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "model/EVSunTimes.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <algorithm>

namespace tessivar::test {
namespace {

// The list side: notes each call in order.
class FakeSessionList : public SessionListSide {
public:
    // Each of the five overrides appends one fixed text to calls, so a test can compare the whole
    // call order against a single QStringList. This one also keeps the flag, so a test can read
    // the final state after the import.
    void setSelectsInsertedObjects(bool on) override
    {
        selectsInserted = on;
        calls << (on ? QStringLiteral("selectsInserted on")
                     : QStringLiteral("selectsInserted off"));
    }
    void addSessions(const QList<ObjectId> &s) override
    {
        calls << QStringLiteral("add %1").arg(s.size());
    }
    void rearrangeSessions() override { calls << QStringLiteral("rearrange"); }
    void selectSessions(const QList<ObjectId> &s) override
    {
        selected = s;
        calls << QStringLiteral("select %1").arg(s.size());
    }
    void scrollToLastSelectedSession() override { calls << QStringLiteral("scroll"); }

    // Starts true because the tests expect the flag to be back on after every import, including
    // one that stops on a failed save.
    bool selectsInserted = true;
    // Holds only the list passed to the latest selectSessions call; an earlier selection is
    // overwritten.
    QList<ObjectId> selected;
    QStringList calls;
};

// If the time zone database has no Europe/Berlin entry, this object is invalid; SetUp asserts on
// that before any test uses it.
const QTimeZone Berlin("Europe/Berlin");

class SessionImporterTest : public DocumentFixture {
protected:
    // The document's environment zone is set before create(), and every test builds its dates with
    // berlin(). That way the times parsed from records and the times the tests expect share one
    // zone.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(Berlin.isValid());
        m_env->timeZone = Berlin;
        // m_now is the time each test uses to build the expected last-import predicate. Being in
        // summer time matters for the daylight-saving test, where winter dates move by +3600 s.
        m_now = QDateTime(QDate(2019, 6, 15), QTime(10, 0), Berlin);  // summer time
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        m_context = m_doc->managedObjectContext();
        // The card folder must exist before recordingFile writes into it. record() also points
        // filelocation at it.
        QDir(m_dir.path()).mkpath(QStringLiteral("card"));
    }

    QString cardFile(const QString &name) const
    {
        return m_dir.filePath(QStringLiteral("card/") + name);
    }
    // A recording file of `bytes` bytes, modified at `modified`.
    QString recordingFile(const QString &name, qint64 bytes, const QDateTime &modified)
    {
        const QString p = cardFile(name);
        // The file is filled with zero bytes, so its size is exactly `bytes`. The tests expect
        // recording lengths from sizes such as 1,000,000 bytes giving 1.0.
        EXPECT_TRUE(writeFile(p, QByteArray(bytes, '\0')));
        QFile file(p);
        // setFileTime works only on an open file. It runs after writeFile so that the write cannot
        // overwrite the chosen modification time.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return p;
    }
    // Both arguments are "date time" split at the first space; for "01.05.19 20:30:15" the date is
    // "01.05.19" and the time "20:30:15". A text without a space leaves the time empty. Every
    // record gets filecode AB12, recmode 0, importMe true and the card folder.
    SessionImportRecord record(const QString &start, const QString &end)
    {
        SessionImportRecord r;
        r.startdate = start.section(u' ', 0, 0);
        r.starttime = start.section(u' ', 1, 1);
        r.enddate = end.section(u' ', 0, 0);
        r.endtime = end.section(u' ', 1, 1);
        r.filecode = QStringLiteral("AB12");
        r.recmode = 0;
        r.importMe = true;
        r.filelocation = m_dir.filePath(QStringLiteral("card"));
        return r;
    }
    template <typename T>
    QList<T *> all()
    {
        // Fetches every stored object of T's entity through the document's context, so objects the
        // import inserted are counted.
        auto objects = m_context->fetch(FetchRequest(T::EntityName));
        EXPECT_TRUE(objects.ok()) << objects.errorMessage().toStdString();
        // On a failed fetch the expectation above fails and an empty list is returned, so the
        // count checks still run.
        return objects.ok() ? recordsOf<T>(objects.value()) : QList<T *>();
    }
    Session *session(const ObjectId &id)
    {
        // dynamic_cast yields null when the id names no Session; callers assert on that or depend
        // on a non-null result.
        return dynamic_cast<Session *>(m_context->objectWithId(id));
    }
    // Takes the list by value and sorts the copy by filename. Assertions then do not depend on the
    // order of myRecordings.
    static QList<Recording *> byFilename(QList<Recording *> recordings)
    {
        std::sort(recordings.begin(), recordings.end(),
                  [](Recording *a, Recording *b) { return a->filename() < b->filename(); });
        return recordings;
    }
    QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0) const
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Berlin);
    }

    std::unique_ptr<EVDocument> m_doc;
    ObjectContext *m_context = nullptr;
    FakeSessionList m_list;
};

TEST_F(SessionImporterTest, MakesTheSessionWithDetailsTemperaturesSunTimesAndRecordings)
{
    Location *place = Location::insert(*m_context);
    place->setLocationName(QStringLiteral("Oak Meadow"));
    place->setLatitude(QStringLiteral("49.0"));
    place->setLongitude(QStringLiteral("11.0"));
    Group *project = Group::insert(*m_context);
    project->setName(QStringLiteral("Meadow Survey"));
    project->setIdentifier(QStringLiteral("P-1"));
    project->setIsProject(true);
    ASSERT_TRUE(m_context->save().ok());

    SessionImportRecord r = record(QStringLiteral("01.05.19 20:30:15"),
                                   QStringLiteral("02.05.19 05:45:00"));
    // Judging by the assertions below, the four values become quality 25, thresholdUI "-30 dB"
    // (threshold -30), posttrigger 500 and criticalFrequency 18.
    r.settings = {25, QStringLiteral("-30 dB"), 500, 18};
    r.recmode = 4;
    r.flagged = 2;
    r.location = place->objectId();
    r.project = project->objectId();
    r.temperatures = QList<TemperatureReading>{
        {QStringLiteral("01.05.19"), QStringLiteral("20:00:30"), 14.0f},
        {QStringLiteral("02.05.19"), QStringLiteral("05:00:00"), 8.0f}};
    // The file's modification time equals the logged time 21:00:07. recordingTime is expected to
    // keep these seconds, while start time and readings drop theirs.
    const QDateTime firstTime = berlin(2019, 5, 1, 21, 0, 7);
    // The second recording only names a path in the card folder and never writes the file. The
    // third has no temperature, which is expected to stay empty on its Recording.
    r.recordings = {
        {recordingFile(QStringLiteral("AB12_001.raw"), 1'000'000, firstTime),
         QStringLiteral("01.05.19"), QStringLiteral("21:00:07"), QStringLiteral("1.0s"), 12.5f},
        {cardFile(QStringLiteral("AB12_002.raw")), QStringLiteral("01.05.19"),
         QStringLiteral("22:00:00"), QStringLiteral("1.0s"), 11.0f},
        {recordingFile(QStringLiteral("AB12_003.raw"), 500'000, berlin(2019, 5, 2, 3, 0)),
         QStringLiteral("02.05.19"), QStringLiteral("03:00:00"), QStringLiteral("0.5s"), {}}};

    const SessionImportOutcome outcome =
        SessionImporter(*m_doc, &m_list).importSessions({r});
    // The message is only streamed when the assertion fails, that is when saveError holds a value.
    ASSERT_FALSE(outcome.saveError.has_value()) << outcome.saveError->message.toStdString();
    EXPECT_TRUE(outcome.alerts.isEmpty());
    ASSERT_EQ(outcome.sessions.size(), 1);
    Session *s = session(outcome.sessions.first());
    ASSERT_NE(s, nullptr);
    // A non-temporary id shows the session was saved, not just inserted into the context.
    EXPECT_FALSE(s->objectId().isTemporary());

    EXPECT_EQ(s->filecode(), QStringLiteral("AB12"));
    // The sample date is noon of the start day. Start and stop lose their seconds: 20:30:15
    // becomes 20:30.
    EXPECT_EQ(s->sampledate(), berlin(2019, 5, 1, 12, 0));
    EXPECT_EQ(s->starttime(), berlin(2019, 5, 1, 20, 30));
    EXPECT_EQ(s->stoptime(), berlin(2019, 5, 2, 5, 45));
    EXPECT_EQ(s->sessionType(), 4);
    EXPECT_EQ(s->flagged(), 2);
    EXPECT_EQ(s->filelocation(), r.filelocation);
    EXPECT_EQ(s->project(), QStringLiteral("Meadow Survey"));
    EXPECT_EQ(s->projectID(), QStringLiteral("P-1"));
    EXPECT_EQ(s->myLocation(), place);
    // Two of the three logged recordings are counted, because AB12_002.raw was never written to
    // disk.
    EXPECT_EQ(s->recordingsCount(), 2);

    SessionDetails *d = s->myDetails();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->thresholdUI(), QStringLiteral("-30 dB"));
    EXPECT_EQ(d->threshold(), -30);
    EXPECT_EQ(d->posttrigger(), 500);
    EXPECT_EQ(d->quality(), 25);
    EXPECT_EQ(d->criticalFrequency(), 18);
    EXPECT_EQ(d->samplerate(), 500000);
    // "2" matches Berlin's UTC offset in hours at the session's start in May; the summer-time test
    // expects "1" for late March.
    EXPECT_EQ(d->timeZone(), QStringLiteral("2"));
    EXPECT_EQ(d->tempMin(), 8.0f);
    EXPECT_EQ(d->tempMax(), 14.0f);
    const QVariantList readings = d->temperatureReadings();
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings.at(0).toMap().value(QStringLiteral("date")).toDateTime(),
              berlin(2019, 5, 1, 20, 0));  // seconds dropped
    EXPECT_EQ(readings.at(0).toMap().value(QStringLiteral("tempCelsius")).toFloat(), 14.0f);
    EXPECT_EQ(readings.at(1).toMap().value(QStringLiteral("date")).toDateTime(),
              berlin(2019, 5, 2, 5, 0));

    // The expected sun times come from the same calculator for noon of the sample date, with
    // longitude 11 passed before latitude 49.
    auto sun = EVSunTimes(Berlin).getSunTimesForLocation(berlin(2019, 5, 1, 12, 0), 11.0f, 49.0f);
    ASSERT_TRUE(sun.ok());
    EXPECT_EQ(d->sunset(), sun->sunset);
    EXPECT_EQ(d->sunrise(), sun->sunrise);
    // Sunset lies on the evening of the start day, not on the following day where the session
    // ends.
    EXPECT_EQ(d->sunset().toTimeZone(Berlin).date(), QDate(2019, 5, 1));

    // AB12_001 sorts before AB12_003, fixing which recording sits at index 0.
    const QList<Recording *> recordings = byFilename(s->myRecordings());
    ASSERT_EQ(recordings.size(), 2);
    EXPECT_EQ(recordings.at(0)->filename(), QStringLiteral("AB12_001.raw"));
    // 500,000 bytes gives 0.5 below, the same 1,000,000 bytes per second.
    EXPECT_EQ(recordings.at(0)->length(), 1.0f);  // 1,000,000 bytes at 500 kHz
    EXPECT_EQ(recordings.at(0)->recordingTime(), firstTime);
    EXPECT_EQ(recordings.at(0)->temperature(), 12.5f);
    EXPECT_EQ(recordings.at(1)->filename(), QStringLiteral("AB12_003.raw"));
    EXPECT_EQ(recordings.at(1)->length(), 0.5f);
    EXPECT_FALSE(recordings.at(1)->temperature().has_value());

    // The list shows and selects the new sessions; the "Last Import" group lists them.
    EXPECT_EQ(m_list.calls,
              (QStringList{QStringLiteral("selectsInserted off"), QStringLiteral("add 1"),
                           QStringLiteral("rearrange"), QStringLiteral("select 1"),
                           QStringLiteral("scroll"), QStringLiteral("selectsInserted on")}));
    // Besides appearing in the list, the session is in the document's session set, and the
    // last-import filter is rebuilt from m_now.
    EXPECT_TRUE(m_doc->sessionSet().contains(s->objectId()));
    auto filter = unarchivePredicate(m_doc->lastImport()->filterPredicate());
    ASSERT_TRUE(filter.ok()) << filter.errorMessage().toStdString();
    EXPECT_EQ(filter->format(),
              SessionSetBuilder::predicateForLastImport(m_now).format());
    EXPECT_EQ(m_doc->undoManager()->undoText(), QStringLiteral("Session import"));
    // No pending changes: the import saved everything it inserted.
    EXPECT_FALSE(m_context->hasChanges());
}

// Start and stop keep their clock; readings move by the shift of the session's day;
// each recording by the shift of its own file date.
TEST_F(SessionImporterTest, SessionAcrossTheChangeToSummerTime)
{
    SessionImportRecord r = record(QStringLiteral("30.03.19 20:00:00"),
                                   QStringLiteral("31.03.19 06:00:00"));
    r.temperatures = QList<TemperatureReading>{
        {QStringLiteral("30.03.19"), QStringLiteral("22:00:00"), 6.0f},
        {QStringLiteral("31.03.19"), QStringLiteral("04:00:00"), 3.0f}};
    const QDateTime winterFile = berlin(2019, 3, 30, 23, 0);
    const QDateTime summerFile = berlin(2019, 3, 31, 4, 0);
    ASSERT_FALSE(Berlin.isDaylightTime(winterFile));
    ASSERT_TRUE(Berlin.isDaylightTime(summerFile));
    // W.raw is written before the switch to summer time and S.raw after it; the two asserts above
    // prove which side each lies on.
    r.recordings = {{recordingFile(QStringLiteral("W.raw"), 1000, winterFile),
                     QStringLiteral("30.03.19"), QStringLiteral("23:00:00"), {}, {}},
                    {recordingFile(QStringLiteral("S.raw"), 1000, summerFile),
                     QStringLiteral("31.03.19"), QStringLiteral("04:00:00"), {}, {}}};

    // The list side is omitted here, so no list calls are made or checked.
    const auto outcome = SessionImporter(*m_doc).importSessions({r});
    ASSERT_EQ(outcome.sessions.size(), 1);
    Session *s = session(outcome.sessions.first());
    // Start 20:00 and stop 06:00 keep their clock even though the night crosses the switch.
    EXPECT_EQ(s->starttime(), berlin(2019, 3, 30, 20, 0));
    EXPECT_EQ(s->stoptime(), berlin(2019, 3, 31, 6, 0));
    EXPECT_EQ(s->myDetails()->timeZone(), QStringLiteral("1"));

    const QVariantList readings = s->myDetails()->temperatureReadings();
    ASSERT_EQ(readings.size(), 2);
    // 22:00 becomes 23:00, and 04:00, already summer time, becomes 05:00. Both move by +3600
    // because the session's day, 30 March, is winter time.
    EXPECT_EQ(readings.at(0).toMap().value(QStringLiteral("date")).toDateTime(),
              berlin(2019, 3, 30, 23, 0));
    EXPECT_EQ(readings.at(1).toMap().value(QStringLiteral("date")).toDateTime(),
              berlin(2019, 3, 31, 5, 0));

    const QList<Recording *> recordings = byFilename(s->myRecordings());
    ASSERT_EQ(recordings.size(), 2);
    // "S.raw" sorts before "W.raw", so index 0 is the summer file, whose time stays unchanged.
    EXPECT_EQ(recordings.at(0)->filename(), QStringLiteral("S.raw"));
    EXPECT_EQ(recordings.at(0)->recordingTime(), summerFile);
    // The winter file moves by one hour: 30.03 23:00 becomes 31.03 00:00.
    EXPECT_EQ(recordings.at(1)->recordingTime(), winterFile.addSecs(3600));
}

TEST_F(SessionImporterTest, DaylightSavingShiftRule)
{
    const QDateTime summer = berlin(2019, 7, 1, 12, 0);
    const QDateTime winter = berlin(2019, 1, 1, 12, 0);
    // Each expected value is the second time's UTC offset minus the first's, in seconds. In Berlin
    // summer is +7200 and winter +3600: same season gives 0, winter to summer gives +3600, summer
    // to winter gives -3600.
    EXPECT_EQ(SessionImporter::daylightSavingShift(summer, summer, Berlin), 0);
    EXPECT_EQ(SessionImporter::daylightSavingShift(winter, winter, Berlin), 0);
    EXPECT_EQ(SessionImporter::daylightSavingShift(winter, summer, Berlin), 3600);
    EXPECT_EQ(SessionImporter::daylightSavingShift(summer, winter, Berlin), -3600);
    // A zone without daylight time gives 0 whatever the dates.
    EXPECT_EQ(SessionImporter::daylightSavingShift(summer, winter, QTimeZone::utc()), 0);
}

// From a log with one good session and three that cannot become sessions: the good one is
// made, each other gets its alert, and nothing half-built is left.
TEST_F(SessionImporterTest, DamagedRecordsAreReportedAndNotCreated)
{
    using namespace LogText;
    // Only the good session's recording exists on disk; it is written before the log is analysed.
    recordingFile(QStringLiteral("GO_001.raw"), 2000, berlin(2019, 5, 1, 21, 0));
    const QString log = join(
        LogGeneration::Gen400,
        {autoOn(QStringLiteral("01.05.19"), QStringLiteral("20:00:00"), QStringLiteral("GO")),
         rec(QStringLiteral("01.05.19"), QStringLiteral("21:00:00"), QStringLiteral("GO_001.raw")),
         autoOff(QStringLiteral("02.05.19"), QStringLiteral("06:00:00")),
         // A header without its start time.
         line({QStringLiteral("Auto on"), QStringLiteral("03.05.19")}),
         rec(QStringLiteral("03.05.19"), QStringLiteral("21:00:00"), QStringLiteral("X_001.raw")),
         autoOff(QStringLiteral("04.05.19"), QStringLiteral("06:00:00")),
         // A session without an end whose last recording has a broken date.
         autoOn(QStringLiteral("05.05.19"), QStringLiteral("20:00:00"), QStringLiteral("BD")),
         rec(QStringLiteral("xx.05.19"), QStringLiteral("21:00:00"),
             QStringLiteral("BD_001.raw"))});
    const QString logPath = cardFile(QStringLiteral("LOGFILE.TXT"));
    ASSERT_TRUE(writeFile(logPath, log.toUtf8()));
    LogFileReader::Options options;
    options.checkFiles = false;
    // The log is read in the same zone the document uses, so its dates match those built with
    // berlin().
    options.zone = Berlin;
    auto analysis = LogFileReader::analyse(logPath, options);
    ASSERT_TRUE(analysis.ok()) << analysis.errorMessage().toStdString();
    QList<SessionImportRecord> records = analysis->parsed.sessions;
    // The log yields three records: GO, the header without a start time, and BD without an end.
    ASSERT_EQ(records.size(), 3);
    // An end date of two parts.
    records.append(record(QStringLiteral("06.05.19 20:00:00"), QStringLiteral("07.05 06:00:00")));
    // Points each record at the card folder and turns bare logged filenames into full paths inside
    // it, as record() and recordingFile do.
    for (SessionImportRecord &r : records) {
        r.filelocation = m_dir.filePath(QStringLiteral("card"));
        for (RecordingImportRecord &rec : r.recordings)
            rec.filename = cardFile(rec.filename);
    }

    const auto outcome = SessionImporter(*m_doc, &m_list).importSessions(records);
    EXPECT_FALSE(outcome.saveError.has_value());
    ASSERT_EQ(outcome.sessions.size(), 1);
    EXPECT_EQ(session(outcome.sessions.first())->filecode(), QStringLiteral("GO"));
    // One alert per damaged record, in input order: 03.05.19, 05.05.19, then the appended
    // 06.05.19.
    ASSERT_EQ(outcome.alerts.size(), 3);
    EXPECT_EQ(outcome.alerts.at(0).title, QStringLiteral("Internal Import Error"));
    EXPECT_EQ(outcome.alerts.at(0).text,
              QStringLiteral("Data of a session is corrupted and the session for start date "
                             "03.05.19 will not be created!"));
    EXPECT_TRUE(outcome.alerts.at(1).text.contains(QStringLiteral("05.05.19")));
    EXPECT_TRUE(outcome.alerts.at(2).text.contains(QStringLiteral("06.05.19")));

    // One of each entity: the damaged records left no session, details or recording behind.
    EXPECT_EQ(all<Session>().size(), 1);
    EXPECT_EQ(all<SessionDetails>().size(), 1);
    EXPECT_EQ(all<Recording>().size(), 1);
    // Only the sessions that were made get selected in the list.
    EXPECT_EQ(m_list.selected, outcome.sessions);
}

TEST_F(SessionImporterTest, ProblemSessionWithoutCoordinatesFilesOrTemperatures)
{
    Location *place = Location::insert(*m_context);
    place->setLocationName(QStringLiteral("Barn"));
    // Without a longitude no sun times can be computed; the location is still attached.
    place->setLatitude(QStringLiteral("49.0"));  // no longitude
    ASSERT_TRUE(m_context->save().ok());

    SessionImportRecord r = record(QStringLiteral("01.05.19 20:00:00"),
                                   QStringLiteral("02.05.19 06:00:00"));
    r.location = place->objectId();
    r.recmode = 99;  // a damaged session with complete dates imports all the same
    // gone.raw is never written, so the session ends up with no recordings.
    r.recordings = {{cardFile(QStringLiteral("gone.raw")), QStringLiteral("01.05.19"),
                     QStringLiteral("21:00:00"), {}, {}}};
    const auto outcome = SessionImporter(*m_doc).importSessions({r});
    ASSERT_EQ(outcome.sessions.size(), 1);
    Session *s = session(outcome.sessions.first());
    EXPECT_EQ(s->myLocation(), place);
    EXPECT_EQ(s->sessionType(), 99);
    // Sun times stay invalid and temperature data stays null or empty instead of the import
    // failing.
    EXPECT_FALSE(s->myDetails()->sunset().isValid());
    EXPECT_FALSE(s->myDetails()->sunrise().isValid());
    EXPECT_TRUE(s->myDetails()->temperatureRec().isNull());
    EXPECT_FALSE(s->myDetails()->tempMin().has_value());
    EXPECT_FALSE(s->myDetails()->tempMax().has_value());
    EXPECT_EQ(s->recordingsCount(), 0);
    EXPECT_TRUE(s->myRecordings().isEmpty());
}

TEST_F(SessionImporterTest, NoRecordsStillMarksTheImportAndNamesTheUndo)
{
    // An empty import still switches selection off and on, rearranges and scrolls. add and select
    // are skipped because there is nothing to add.
    const auto outcome = SessionImporter(*m_doc, &m_list).importSessions({});
    EXPECT_TRUE(outcome.sessions.isEmpty());
    EXPECT_EQ(m_list.calls,
              (QStringList{QStringLiteral("selectsInserted off"), QStringLiteral("rearrange"),
                           QStringLiteral("scroll"), QStringLiteral("selectsInserted on")}));
    // The last-import filter is rebuilt from m_now even when nothing was imported.
    auto filter = unarchivePredicate(m_doc->lastImport()->filterPredicate());
    ASSERT_TRUE(filter.ok());
    EXPECT_EQ(filter->format(), SessionSetBuilder::predicateForLastImport(m_now).format());
    EXPECT_EQ(m_doc->undoManager()->undoText(), QStringLiteral("Session import"));
}

TEST_F(SessionImporterTest, UndoRemovesTheSessionsWithTheirRecordings)
{
    SessionImportRecord r = record(QStringLiteral("01.05.19 20:00:00"),
                                   QStringLiteral("02.05.19 06:00:00"));
    r.recordings = {{recordingFile(QStringLiteral("U.raw"), 1000, berlin(2019, 5, 1, 21, 0)),
                     QStringLiteral("01.05.19"), QStringLiteral("21:00:00"), {}, {}}};
    // The same record twice gives two sessions; duplicates are not merged. Each gets its own
    // Recording of U.raw.
    const auto outcome = SessionImporter(*m_doc).importSessions({r, r});
    ASSERT_EQ(outcome.sessions.size(), 2);
    // Undo and redo run on the context; saving afterwards lets all<> compare the counts of what
    // was stored.
    m_doc->undoManager()->undo();
    ASSERT_TRUE(m_doc->save().ok());
    EXPECT_TRUE(all<Session>().isEmpty());
    // Undo removes each session's details and recordings along with it.
    EXPECT_TRUE(all<SessionDetails>().isEmpty());
    EXPECT_TRUE(all<Recording>().isEmpty());
    m_doc->undoManager()->redo();
    ASSERT_TRUE(m_doc->save().ok());
    EXPECT_EQ(all<Session>().size(), 2);
    EXPECT_EQ(all<Recording>().size(), 2);
}

// A save that fails stops the import: the sessions saved before stay, the failed one never
// reaches the file half-built, and the list selects inserted sessions again.
TEST_F(SessionImporterTest, FailedSaveStopsTheImportAndRestoresTheList)
{
    {
        // The scope ends db's lifetime before the import runs. The trigger stays in the database
        // and aborts only inserts of a Recording named poison.raw.
        auto db = m_doc->store()->openConnection();
        ASSERT_TRUE(db.ok()) << db.errorMessage().toStdString();
        ASSERT_TRUE((*db)->exec(QStringLiteral(
            "CREATE TRIGGER poison BEFORE INSERT ON \"Recording\" WHEN NEW.\"filename\" = "
            "'poison.raw' BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")).ok());
    }
    // Kept to prove the failed import leaves the last-import filter unchanged.
    const QByteArray filterBefore = m_doc->lastImport()->filterPredicate();
    SessionImportRecord good = record(QStringLiteral("01.05.19 20:00:00"),
                                      QStringLiteral("02.05.19 06:00:00"));
    good.recordings = {{recordingFile(QStringLiteral("fine.raw"), 1000, berlin(2019, 5, 1, 21, 0)),
                        QStringLiteral("01.05.19"), QStringLiteral("21:00:00"), {}, {}}};
    SessionImportRecord bad = record(QStringLiteral("03.05.19 20:00:00"),
                                     QStringLiteral("04.05.19 06:00:00"));
    // A distinct file code lets the check on the fresh context show which session reached the
    // file.
    bad.filecode = QStringLiteral("BAD");
    const QDateTime poisonTime = berlin(2019, 5, 3, 21, 0);
    bad.recordings = {{recordingFile(QStringLiteral("poison.raw"), 1000, poisonTime),
                       QStringLiteral("03.05.19"),
                       QStringLiteral("21:00:00"),
                       {},
                       {}}};

    // The second good record never runs: the import stops at bad, so only the first session is
    // reported.
    const auto outcome = SessionImporter(*m_doc, &m_list).importSessions({good, bad, good});
    ASSERT_TRUE(outcome.saveError.has_value());
    // The save error names the failing session by its start date.
    EXPECT_TRUE(outcome.saveError->message.contains(QStringLiteral("03.05.19")))
        << outcome.saveError->message.toStdString();
    EXPECT_EQ(outcome.sessions.size(), 1);
    // Selection of inserted objects is switched back on, and that is the final list call.
    EXPECT_TRUE(m_list.selectsInserted);
    EXPECT_EQ(m_list.calls.last(), QStringLiteral("selectsInserted on"));
    EXPECT_EQ(m_doc->lastImport()->filterPredicate(), filterBefore);
    // The undo step is still named though the import stopped.
    EXPECT_EQ(m_doc->undoManager()->undoText(), QStringLiteral("Session import"));

    // What the file holds: the first session with its recording, nothing of the second.
    ObjectContext fresh(m_doc->store());
    auto sessions = fresh.fetch(FetchRequest(Session::EntityName));
    ASSERT_TRUE(sessions.ok());
    ASSERT_EQ(sessions->size(), 1);
    // AB12 is the good session's file code, so the one stored session is not the bad one.
    EXPECT_EQ(dynamic_cast<Session *>(sessions->first())->filecode(), QStringLiteral("AB12"));
    auto recordings = fresh.count(FetchRequest(Recording::EntityName));
    ASSERT_TRUE(recordings.ok());
    EXPECT_EQ(*recordings, 1);
    auto details = fresh.count(FetchRequest(SessionDetails::EntityName));
    ASSERT_TRUE(details.ok());
    // One details row: the bad session's details were not written either, though only its
    // recording insert was aborted.
    EXPECT_EQ(*details, 1);
}

} // namespace
} // namespace tessivar::test
