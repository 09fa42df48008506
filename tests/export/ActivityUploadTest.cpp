// The activity upload: entries from session values, the species summaries, the form body as
// the service decodes it, and the replies that mark sessions.

#include "ExportFixture.h"
#include "PythonCheck.h"

#include "export/ActivityEntries.h"
#include "export/ActivityUploader.h"
#include "model/SessionDetails.h"
#include "services/MakerWebSite.h"
#include "services/Preferences.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

namespace tessivar::test {
namespace {

using namespace ActivityEntries;

// The body as the service's form decoder sees it (Python's parse_qs), with both JSON texts
// parsed.
QJsonObject decodedByService(const QByteArray &body)
{
    // Runs Python's parse_qs on the body through pythonJson. The sorted key list would show an
    // extra or split field if a value broke out of its form encoding. A missing field makes the
    // script fail.
    return pythonJson(QStringLiteral("import json,sys,urllib.parse\n"
                                     "q = urllib.parse.parse_qs(sys.stdin.read())\n"
                                     "print(json.dumps({'keys': sorted(q),\n"
                                     "  'json': json.loads(q['json'][0]),\n"
                                     "  'arten': json.loads(q['arten'][0]),\n"
                                     "  'originator': q['originator'][0]}))\n"),
                      {}, body);
}

// A recording starts a new counted minute only when it is at least 60 s after the last counted
// one. For 0, 40 and 70 s, 40 falls within 0's minute; 70 is 70 s after 0, so it counts, making 2,
// even though it is only 30 s after 40. For 0, 59, 61 and 119 s, 61 counts and 119 is 58 s after
// it, so the total is also 2.
TEST(ActivityEntriesTest, ActiveMinutesCountFromTheLastCountedRecording)
{
    const QDate day(2026, 7, 5);
    const auto at = [day](int h, int m, int s) { return QDateTime(day, QTime(h, m, s), Qt::UTC); };
    const struct {
        const char *name;
        QList<QDateTime> times;
        int minutes;
    } cases[] = {
        {"none", {}, 0},
        {"one", {at(22, 0, 0)}, 1},
        {"59 s apart", {at(22, 0, 0), at(22, 0, 59)}, 1},
        {"60 s apart", {at(22, 0, 0), at(22, 1, 0)}, 2},
        {"0, 40 and 70 s", {at(22, 0, 0), at(22, 0, 40), at(22, 1, 10)}, 2},
        {"0, 59, 61, 119 s", {at(22, 0, 0), at(22, 0, 59), at(22, 1, 1), at(22, 1, 59)}, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(activeMinutes(c.times), c.minutes) << c.name;
}

// Full precision writes six decimals, so 0.0 becomes "0.000000".
TEST(ActivityEntriesTest, CoordinatesAreWrittenFromTheStoredDouble)
{
    const struct {
        double value;
        Precision precision;
        const char *text;
    } cases[] = {
        {49.123456, Precision::OneDecimal, "49.1"},  {49.123456, Precision::TwoDecimals, "49.12"},
        {49.123456, Precision::Full, "49.123456"},   {-11.05, Precision::OneDecimal, "-11.1"},
        {0.0, Precision::Full, "0.000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(coordinateText(c.value, c.precision), QString::fromLatin1(c.text)) << c.text;
}

// The first number is the current step and the second the count. Going back from step 1 is
// refused. Next on the last step finishes instead of moving, and the button title then reads
// "Finish".
TEST(ActivityEntriesTest, SetupStepsFinishAtTheLastLocation)
{
    SetupSteps one{1, 1};
    EXPECT_EQ(one.label(), QStringLiteral("1 / 1"));
    EXPECT_EQ(one.nextTitle(), QStringLiteral("Finish"));
    EXPECT_EQ(one.previous(), SetupSteps::Step::Refused);
    EXPECT_EQ(one.next(), SetupSteps::Step::Finished);

    SetupSteps three{1, 3};
    EXPECT_EQ(three.nextTitle(), QStringLiteral("Next"));
    EXPECT_EQ(three.next(), SetupSteps::Step::Moved);
    EXPECT_EQ(three.next(), SetupSteps::Step::Moved);
    EXPECT_EQ(three.label(), QStringLiteral("3 / 3"));
    EXPECT_EQ(three.nextTitle(), QStringLiteral("Finish"));
    EXPECT_EQ(three.previous(), SetupSteps::Step::Moved);
    EXPECT_EQ(three.label(), QStringLiteral("2 / 3"));
}

// TempHome gives the test its own settings, which start with the defaults.
TEST(ActivityEntriesTest, AddressesAccountAndIdentifierComeFromTheSettings)
{
    TempHome home;
    auto settings = home.settings();
    Preferences preferences(settings.get(), home.documentsFolder(), QLocale(QLocale::English));
    const QUrl site = MakerWebSite::defaultAddress();
    EXPECT_EQ(MakerWebSite::activityUploadAddress(preferences),
              site.resolved(QUrl(QStringLiteral("/aktivitaet/upload.php"))));
    MakerWebSite::CollectionAccount account = MakerWebSite::collectionAccount(preferences);
    EXPECT_EQ(account.address.scheme(), QStringLiteral("ftp"));
    EXPECT_EQ(account.address.host(), site.host());
    EXPECT_FALSE(account.user.isEmpty());
    EXPECT_FALSE(account.password.isEmpty());

    // Only the scheme, host and port of the overriding address are used: its "/other" path and
    // "x=1" query give way to "/aktivitaet/upload.php".
    preferences.setValue(MakerWebSite::activityServiceKey(),
                         QStringLiteral("http://127.0.0.1:8123/other?x=1"));
    preferences.setValue(MakerWebSite::collectionAddressKey(),
                         QStringLiteral("ftp://someone:pw@127.0.0.1:2121/in/"));
    preferences.setValue(MakerWebSite::collectionPasswordKey(), QStringLiteral("given"));
    EXPECT_EQ(MakerWebSite::activityUploadAddress(preferences).toString(),
              QStringLiteral("http://127.0.0.1:8123/aktivitaet/upload.php"));
    account = MakerWebSite::collectionAccount(preferences);
    // An account written into the address never travels in it.
    EXPECT_EQ(account.address.toString(), QStringLiteral("ftp://127.0.0.1:2121/in/"));
    EXPECT_EQ(account.password, QStringLiteral("given"));

    // A UUID, and the second call returns the same text.
    const QString id = installationIdentifier(preferences);
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_EQ(installationIdentifier(preferences), id);
}

// Builds sessions, locations and recordings in the export fixture's context for the entry and
// upload tests.
class ActivityUploadTest : public ExportFixture {
protected:
    // The start time is 8 hours after the sample date; the Berlin cases below build on that.
    Session *sessionAt(const QString &code, Location *location, const QDateTime &sampledate)
    {
        Session *session = Session::insert(context());
        session->setFilecode(code);
        session->setSampledate(sampledate);
        session->setStarttime(sampledate.addSecs(8 * 3600));
        session->setMyLocation(location);
        return session;
    }
    Location *site(const QString &name, std::optional<qint64> habitatClass,
                   const QString &habitat = QString())
    {
        Location *location = Location::insert(context());
        location->setLocationName(name);
        location->setLatitude(QStringLiteral("49.123456"));
        location->setLongitude(QStringLiteral("11.5"));
        location->setHabitatClass(habitatClass);
        location->setHabitat(habitat);
        return location;
    }
    // Berlin time with a fixed "now" of 9:00 UTC, so "eintrag_am" reads 11:00, that zone's summer
    // offset of +2 on that day.
    Options options() const
    {
        Options o;
        o.zone = QTimeZone("Europe/Berlin");
        o.installationIdentifier = QStringLiteral("install-1");
        o.now = QDateTime(QDate(2026, 7, 6), QTime(9, 0), Qt::UTC);
        return o;
    }
    void addRecordingAt(Session *session, const QString &name, const QDateTime &time,
                        float length, const QStringList &taxa)
    {
        // Adds one Species per abbreviation, tied to the recording and to the fixture's taxon with
        // that abbreviation.
        Recording *recording = Recording::insert(context());
        recording->setFilename(name);
        recording->setMySession(session);
        recording->setRecordingTime(time);
        recording->setLength(length);
        for (const QString &abbrev : taxa) {
            Species *species = Species::insert(context());
            species->setMyRecording(recording);
            species->setMyTaxon(taxon(abbrev));
        }
    }
};

TEST_F(ActivityUploadTest, EntriesFollowTheSessionsValues)
{
    // 30 December 2024 belongs to week 1 of 2025.
    Location *quoted = site(QStringLiteral("Mill"), 3, QStringLiteral("wood \"old\" & wet"));
    Session *december =
        sessionAt(QStringLiteral("DEC"), quoted, QDateTime(QDate(2024, 12, 30), QTime(12, 0),
                                                           QTimeZone("Europe/Berlin")));
    december->myDetails()->setThreshold(-27);
    // A null stop time gives an empty "stoppzeit".
    december->setStoptime(QDateTime());
    Session *noLocation = sessionAt(QStringLiteral("NOLOC"), nullptr, december->sampledate());
    Session *online = sessionAt(QStringLiteral("ONLINE"), quoted, december->sampledate());
    online->setInActivityDB(true);
    Session *unclassified = sessionAt(QStringLiteral("NOCLASS"), site(QStringLiteral("Bare"), 0),
                                      december->sampledate());
    Session *plain = sessionAt(QStringLiteral("PLAIN"), site(QStringLiteral("Field"), 2),
                               december->sampledate());

    // Only DEC and PLAIN come through, as entries 0 and 1. NOLOC has no location, ONLINE is
    // already in the activity database, and NOCLASS has habitat class 0, which makes the three
    // skipped.
    const Entries listed =
        fillPostArray({december, noLocation, online, unclassified, plain}, options());
    EXPECT_EQ(listed.skipped, 3);
    EXPECT_TRUE(skippedText(listed.skipped).startsWith(QStringLiteral("3 sessions were skipped")));
    ASSERT_EQ(listed.entries.size(), 2);
    const QJsonObject f = listed.entries[0].fields;
    EXPECT_EQ(f.value(QStringLiteral("datum")).toString(), QStringLiteral("2024-12-30"));
    // 12:00 Berlin plus 8 hours gives the 20:00 start, written in that zone.
    EXPECT_EQ(f.value(QStringLiteral("startzeit")).toString(),
              QStringLiteral("2024-12-30 20:00:00"));
    EXPECT_EQ(f.value(QStringLiteral("stoppzeit")).toString(), QString());
    EXPECT_EQ(f.value(QStringLiteral("eintrag_am")).toString(),
              QStringLiteral("2026-07-06 11:00:00"));
    // Each double quote becomes two U+00B4 acute accents, while the ampersand stays.
    EXPECT_EQ(f.value(QStringLiteral("habitat")).toString(),
              QStringLiteral("wood \u00b4\u00b4old\u00b4\u00b4 & wet"));
    EXPECT_EQ(f.value(QStringLiteral("struktur")).toString(), QStringLiteral("No structure"));
    EXPECT_EQ(f.value(QStringLiteral("klassifikation")).toInt(), 3);
    EXPECT_EQ(f.value(QStringLiteral("threshold")).toInt(), -27);
    EXPECT_EQ(f.value(QStringLiteral("hashString")).toString(), QStringLiteral("install-1"));
    // PLAIN's location has an empty habitat, which is written as "No habitat".
    EXPECT_EQ(listed.entries[1].fields.value(QStringLiteral("habitat")).toString(),
              QStringLiteral("No habitat"));

    // The precision goes back and forth over the stored value.
    QList<Entry> entries = listed.entries;
    // The order Two, Full, One shows each text is worked out again from the stored latitude:
    // "49.123456" comes back after "49.12", which could not happen if the earlier text were
    // rounded further.
    for (const auto &[precision, text] :
         {std::pair{Precision::TwoDecimals, "49.12"}, std::pair{Precision::Full, "49.123456"},
          std::pair{Precision::OneDecimal, "49.1"}}) {
        setPrecision(entries, precision);
        EXPECT_EQ(entries[0].fields.value(QStringLiteral("lat")).toString(),
                  QString::fromLatin1(text));
    }
    // The auditing level lands in the "kontrolliert" field, checked here on the second entry.
    setAuditingLevel(entries, 2);
    EXPECT_EQ(entries[1].fields.value(QStringLiteral("kontrolliert")).toInt(), 2);
}

// Encodes one session's entry and species summary with requestBody, then decodes them with the
// service's own form parser. The habitat's &, = and quotes must not split the form, and every
// taxon must appear.
TEST_F(ActivityUploadTest, TheBodyArrivesWholeAtTheServiceWithEveryTaxon)
{
    Session *session = sessionAt(QStringLiteral("S1"), site(QStringLiteral("A&B"), 1,
                                                             QStringLiteral("x \"y\" & z=1")),
                                 QDateTime(QDate(2026, 7, 5), QTime(12, 0), Qt::UTC));
    const QDateTime night(QDate(2026, 7, 5), QTime(22, 0), Qt::UTC);
    addRecordingAt(session, QStringLiteral("a.raw"), night, 1.5f,
                   {QStringLiteral("Ppip"), QStringLiteral("Nnoc")});
    addRecordingAt(session, QStringLiteral("b.raw"), night.addSecs(30), 2.0f,
                   {QStringLiteral("Ppip")});
    addRecordingAt(session, QStringLiteral("c.raw"), night.addSecs(90), 0.5f,
                   {QStringLiteral("Ppip")});
    ASSERT_TRUE(m_document->save().ok());

    const auto summaries = ActivityEntries::summaries(context(), {session->objectId()});
    ASSERT_TRUE(summaries.ok()) << qPrintable(summaries.errorMessage());
    ASSERT_EQ(summaries->size(), 1);
    const Entries listed = fillPostArray({session}, options());
    ASSERT_EQ(listed.entries.size(), 1);
    const QJsonObject decoded = decodedByService(requestBody(listed.entries[0], summaries->at(0)));

    // Exactly three keys, so the & and = inside the habitat did not open new fields.
    EXPECT_EQ(decoded.value(QStringLiteral("keys")).toArray(),
              (QJsonArray{QStringLiteral("arten"), QStringLiteral("json"),
                          QStringLiteral("originator")}));
    EXPECT_EQ(decoded.value(QStringLiteral("originator")).toString(),
              session->objectId().toString());
    const QJsonObject entry = decoded.value(QStringLiteral("json")).toArray().at(0).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("habitat")).toString(),
              QStringLiteral("x \u00b4\u00b4y\u00b4\u00b4 & z=1"));
    // Two species on one recording count for both, and twice in the total.
    EXPECT_EQ(entry.value(QStringLiteral("anzahl_gesamt")).toInt(), 4);
    // With options() leaving the precision alone, the original latitude goes out with one decimal.
    EXPECT_EQ(entry.value(QStringLiteral("lat_orig")).toString(), QStringLiteral("49.1"));
    // The file code and the originating session are not part of the entry.
    EXPECT_FALSE(entry.contains(QStringLiteral("filecode")));
    EXPECT_FALSE(entry.contains(QStringLiteral("origSession")));

    // Every taxon of the document, in the store's order, counts or not.
    QHash<QString, QJsonObject> byTaxon;
    for (const QJsonValue &v : decoded.value(QStringLiteral("arten")).toArray())
        byTaxon.insert(v.toObject().value(QStringLiteral("kuerzel")).toString(), v.toObject());
    // One object per taxon in the summary, so no abbreviation appears twice.
    EXPECT_EQ(byTaxon.size(), summaries->at(0).size());
    const QJsonObject ppip = byTaxon.value(QStringLiteral("Ppip"));
    // Ppip is on all three recordings: 1.5 + 2.0 + 0.5 = 4.0 seconds. Its minutes are 2, because
    // 22:00:30 falls within the first counted minute and 22:01:30 is 90 s after 22:00:00.
    EXPECT_EQ(ppip.value(QStringLiteral("aufnahmen")).toInt(), 3);
    EXPECT_DOUBLE_EQ(ppip.value(QStringLiteral("sekunden")).toDouble(), 4.0);
    EXPECT_EQ(ppip.value(QStringLiteral("minuten")).toInt(), 2);
    EXPECT_EQ(byTaxon.value(QStringLiteral("Nnoc")).value(QStringLiteral("aufnahmen")).toInt(), 1);
    // Eser has no recording in this session yet is still listed, with 0.
    EXPECT_EQ(byTaxon.value(QStringLiteral("Eser")).value(QStringLiteral("aufnahmen")).toInt(), 0);
}

// Each session's file code picks how the loopback server replies. Only a reply that echoes the
// sender's own id confirms a session; marking the confirmed ones is one undo step.
TEST_F(ActivityUploadTest, RepliesMarkOnlyTheSessionsTheyConfirm)
{
    const QDateTime day(QDate(2026, 7, 5), QTime(12, 0), Qt::UTC);
    Location *place = site(QStringLiteral("P"), 1);
    QList<Session *> sessions;
    for (const char *code : {"ECHO", "ERR500", "EMPTY", "OTHER", "PAGE"})
        sessions << sessionAt(QString::fromLatin1(code), place, day);
    ASSERT_TRUE(m_document->save().ok());
    // The fixture's own session, whose id serves as a reply that names a different session.
    const QString otherUri = m_session->objectId().toString();

    LoopbackHttpServer server;
    server.setResponder([&](const LoopbackHttpServer::Request &request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        // The originator is read fully encoded and decoded once, so the id text comes back as the
        // request percent-encoded it.
        const QString originator = QUrl::fromPercentEncoding(
            form.queryItemValue(QStringLiteral("originator"), QUrl::FullyEncoded).toUtf8());
        LoopbackHttpServer::Answer answer;
        // Maps the originator back to the file code of the session with that id; empty when none
        // matches.
        const QString code = [&] {
            for (Session *s : sessions)
                if (s->objectId().toString() == originator)
                    return s->filecode();
            return QString();
        }();
        // ECHO returns the sender's id, and ERR500 returns that same id with status 500. OTHER
        // names another session and PAGE returns HTML. EMPTY falls through to a
        // default-constructed Answer.
        if (code == QLatin1String("ECHO"))
            answer.body = originator.toUtf8();
        else if (code == QLatin1String("ERR500"))
            answer = {"HTTP/1.0 500 Internal Server Error", originator.toUtf8(), false};
        else if (code == QLatin1String("OTHER"))
            answer.body = otherUri.toUtf8();
        else if (code == QLatin1String("PAGE"))
            answer.body = "<html>error</html>";
        return answer;
    });
    QList<ActivityUploader::Request> requests;
    for (Session *s : sessions)
        requests << ActivityUploader::Request{s->objectId(), s->filecode(),
                                              "&originator="
                                                  + QUrl::toPercentEncoding(s->objectId().toString())};
    QUrl address = server.url();
    address.setPath(QStringLiteral("/aktivitaet/upload.php"));
    ActivityUploader uploader(address);
    // The finish is held back 50 ms; the later 150 ms wait is longer than that, so a second finish
    // would have time to show.
    uploader.setFinishDelayMs(50);
    QSignalSpy finished(&uploader, &ActivityUploader::finished);
    QSignalSpy progressed(&uploader, &ActivityUploader::progressed);
    uploader.send(requests);
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
    // Let a second finish show itself, should there be one.
    QTest::qWait(150);
    ASSERT_EQ(finished.count(), 1);
    // One progress signal per request, and the server saw one POST per session, all form-encoded
    // to the same path.
    EXPECT_EQ(progressed.count(), sessions.size());

    ASSERT_EQ(server.requests().size(), sessions.size());
    for (const auto &request : server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/aktivitaet/upload.php");
        EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    }
    const auto outcome = finished.at(0).at(0).value<ActivityUploader::Outcome>();
    // Only ECHO is confirmed. ERR500 carries the right id, but its status of 500 still makes it a
    // problem.
    EXPECT_EQ(outcome.confirmed, QList<ObjectId>{sessions[0]->objectId()});
    QStringList named;
    for (const auto &problem : outcome.problems)
        named << problem.label;
    named.sort();
    EXPECT_EQ(named, (QStringList{QStringLiteral("EMPTY"), QStringLiteral("ERR500"),
                                  QStringLiteral("OTHER"), QStringLiteral("PAGE")}));
    // The text counts the problem sessions and names ERR500's status.
    const QString text = ActivityUploader::problemText(outcome);
    EXPECT_TRUE(text.contains(QStringLiteral("4 session(s)")));
    EXPECT_TRUE(text.contains(QStringLiteral("ERR500: the service answered with status 500")));

    // The marks are one step: undone together.
    const int steps = m_document->undoManager()->count();
    // Marking writes inActivityDB on the confirmed session only, as a single new undo step.
    ASSERT_TRUE(ActivityUploader::markUploaded(context(), outcome.confirmed).ok());
    EXPECT_EQ(sessions[0]->inActivityDB(), true);
    EXPECT_NE(sessions[1]->inActivityDB(), true);
    EXPECT_EQ(m_document->undoManager()->count(), steps + 1);
    m_document->undoManager()->undo();
    EXPECT_NE(sessions[0]->inActivityDB(), true);
}

// An address with no listener and a server that accepts but never answers must each end as a
// problem. The problem is labelled with the request's label, carries a first error, and confirms
// nothing.
TEST_F(ActivityUploadTest, ConnectionFailuresAreNamedAndKeptUnmarked)
{
    const ObjectId id = m_session->objectId();
    const QList<ActivityUploader::Request> one{{id, QStringLiteral("EDGE-01"), "&x=1"}};
    LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
    QUrl refused = LoopbackHttpServer::unusedUrl();
    for (const QUrl &address : {refused, silent.url()}) {
        ActivityUploader uploader(address);
        uploader.setFinishDelayMs(10);
        // The 300 ms transfer timeout is what turns the silent server into a failure instead of an
        // endless wait.
        uploader.setTransferTimeoutMs(300);
        QSignalSpy finished(&uploader, &ActivityUploader::finished);
        uploader.send(one);
        ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; })) << qPrintable(address.toString());
        const auto outcome = finished.at(0).at(0).value<ActivityUploader::Outcome>();
        EXPECT_TRUE(outcome.confirmed.isEmpty());
        ASSERT_EQ(outcome.problems.size(), 1);
        EXPECT_EQ(outcome.problems[0].label, QStringLiteral("EDGE-01"));
        EXPECT_FALSE(outcome.firstError.isEmpty());
    }
    // Nothing to send finishes at once.
    ActivityUploader idle(refused);
    QSignalSpy finished(&idle, &ActivityUploader::finished);
    // Counted right after send with no wait, so an empty list emits finished synchronously.
    idle.send({});
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
} // namespace tessivar::test
