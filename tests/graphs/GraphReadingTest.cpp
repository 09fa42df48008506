/*
 * Checks the store reads the graphs draw from, and the GraphReader that runs such reads on a
 * worker. Each test writes a fresh fixture survey into a temporary home and opens it, with the
 * Berlin zone in force. GraphReading then supplies recording times, the recordings to draw for a
 * selection, year sessions, the nightly input that NightlyActivityData::rebuild turns into series,
 * and temperature readings keyed by session details. A token cancelled before a read yields a
 * successful but empty result. GraphReader reports through its finished signal, which carries the
 * run number that start returned.
 */
#include "graphs/GraphReading.h"
#include "graphs/NightlyActivityData.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include "ScopedTimeZone.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

const QTimeZone Berlin("Europe/Berlin");

class GraphReadingTest : public ::testing::Test {
protected:
    // Writes the fixture survey into the temporary home and opens it; on failure the error is
    // printed and the test stops. The contents list the fixture's sessions and their recording ids
    // by file code.
    void SetUp() override
    {
        auto opened = FixtureDocument::writeAndOpen(m_home.file(QStringLiteral("Survey.tvr3sql")),
                                                    m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_contents = opened->contents;
        m_document = std::move(opened->document);
    }
    // The fixture's nights are local clock times.
    ScopedTimeZone m_zone{"Europe/Berlin"};
    // Members are built in declaration order, so the zone is set before the home and the document
    // exist, and it is undone only after both are destroyed.
    TempHome m_home;
    FixtureContents m_contents;
    std::unique_ptr<EVDocument> m_document;
};

TEST_F(GraphReadingTest, TimesComeSortedAndForeignIdsAreLeftOut)
{
    const FixtureSession *aue = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    const FixtureSession *kot = m_contents.sessionWithFilecode(QStringLiteral("KOT-01"));
    ASSERT_TRUE(aue && kot);
    // Besides the two sessions' recordings, the list holds a repeat, a session id, a recording id
    // from another store and a temporary recording id. Only the distinct recordings of this store
    // come back, so the count is the sum of the two sessions' recordings.
    QList<ObjectId> ids = aue->recordings + kot->recordings;
    ids.append(aue->recordings.first());                          // repeated
    ids.append(kot->id);                                          // a session
    ids.append(ObjectId(Recording::EntityName, 1, QStringLiteral("another-store")));
    ids.append(ObjectId::temporary(Recording::EntityName, m_document->store()->uuid()));
    const auto times = GraphReading::recordingTimes(*m_document->store(), ids);
    ASSERT_TRUE(times.ok()) << qPrintable(times.errorMessage());
    ASSERT_EQ(times->size(), aue->recordings.size() + kot->recordings.size());
    // The times ascend; equal neighbours are allowed.
    for (int i = 1; i < times->size(); ++i)
        EXPECT_LE(times->at(i - 1).utcMs, times->at(i).utcMs);
    // KOT-01's night comes first; its recordings start 30 minutes after its start.
    auto *first = dynamic_cast<Recording *>(
        m_document->managedObjectContext()->objectWithId(kot->recordings.first()));
    ASSERT_TRUE(first);
    // The first time belongs to KOT-01's first recording and equals its recordingTime in
    // milliseconds since the epoch.
    EXPECT_EQ(times->first().id, kot->recordings.first().primaryKey());
    EXPECT_EQ(times->first().utcMs, first->recordingTime().toMSecsSinceEpoch());

    // A cancelled read answers nothing.
    CancellationSource source;
    source.cancel();
    // A token cancelled before the call gives a successful, empty result rather than an error.
    const auto cancelled = GraphReading::recordingTimes(*m_document->store(), ids,
                                                        source.token());
    ASSERT_TRUE(cancelled.ok());
    EXPECT_TRUE(cancelled->isEmpty());
}

TEST_F(GraphReadingTest, OneSelectedRecordingDrawsTheWholeList)
{
    DocumentSelection *selection = m_document->selection();
    const FixtureSession *aue = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    selection->setSelectedSessions({aue->id});
    selection->setRecordingSet(aue->recordings);
    // With a single recording selected, the whole recording set is drawn; with two selected, only
    // those two are drawn.
    selection->setSelectedRecordings({aue->recordings.at(2)});
    EXPECT_EQ(GraphReading::recordingsToDraw(*selection), aue->recordings);
    selection->setSelectedRecordings(aue->recordings.mid(1, 2));
    EXPECT_EQ(GraphReading::recordingsToDraw(*selection), aue->recordings.mid(1, 2));

    // yearSessions counts every recording of the session and gives the session a valid start time.
    const QList<YearSession> sessions = GraphReading::yearSessions(
        *m_document->managedObjectContext(), {aue->id}, QTimeZone::systemTimeZone());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].recordingCount, aue->recordings.size());
    EXPECT_TRUE(sessions[0].starttime.isValid());
}

TEST_F(GraphReadingTest, NightlyInputOfTheFixtureSurvey)
{
    const FixtureSession *aue = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    // nightlyInput gathers the recordings, their one session, the assignments and the taxa, with
    // the taxa sorted by abbreviation.
    const auto input = GraphReading::nightlyInput(*m_document->store(), aue->recordings);
    ASSERT_TRUE(input.ok()) << qPrintable(input.errorMessage());
    EXPECT_EQ(input->recordings.size(), std::size_t(aue->recordings.size()));
    ASSERT_EQ(input->sessions.size(), 1);
    EXPECT_EQ(input->sessions[0].key, aue->id.primaryKey());
    EXPECT_FALSE(input->assignments.empty());
    EXPECT_FALSE(input->taxa.isEmpty());
    for (int i = 1; i < input->taxa.size(); ++i)
        EXPECT_LE(input->taxa[i - 1].abbrev, input->taxa[i].abbrev);
    const NightlySeries series = NightlyActivityData::rebuild(
        *input, NightSeriesLevel::Species, NightTimeBase::Clock, Berlin, std::nullopt, {}, 0);
    ASSERT_FALSE(series.series.isEmpty());
    // The counts of the first series add up to the number of assignments.
    quint64 sequences = 0;
    for (quint64 c : series.series[0].countsArray)
        sequences += c;
    EXPECT_EQ(sequences, input->assignments.size());
}

TEST_F(GraphReadingTest, NightlyTaxaWithoutAGroupAreMissingNotNamedByTheirAbbreviation)
{
    const FixtureSession *aue = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    EVDocument &document = *m_document;
    const auto before = GraphReading::nightlyInput(*document.store(), aue->recordings);
    ASSERT_TRUE(before.ok()) << qPrintable(before.errorMessage());
    ASSERT_FALSE(before->assignments.empty());
    // The taxon of the first assignment loses its group, once as empty text and once unset.
    const qint64 key = before->assignments.front().taxon;
    auto *taxon = dynamic_cast<Taxon *>(document.managedObjectContext()->objectWithId(
        ObjectId(Taxon::EntityName, key, document.store()->uuid())));
    ASSERT_TRUE(taxon);
    const QString abbrev = taxon->abbrev();
    ASSERT_FALSE(abbrev.isEmpty());
    ASSERT_FALSE(taxon->group().isEmpty());
    // Baseline number of taxa without a group, taken before the taxon is changed.
    const int missingBefore =
        NightlyActivityData::rebuild(*before, NightSeriesLevel::Group, NightTimeBase::Clock,
                                     Berlin, std::nullopt, {}, 0)
            .missingGroups;
    // QVariant(QString()) holds a null string, so the first round unsets the group through
    // setValue. The empty literal is not null, so the second round hands empty text to setGroup.
    // Both rounds compare against the same baseline, so each form must count as exactly one more
    // missing group.
    for (const QVariant &group : {QVariant(QString()), QVariant(QStringLiteral(""))}) {
        if (group.toString().isNull())
            taxon->setValue(QStringLiteral("group"), QVariant());
        else
            taxon->setGroup(group.toString());
        // Saved so that nightlyInput, which reads the store, sees the change.
        ASSERT_TRUE(document.save().ok());
        const auto input = GraphReading::nightlyInput(*document.store(), aue->recordings);
        ASSERT_TRUE(input.ok()) << qPrintable(input.errorMessage());
        const NightlySeries groups = NightlyActivityData::rebuild(
            *input, NightSeriesLevel::Group, NightTimeBase::Clock, Berlin, std::nullopt, {}, 0);
        EXPECT_EQ(groups.missingGroups, missingBefore + 1);
        // No series may be named after the abbreviation or by empty text.
        EXPECT_EQ(groups.indexOf(abbrev), -1) << qPrintable(abbrev);
        EXPECT_EQ(groups.indexOf(QString()), -1);
    }
}

TEST_F(GraphReadingTest, TemperatureReadingsByDetailsKey)
{
    ObjectContext &context = *m_document->managedObjectContext();
    // Returns the session's details, inserting and linking a new SessionDetails when the session
    // has none.
    const auto detailsOf = [&](const char *code) {
        const ObjectId id = m_contents.sessionWithFilecode(QString::fromLatin1(code))->id;
        auto *session = dynamic_cast<Session *>(context.objectWithId(id));
        SessionDetails *details = session->myDetails();
        if (!details) {
            details = dynamic_cast<SessionDetails *>(
                context.insertObject(QStringLiteral("SessionDetails")));
            session->setMyDetails(details);
        }
        return details;
    };
    // Two readings, one of them without a number; an undecodable record; no record.
    SessionDetails *good = detailsOf("KOT-01");
    const QDateTime t(QDate(2024, 6, 1), QTime(21, 0), QTimeZone::utc());
    // Three readings; the third has no tempCelsius and is dropped, which leaves two points.
    ASSERT_TRUE(good->setTemperatureReadings(
                        {QVariantMap{{"date", t}, {"tempCelsius", 14.5f}},
                         QVariantMap{{"date", t.addSecs(1800)}, {"tempCelsius", 12.0f}},
                         QVariantMap{{"date", t.addSecs(3600)}}})
                    .ok());
    // KOT-02 gets bytes that cannot be read as readings, and AUE-01 gets an empty record.
    SessionDetails *broken = detailsOf("KOT-02");
    broken->setTemperatureRec(QByteArray("not an archive"));
    SessionDetails *none = detailsOf("AUE-01");
    none->setTemperatureRec(QByteArray());
    // Saved so the store read below sees the new records.
    ASSERT_TRUE(m_document->save().ok());

    // The last id is a session, not session details, and adds nothing. Only the two details with a
    // record come back, keyed by primary key: the undecodable one maps to an empty list, and the
    // empty record is left out.
    const QList<ObjectId> ids = {good->objectId(), broken->objectId(), none->objectId(),
                                 m_contents.sessionWithFilecode(QStringLiteral("KOT-01"))->id};
    const auto readings = GraphReading::temperatureReadings(*m_document->store(), ids);
    ASSERT_TRUE(readings.ok()) << qPrintable(readings.errorMessage());
    ASSERT_EQ(readings->size(), 2);
    const QList<TemperaturePoint> points = readings->value(good->objectId().primaryKey());
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].date, t);
    EXPECT_FLOAT_EQ(points[1].celsius, 12.0f);
    ASSERT_TRUE(readings->contains(broken->objectId().primaryKey()));
    EXPECT_TRUE(readings->value(broken->objectId().primaryKey()).isEmpty());

    CancellationSource source;
    source.cancel();
    const auto cancelled =
        GraphReading::temperatureReadings(*m_document->store(), ids, source.token());
    ASSERT_TRUE(cancelled.ok());
    EXPECT_TRUE(cancelled->isEmpty());
}

TEST_F(GraphReadingTest, AnAnswerCancelledBeforeItArrivesIsDropped)
{
    GraphReader reader(m_document->store());
    QSignalSpy finished(&reader, &GraphReader::finished);
    // The job returns 42 straight away and never looks at the token or the progress callback.
    const auto job = [](const Store &, const CancellationToken &, const GraphReader::Progress &)
        -> Result<QVariant> { return QVariant(42); };
    // The worker is done and its answer is on its way when Cancel is pressed.
    reader.start(job);
    // A plain wait lets the answer arrive, so exactly one finished signal is seen.
    ASSERT_TRUE(reader.waitForDone());
    EXPECT_EQ(finished.size(), 1) << "an answer nobody cancelled arrives";
    finished.clear();
    const quint64 cancelled = reader.start(job);
    // This wait passes false. The answer is then delivered by sendPostedEvents only after
    // cancel(), and it must be dropped.
    ASSERT_TRUE(reader.waitForDone(-1, false));
    reader.cancel();
    QCoreApplication::sendPostedEvents(&reader, QEvent::MetaCall);
    EXPECT_TRUE(finished.isEmpty());
    // A newer run answers again.
    const quint64 newer = reader.start(job);
    // Run numbers grow with each start, and finished carries the number of the run it answers as
    // its first argument.
    EXPECT_GT(newer, cancelled);
    ASSERT_TRUE(reader.waitForDone());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toULongLong(), newer);
}

} // namespace
} // namespace tessivar::test
