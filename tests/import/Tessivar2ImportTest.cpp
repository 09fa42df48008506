// Sessions copied from a synthetic previous-version store into a real document.
#include "mainwindow/DocumentFixture.h"
#include "support/OldStoreWriter.h"

#include "import/DocumentListSide.h"
#include "import/Tessivar2Color.h"
#include "import/Tessivar2Copy.h"
#include "import/Tessivar2Import.h"
#include "import/Tessivar2Layout.h"
#include "import/Tessivar2SessionModel.h"
#include "import/Tessivar2Store.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "model/ColorArchive.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tessivar::test {
namespace {

// Every old-store time and every expected time below is built in this zone, and the fixture gives
// it to the document.
const QTimeZone Berlin("Europe/Berlin");

QDateTime berlin(int y, int m, int d, int h, int min = 0)
{
    // A wall-clock time in Berlin. Minutes default to 0, and seconds are always 0.
    return QDateTime(QDate(y, m, d), QTime(h, min), Berlin);
}

QByteArray checksum(const QString &path)
{
    // SHA-256 of the file's bytes. Comparing it before and after shows that a file was not
    // written.
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// The old store of the import cases: four sessions over three old locations (one of them
// already in the document), two projects (one named like a flag label), an existing and a
// custom taxon, and a night over the change to summer time.
OldStoreContent surveyContent()
{
    OldStoreContent c;
    // Species rows name taxa by their index in c.taxa: 0 is this taxon, 1 is the custom one below.
    OldTaxon rfer{QStringLiteral("Rfer"), QStringLiteral("Rhinolophus"),
                  QStringLiteral("ferrumequinum"), QStringLiteral("Rhinolophidae"),
                  QStringLiteral("Old name"), {}, {}, {}, false};
    // The species and group colours are readable archives (red RGB and grey). The genus colour is
    // bytes that read() refuses, which the import test expects to end as an empty genus colour and
    // a "Taxon colours not imported" alert naming Xcus.
    OldTaxon custom{QStringLiteral("Xcus"), QStringLiteral("Xenus"), QStringLiteral("customus"),
                    QStringLiteral("Custom group"), QStringLiteral("Custom bat"),
                    Tessivar2Color::archive(QColor(255, 0, 0)),
                    Tessivar2Color::archive(QColor(128, 128, 128), true),
                    QByteArray("not a colour"), true};
    // No species row below uses index 2, and the import test expects exactly one new taxon.
    OldTaxon other{QStringLiteral("Ycus"), QStringLiteral("Yenus"), {}, {}, {}, {}, {}, {},
                   true};
    c.taxa = {rfer, custom, other};

    OldLocation pond;  // no comment, no country, Gauss-Krüger halves
    pond.locationName = QStringLiteral("Weiher");
    pond.city = QStringLiteral("Au");
    // Both halves end in .5, so the coordinate line shows rounding half to even: 4468124 rounds
    // up, 5333122 rounds down.
    pond.eastingGK = 4468123.5;
    pond.northingGK = 5333122.5;
    pond.latitude = 48.5;
    pond.longitude = 11.25;
    OldLocation wood;  // comment and country
    wood.locationName = QStringLiteral("Wald");
    wood.city = QStringLiteral("Berg");
    wood.comment = QStringLiteral("Nordhang");
    wood.country = QStringLiteral("Österreich");
    wood.eastingGK = 3500000.25;
    wood.northingGK = 5400000.75;
    OldLocation known;  // in the document already
    known.locationName = QStringLiteral("Alt");
    known.city = QStringLiteral("Stadt");
    known.comment = QStringLiteral("old comment");
    known.eastingGK = 1.0;
    known.northingGK = 2.0;
    OldLocation bare;  // no Gauss-Krüger values, no city
    bare.locationName = QStringLiteral("Feld");
    // Sessions name these by index: 0 pond, 1 wood, 2 known, 3 bare.
    c.locations = {pond, wood, known, bare};
    // Project indices are 0 for "Survey A" and 1 for "New". "New" is also the name of a flag label
    // in the document.
    c.projects = {QStringLiteral("Survey A"), QStringLiteral("New")};

    OldSession first;
    first.filecode = QStringLiteral("AA");
    first.sampledate = berlin(2019, 6, 1, 12);
    first.starttime = berlin(2019, 6, 1, 21, 30);
    first.stoptime = berlin(2019, 6, 2, 5, 15);
    first.sunset = berlin(2019, 6, 1, 21, 10);
    first.sunrise = berlin(2019, 6, 2, 5, 20);
    first.comment = QStringLiteral("first night");
    first.editor = QStringLiteral("E. Ditor");
    first.flagged = true;
    // Location 0 is the pond and project 0 is "Survey A".
    first.location = 0;
    first.project = 0;
    first.thresholdUI = QStringLiteral("-30 dB");
    first.clouds = QStringLiteral("2/8");
    OldRecording r1;
    r1.filename = QStringLiteral("AA_001.raw");
    r1.recordingTime = berlin(2019, 6, 1, 22, 0);
    r1.analyzedOn = berlin(2019, 6, 3, 9, 0);
    r1.resultsOn = berlin(2019, 6, 3, 9, 5);
    // The first two fields are the taxon index and the probability. 0.87 and 0.12 become "Rfer
    // 87%, Xcus 12%" in the recording's species cache.
    r1.species = {{0, 0.87, 0, {}, 0}, {1, 0.12, 1, QStringLiteral("Pre"), 0.5}};
    OldRecording r2;
    r2.filename = QStringLiteral("AA_002.raw");
    r2.recordingTime = berlin(2019, 6, 1, 23, 0);
    r2.marked = true;
    r2.species = {{1, 0.6, 0, {}, 0}};
    first.recordings = {r1, r2};

    OldSession second;  // same location, no comment, state names a flag label
    second.filecode = QStringLiteral("AB");
    second.sampledate = berlin(2019, 6, 2, 12);
    second.starttime = berlin(2019, 6, 2, 21, 30);
    second.stoptime = berlin(2019, 6, 3, 5, 0);
    // "Done" gives AB flag 0 and the comment line "Import-Status: Done".
    second.state = QStringLiteral("Done");
    second.location = 0;
    OldRecording r3;
    r3.filename = QStringLiteral("AB_001.raw");
    r3.recordingTime = berlin(2019, 6, 2, 22, 0);
    r3.species = {{-1, 0.4, 0, {}, 0}};  // a species row without taxon
    second.recordings = {r3};

    OldSession third;  // existing location; flagged and a state: the state wins
    third.filecode = QStringLiteral("AC");
    third.sampledate = berlin(2019, 3, 30, 12);
    third.starttime = berlin(2019, 3, 30, 20, 0);
    // 20:00 CET to 06:00 CEST is 9 real hours, not 10, and the import test checks exactly that.
    third.stoptime = berlin(2019, 3, 31, 6, 0);  // over the change to summer time
    third.flagged = true;
    third.state = QStringLiteral("Check!");
    third.location = 2;
    third.project = 1;

    OldSession fourth;  // wood and bare field
    fourth.filecode = QStringLiteral("AD");
    // Only a start time: no sample date, no project and no recordings.
    fourth.starttime = berlin(2019, 7, 1, 21, 0);
    fourth.location = 1;
    OldSession fifth;
    fifth.filecode = QStringLiteral("AE");
    fifth.starttime = berlin(2019, 7, 2, 21, 0);
    // The bare field has no city and no Gauss-Krüger values. Project 0 puts AE in "Survey A" with
    // AA.
    fifth.location = 3;
    fifth.project = 0;
    c.sessions = {first, second, third, fourth, fifth};
    return c;
}

// Fixture over a fresh document. SetUp fixes the zone and the current time so creation dates and
// project identifiers can be compared exactly. The helpers write old stores, run imports to their
// end and look records up by entity.
class Tessivar2ImportTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(Berlin.isValid());
        m_env->timeZone = Berlin;
        // The reference time that the expectations use for creation dates, project identifiers and
        // the last-import predicate.
        m_now = QDateTime(QDate(2024, 5, 10), QTime(10, 0), Berlin);
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        // Borrowed from m_doc and valid only while m_doc lives.
        m_context = m_doc->managedObjectContext();
    }

    QString oldStore(const OldStoreContent &content, const OldStoreOptions &options = {},
                     const QString &name = QStringLiteral("Tessivar2.tvrsql"))
    {
        const QString path = m_dir.filePath(name);
        const Status written = writeOldStore(path, content, options);
        // A failed write is only reported, so the path is still returned and opening it is
        // expected to fail.
        EXPECT_TRUE(written.ok()) << written.errorMessage().toStdString();
        return path;
    }

    // Runs the whole import of `sessions` (all when empty) and waits for its end.
    Result<Tessivar2Copy::Outcome> importAll(Tessivar2Import &import, QList<qint64> sessions = {})
    {
        // An empty list means every session, in the order the store lists them.
        if (sessions.isEmpty())
            sessions = keysOf(import);
        // startImport only starts the work. Its result arrives through the finished signal.
        EXPECT_TRUE(import.startImport(sessions));
        return waitForEnd(import);
    }

    static QList<qint64> keysOf(Tessivar2Import &import)
    {
        return keysOf(*import.store());
    }
    static QList<qint64> keysOf(const Tessivar2Store &store)
    {
        // Keys in the store's listing order, which the list test shows to be oldest start first.
        QList<qint64> keys;
        const auto rows = store.sessions();
        EXPECT_TRUE(rows.ok());
        for (const auto &row : rows.value())
            keys << row.pk;
        return keys;
    }

    static Result<Tessivar2Copy::Outcome> waitForEnd(Tessivar2Import &import)
    {
        // Stays empty if finished never arrives.
        std::optional<Result<Tessivar2Copy::Outcome>> outcome;
        // A local event loop delivers the finished signal and any queued work while the test
        // waits.
        QEventLoop loop;
        const auto connection = QObject::connect(
            &import, &Tessivar2Import::finished, &loop,
            [&](const Result<Tessivar2Copy::Outcome> &result) {
                outcome = result;
                loop.quit();
            });
        // A 60 s limit makes a hung import fail the test instead of blocking it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        // The lambda captures loop and outcome by reference, so the connection must not outlive
        // this frame.
        QObject::disconnect(connection);
        if (!outcome)
            return Error(QStringLiteral("the import did not end"));
        return *outcome;
    }

    template <typename T>
    QList<T *> all(const QString &entity)
    {
        QList<T *> list;
        // Every object of the entity in the shared context. The static_cast relies on the entity
        // name matching T.
        const auto found = m_context->fetch(FetchRequest(entity));
        EXPECT_TRUE(found.ok());
        for (ManagedObject *o : found.value())
            list << static_cast<T *>(o);
        return list;
    }
    Session *sessionCoded(const QString &code)
    {
        for (Session *s : all<Session>(Session::EntityName))
            if (s->filecode() == code)
                return s;
        return nullptr;
    }
    Group *groupNamed(const QString &name, bool project)
    {
        for (Group *g : all<Group>(Group::EntityName))
            if (g->name() == name && g->isProject().value_or(false) == project)
                return g;
        return nullptr;
    }

    std::unique_ptr<EVDocument> m_doc;
    ObjectContext *m_context = nullptr;
};

} // namespace
} // namespace tessivar::test


namespace tessivar::test {
namespace {

// Old dates are seconds since 2001-01-01 00:00 UTC and may be negative or fractional. Berlin 01:59
// CET is 00:59 UTC and 03:00 CEST is 01:00 UTC, so the two cases across the change are 60 s apart
// although their wall times are 61 minutes apart.
TEST(Tessivar2Layout, DatesRoundTripFromSecondsSince2001IncludingADaylightSavingNight)
{
    const struct {
        const char *name;
        QDateTime date;
        double seconds;
    } cases[] = {
        {"reference", QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()), 0},
        {"before it", QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59), QTimeZone::utc()), -1},
        {"before the change", berlin(2019, 3, 31, 1, 59), 575686740},
        {"after the change, one minute later", berlin(2019, 3, 31, 3, 0), 575686800},
        {"fractions", QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc()), 1.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(oldStoreSeconds(c.date), c.seconds);
        // This compares instants. The next check adds that the Berlin wall time survives as well.
        EXPECT_EQ(Tessivar2Layout::dateFromStore(c.seconds), c.date);
        EXPECT_EQ(Tessivar2Layout::dateFromStore(c.seconds).toTimeZone(Berlin).time(),
                  c.date.toTimeZone(Berlin).time());
    }
    // A null value gives an invalid date, not the reference date.
    EXPECT_FALSE(Tessivar2Layout::dateFromStore(QVariant()).isValid());
}

// The line is "R" easting ";H" northing, each rounded to a whole number half to even. For example,
// 4468123.5 → 4468124, 5333122.5 → 5333122, 0.5 → 0 and 5400000.75 → 5400001. Text holding a
// number is accepted. A missing value on either side gives an empty string.
TEST(Tessivar2Copy, GaussKruegerLineIsWholeNumbersRoundedHalfToEven)
{
    EXPECT_EQ(Tessivar2Copy::gaussKruegerLine(4468123.5, 5333122.5), "R4468124;H5333122");
    EXPECT_EQ(Tessivar2Copy::gaussKruegerLine(3500000.25, 5400000.75), "R3500000;H5400001");
    EXPECT_EQ(Tessivar2Copy::gaussKruegerLine(QStringLiteral("12345678"), 0.5), "R12345678;H0");
    EXPECT_EQ(Tessivar2Copy::gaussKruegerLine(QVariant(), 5.0), QString());
    EXPECT_EQ(Tessivar2Copy::gaussKruegerLine(5.0, QVariant()), QString());
}

// archive() and read() round-trip an RGB colour and one archived with the grey flag. Empty bytes
// are no error but give an invalid colour. Both unreadable byte strings are errors.
TEST(Tessivar2Color, ReadsArchivedRgbAndGreyAndRefusesTheRest)
{
    auto rgb = Tessivar2Color::read(Tessivar2Color::archive(QColor(255, 0, 0)), "x");
    ASSERT_TRUE(rgb.ok());
    EXPECT_EQ(rgb->name(), "#ff0000");
    auto grey = Tessivar2Color::read(Tessivar2Color::archive(QColor(128, 128, 128), true), "x");
    ASSERT_TRUE(grey.ok());
    EXPECT_EQ(grey->name(), "#808080");
    EXPECT_FALSE(Tessivar2Color::read({}, "x")->isValid());
    EXPECT_FALSE(Tessivar2Color::read("not a colour", "x").ok());
    EXPECT_FALSE(Tessivar2Color::read("bplist00garbage", "x").ok());
}

TEST_F(Tessivar2ImportTest, ListsTheOldSessionsOldestFirstWithLocationAndRecordingCount)
{
    Tessivar2Import import(*m_doc, nullptr);
    ASSERT_TRUE(import.openStore(oldStore(surveyContent())).ok());
    Tessivar2SessionModel model;
    // Cells follow the given zone and the en_GB locale, so dates read dd/MM/yyyy HH:mm.
    model.setDisplay(Berlin, QLocale(QLocale::English, QLocale::UnitedKingdom));
    model.setSessions(*import.store()->sessions());
    // Rows are sorted by start time, so AC, which began on 30 March, comes first. The location
    // column is "name, city", so Feld, which has no city, reads "Feld, ".
    ASSERT_EQ(model.rowCount(), 5);
    const auto cell = [&](int row, int column) {
        return model.index(row, column).data().toString();
    };
    // The night over the change to summer time started first.
    EXPECT_EQ(cell(0, Tessivar2SessionModel::FilecodeColumn), "AC");
    EXPECT_EQ(cell(0, Tessivar2SessionModel::DateColumn), "30/03/2019 20:00");
    EXPECT_EQ(cell(0, Tessivar2SessionModel::LocationColumn), "Alt, Stadt");
    EXPECT_EQ(cell(1, Tessivar2SessionModel::FilecodeColumn), "AA");
    EXPECT_EQ(cell(1, Tessivar2SessionModel::RecordingsColumn), "2");
    EXPECT_EQ(cell(4, Tessivar2SessionModel::LocationColumn), "Feld, ");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Date");
}

// One import of the whole old store, then one check per rule.
TEST_F(Tessivar2ImportTest, CopiesSessionsWithTheirLocationsTaxaProjectsAndFlags)
{
    // A location the document knows, and a flag label named "Flagged".
    Location *known = Location::insert(*m_context);
    // Same name and city as the old location "Alt", "Stadt", but a different comment. The import
    // must use this record and keep "mine".
    known->setLocationName(QStringLiteral("Alt"));
    known->setCity(QStringLiteral("Stadt"));
    known->setComment(QStringLiteral("mine"));
    // Renames the label with identifier "6" from "Marked" to "Flagged". The checks then expect AA,
    // flagged with no state, on flag 6 with the comment line "Import-Marked: Flagged".
    for (Group *g : all<Group>(Group::EntityName))
        if (g->identifier() == QLatin1String("6") && g->name() == QLatin1String("Marked"))
            g->setName(QStringLiteral("Flagged"));
    // Saved so that nothing is pending. isDocumentEdited() afterwards then shows that the import
    // saved its own changes.
    ASSERT_TRUE(m_doc->save().ok());
    const qint64 locationsBefore = all<Location>(Location::EntityName).size();
    const qint64 taxaBefore = all<Taxon>(Taxon::EntityName).size();

    const QString path = oldStore(surveyContent());
    // Taken before the import and compared after it, to show the old store was not written.
    const QByteArray before = checksum(path);
    DocumentListSide list(*m_doc);
    Tessivar2Import import(*m_doc, &list);
    ASSERT_TRUE(import.openStore(path).ok());
    // Old rows are listed oldest first: AC, AA, AB, AD, AE; import them in another order.
    const QList<qint64> keys = keysOf(import);
    // The listing order is AC, AA, AB, AD, AE. This passes AA, AB, AC, AD, AE, so the results must
    // not depend on key order.
    auto outcome = importAll(import, {keys[1], keys[2], keys[0], keys[3], keys[4]});
    ASSERT_TRUE(outcome.ok()) << outcome.errorMessage().toStdString();
    EXPECT_EQ(import.importCount(), 5);
    EXPECT_EQ(checksum(path), before);
    EXPECT_FALSE(m_doc->isDocumentEdited());  // merged and saved

    Session *aa = sessionCoded("AA"), *ab = sessionCoded("AB"), *ac = sessionCoded("AC");
    Session *ad = sessionCoded("AD"), *ae = sessionCoded("AE");
    ASSERT_TRUE(aa && ab && ac && ad && ae);
    Group *surveyA = groupNamed("Survey A", true);
    Group *newProject = groupNamed("New", true);

    // Each check is a lambda, so an ASSERT inside one returns only from that lambda and the later
    // checks still run. SCOPED_TRACE names the check that failed.
    const std::vector<std::pair<const char *, std::function<void()>>> checks = {
        {"two sessions at one location share one new location", [&] {
             ASSERT_NE(aa->myLocation(), nullptr);
             EXPECT_EQ(aa->myLocation(), ab->myLocation());
             // Pond, wood and bare are new. Known matches the document's location.
             EXPECT_EQ(all<Location>(Location::EntityName).size(), locationsBefore + 3);
         }},
        {"an existing location is reused unchanged", [&] {
             EXPECT_EQ(ac->myLocation(), known);
             EXPECT_EQ(known->comment(), "mine");
         }},
        {"a comment without text is the coordinate line alone", [&] {
             // The pond has no comment. The .5 halves are rounded half to even.
             EXPECT_EQ(aa->myLocation()->comment(), "R4468124;H5333122");
         }},
        {"a comment with text gets the coordinate line after a line break", [&] {
             // 3500000.25 rounds down and 5400000.75 rounds up.
             EXPECT_EQ(ad->myLocation()->comment(), "Nordhang\nR3500000;H5400001");
             EXPECT_EQ(ad->myLocation()->country(), "Österreich");
         }},
        {"no Gauss-Krüger values, no line; a missing city is empty", [&] {
             EXPECT_TRUE(ae->myLocation()->comment().isEmpty());
             EXPECT_TRUE(ae->myLocation()->city().isEmpty());
         }},
        {"a location without country is in Deutschland", [&] {
             EXPECT_EQ(aa->myLocation()->country(), "Deutschland");
             EXPECT_EQ(aa->myLocation()->latitude(), "48.5");
         }},
        {"a custom taxon is made once, top level, and announced once", [&] {
             // Only Xcus is made, although Ycus is custom too. A second alert would mean a
             // duplicate announcement.
             EXPECT_EQ(all<Taxon>(Taxon::EntityName).size(), taxaBefore + 1);
             int alerts = 0;
             for (const ImportAlert &a : outcome->alerts)
                 alerts += a.title == "Custom taxon added";
             EXPECT_EQ(alerts, 1);
             Taxon *custom = nullptr;
             for (Taxon *t : all<Taxon>(Taxon::EntityName))
                 if (t->abbrev() == "Xcus")
                     custom = t;
             ASSERT_NE(custom, nullptr);
             EXPECT_EQ(custom->parent(), nullptr);
             EXPECT_EQ(custom->IDStep1(), "Xcus");
             EXPECT_TRUE(custom->canDelete().value_or(false));
             EXPECT_EQ(ColorArchive::readColor(custom->speciesColor())->name(), "#ff0000");
             EXPECT_EQ(ColorArchive::readColor(custom->groupColor())->name(), "#808080");
             EXPECT_TRUE(custom->genusColor().isEmpty());
             // The colour alert comes after the others and names the taxon whose genus colour
             // could not be read.
             EXPECT_EQ(outcome->alerts.last().title, "Taxon colours not imported");
             EXPECT_TRUE(outcome->alerts.last().text.contains("Xcus"));
         }},
        {"a project named like a flag label gets a project group", [&] {
             ASSERT_NE(newProject, nullptr);
             EXPECT_EQ(ac->project(), "New");
             EXPECT_EQ(ac->projectID(), newProject->identifier());
             ASSERT_NE(groupNamed("New", false), nullptr);  // the flag label stays
             EXPECT_EQ(newProject->myParent()->identifier(), "projects");
             // A new project group takes the largest sort value.
             EXPECT_EQ(newProject->sortBy(), std::numeric_limits<qint64>::max());
             auto filter = unarchivePredicate(newProject->filterPredicate());
             ASSERT_TRUE(filter.ok());
             // The filter selects sessions whose projectID equals the new identifier, written in
             // quotes.
             EXPECT_EQ(filter->format(),
                       QStringLiteral("projectID == \"%1\"").arg(newProject->identifier()));
         }},
        {"project identifiers come from times 10 s apart", [&] {
             ASSERT_NE(surveyA, nullptr);
             // Identifiers derive from m_now and the project's index in the old list, so they can
             // be recomputed here. AA and AE, both in project 0, share one identifier.
             EXPECT_EQ(surveyA->identifier(), Tessivar2Copy::projectIdentifier(m_now, 0));
             EXPECT_EQ(newProject->identifier(), Tessivar2Copy::projectIdentifier(m_now, 1));
             EXPECT_NE(surveyA->identifier(), newProject->identifier());
             EXPECT_EQ(aa->projectID(), surveyA->identifier());
             EXPECT_EQ(ae->projectID(), surveyA->identifier());
         }},
        {"the state names the flag, over the old flag", [&] {
             EXPECT_EQ(aa->flagged(), 6);  // flagged, label "Flagged"
             EXPECT_EQ(ab->flagged(), 0);  // state "Done", not flagged
             EXPECT_EQ(ac->flagged(), 1);  // flagged and "Check!"
             EXPECT_EQ(ad->flagged(), 7);  // neither: no flag
         }},
        {"comment lines", [&] {
             // The old comment comes first, then the status line ("No state" when the state is
             // empty) and the marked line ("---" when not flagged). An empty old comment leaves
             // the text starting with a line break.
             EXPECT_EQ(aa->comment(),
                       "first night\nImport-Status: No state\nImport-Marked: Flagged");
             EXPECT_EQ(ab->comment(), "\nImport-Status: Done\nImport-Marked: ---");
         }},
        {"dates round-trip, the night over the change to summer time too", [&] {
             EXPECT_EQ(ac->starttime(), berlin(2019, 3, 30, 20, 0));
             EXPECT_EQ(ac->stoptime(), berlin(2019, 3, 31, 6, 0));
             EXPECT_EQ(ac->starttime().secsTo(ac->stoptime()), 9 * 3600);
             EXPECT_EQ(aa->myDetails()->sunset(), berlin(2019, 6, 1, 21, 10));
             // The creation date is the import time, not the old sample date.
             EXPECT_EQ(aa->creationdate(), m_now);
         }},
        {"details, recordings and species with their caches", [&] {
             EXPECT_EQ(aa->myDetails()->thresholdUI(), "-30 dB");
             EXPECT_EQ(aa->myDetails()->clouds(), "2/8");
             EXPECT_EQ(aa->recordingsCount(), 2);
             EXPECT_EQ(aa->editor(), "E. Ditor");
             QList<Recording *> recordings = aa->myRecordings();
             // Sorted by file name, so the indices below refer to AA_001 and AA_002.
             std::sort(recordings.begin(), recordings.end(), [](auto *a, auto *b) {
                 return a->filename() < b->filename();
             });
             ASSERT_EQ(recordings.size(), 2);
             // Each species appears as its abbreviation and whole percent, joined with ", ".
             EXPECT_EQ(recordings[0]->speciesCache(), "Rfer 87%, Xcus 12%");
             EXPECT_EQ(recordings[0]->speciesCount(), 2);
             EXPECT_EQ(recordings[0]->resultsOn(), berlin(2019, 6, 3, 9, 5));
             EXPECT_EQ(recordings[0]->recordingTime(), berlin(2019, 6, 1, 22, 0));
             EXPECT_TRUE(recordings[1]->marked().value_or(false));
             const QList<Recording *> abRecordings = ab->myRecordings();
             ASSERT_EQ(abRecordings.size(), 1);
             ASSERT_EQ(abRecordings[0]->mySpecies().size(), 1);
             // The species row with taxon index −1 is copied without a taxon rather than dropped.
             EXPECT_EQ(abRecordings[0]->mySpecies()[0]->myTaxon(), nullptr);
         }},
        {"the new sessions are the last import and the selection", [&] {
             // All five imported sessions are selected, and the last-import group filters on the
             // import time.
             EXPECT_EQ(m_doc->selectedSessions().size(), 5);
             auto filter = unarchivePredicate(m_doc->lastImport()->filterPredicate());
             ASSERT_TRUE(filter.ok());
             EXPECT_EQ(filter->format(),
                       SessionSetBuilder::predicateForLastImport(m_now).format());
         }},
    };
    for (const auto &[name, check] : checks) {
        SCOPED_TRACE(name);
        check();
    }
}

TEST_F(Tessivar2ImportTest, ReadsAStoreInWalModeWithoutTouchingIt)
{
    OldStoreOptions wal;
    wal.wal = true;
    const QString path = oldStore(surveyContent(), wal);
    // The writer leaves the -wal file beside the store, so the import meets the store together
    // with its log.
    ASSERT_TRUE(QFileInfo::exists(path + "-wal"));
    // Bytes of every file in the folder, compared afterwards for the store and its two companion
    // files.
    const QMap<QString, QByteArray> before = folderSnapshot(m_dir.path());
    Tessivar2Import import(*m_doc, nullptr);
    ASSERT_TRUE(import.openStore(path).ok());
    ASSERT_EQ(import.store()->sessions()->size(), 5);
    auto outcome = importAll(import);
    ASSERT_TRUE(outcome.ok()) << outcome.errorMessage().toStdString();
    EXPECT_EQ(outcome->sessions.size(), 5);
    const QMap<QString, QByteArray> after = folderSnapshot(m_dir.path());
    for (const QString &name : {QStringLiteral("Tessivar2.tvrsql"),
                                QStringLiteral("Tessivar2.tvrsql-wal"),
                                QStringLiteral("Tessivar2.tvrsql-shm")})
        EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
}

// A second import of the same sessions reuses the records of the first: no second
// location, taxon or project.
TEST_F(Tessivar2ImportTest, ASecondRunReusesLocationsTaxaAndProjects)
{
    const QString path = oldStore(surveyContent());
    {
        // Scoped so the first import is gone before the second one opens the same file.
        Tessivar2Import import(*m_doc, nullptr);
        ASSERT_TRUE(import.openStore(path).ok());
        ASSERT_TRUE(importAll(import).ok());
    }
    const auto locations = all<Location>(Location::EntityName).size();
    const auto taxa = all<Taxon>(Taxon::EntityName).size();
    const auto groups = all<Group>(Group::EntityName).size();
    Tessivar2Import again(*m_doc, nullptr);
    ASSERT_TRUE(again.openStore(path).ok());
    auto outcome = importAll(again);
    ASSERT_TRUE(outcome.ok());
    // The counters of records made. Every location, taxon and project is found from the first run.
    EXPECT_EQ(outcome->locationsMade + outcome->taxaMade + outcome->projectsMade, 0);
    EXPECT_TRUE(outcome->alerts.isEmpty());
    EXPECT_EQ(all<Location>(Location::EntityName).size(), locations);
    EXPECT_EQ(all<Taxon>(Taxon::EntityName).size(), taxa);
    EXPECT_EQ(all<Group>(Group::EntityName).size(), groups);
    // Sessions themselves are copied again on each run: 5 plus 5.
    EXPECT_EQ(all<Session>(Session::EntityName).size(), 10);
}

// A cancel during the sessions leaves none of them; the shared records of phase 1 stay.
TEST_F(Tessivar2ImportTest, CancelledCopyRollsBackTheWholeSessionPhase)
{
    const QString path = oldStore(surveyContent());
    // Calls the copy directly, without Tessivar2Import, so a cancellation token and a progress
    // callback can be passed.
    auto opened = Tessivar2Store::open(path);
    ASSERT_TRUE(opened.ok());
    const QList<qint64> keys = keysOf(**opened);
    CancellationSource source;
    Tessivar2Copy::Options options;
    options.now = m_now;
    // Cancelled after the second session was made.
    auto outcome = Tessivar2Copy::run(**opened, m_doc->store(), keys, options, source.token(),
                                      [&](const QString &text, int done, int) {
                                          // Progress reports the phase text and a done count. The
                                          // cancel fires once the sessions phase reports two done.
                                          if (text == Tessivar2Copy::ImportingData && done == 2)
                                              source.cancel();
                                      });
    ASSERT_FALSE(outcome.ok());
    // The error carries the cancel code, not a general failure.
    EXPECT_EQ(outcome.error().code, Tessivar2Copy::CancelledCode);
    // Lets queued events run before the document is queried.
    QCoreApplication::processEvents();
    EXPECT_EQ(all<Session>(Session::EntityName).size(), 0);
    EXPECT_EQ(all<Recording>(Recording::EntityName).size(), 0);
    // The document had no locations, so all four old ones were made in the first phase and kept.
    EXPECT_EQ(all<Location>(Location::EntityName).size(), 4);  // phase 1 stays
}

// make writes the bad file at path and may place helper files in folder. expected is a phrase the
// error message must contain.
struct BadStore {
    const char *name;
    std::function<void(const QString &path, const QString &folder)> make;
    const char *expected;  // part of the message
};

TEST_F(Tessivar2ImportTest, BadStoresAreRefusedNamingTheFileAndLeftUnchanged)
{
    const auto content = surveyContent();
    const std::vector<BadStore> cases = {
        {"not SQLite", [](const QString &p, const QString &) {
             writeBytes(p, "Tessivar 2 was here, but this is text.\n");
         }, "not an SQLite database"},
        {"empty", [](const QString &p, const QString &) { writeBytes(p, {}); }, "empty"},
        {"truncated", [&](const QString &p, const QString &folder) {
             // A whole store is written beside the bad file, then only its first 3000 bytes are
             // copied.
             const QString whole = folder + "/whole.tvrsql";
             ASSERT_TRUE(writeOldStore(whole, content).ok());
             writeBytes(p, fileBytes(whole).left(3000));
         }, "damaged"},
        {"the current version's own database", [this](const QString &p, const QString &) {
             // The current document's own file is SQLite but lacks the old layout's Z_PRIMARYKEY
             // table.
             ASSERT_TRUE(QFile::copy(m_doc->filePath(), p));
         }, "Z_PRIMARYKEY is missing"},
        {"no ZRECORDING table", [&](const QString &p, const QString &) {
             OldStoreOptions o;
             o.dropTable = "ZRECORDING";
             ASSERT_TRUE(writeOldStore(p, content, o).ok());
         }, "the table ZRECORDING is missing"},
        {"no ZRECORDINGTIME column", [&](const QString &p, const QString &) {
             OldStoreOptions o;
             o.dropColumn = "ZRECORDING.ZRECORDINGTIME";
             ASSERT_TRUE(writeOldStore(p, content, o).ok());
         }, "the column ZRECORDINGTIME of the table ZRECORDING is missing"},
    };
    // Saved first so the checksum stands for the file at rest.
    ASSERT_TRUE(m_doc->save().ok());
    const QByteArray documentBefore = checksum(m_doc->filePath());
    int n = 0;
    for (const BadStore &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so no case's files reach another.
        const QString folder = m_dir.filePath(QStringLiteral("bad%1").arg(n++));
        QDir().mkpath(folder);
        const QString path = folder + "/Old.tvrsql";
        c.make(path, folder);
        const QByteArray before = checksum(path);
        Tessivar2Import import(*m_doc, nullptr);
        const Status opened = import.openStore(path);
        ASSERT_FALSE(opened.ok());
        // The message names the file by its base name in curly quotes.
        EXPECT_TRUE(opened.errorMessage().contains("“Old.tvrsql”"))
            << opened.errorMessage().toStdString();
        EXPECT_TRUE(opened.errorMessage().contains(QString::fromUtf8(c.expected)))
            << opened.errorMessage().toStdString();
        // A refused open keeps no store.
        EXPECT_EQ(import.store(), nullptr);
        EXPECT_EQ(checksum(path), before);
        // No rollback journal is left beside the file.
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    }
    EXPECT_EQ(checksum(m_doc->filePath()), documentBefore);
    EXPECT_EQ(all<Session>(Session::EntityName).size(), 0);
}

// Another process in the middle of writing the old store: refused, file unchanged.
TEST_F(Tessivar2ImportTest, AStoreLockedByAWriterIsRefused)
{
    const QString path = oldStore(surveyContent());
    const QByteArray before = checksum(path);
    // ready carries the child's report of whether it got the lock. release tells the child to end.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens the store read-write and holds an exclusive transaction that it never
    // commits.
    if (child == 0) {
        sqlite3 *db = nullptr;
        char byte = 0;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK
            && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            byte = 1;
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);  // until the parent is done
        // _exit skips the cleanup of the child's copy of the test process.
        _exit(0);  // the exclusive lock goes with the process, nothing written
    }
    char locked = 0;
    // Blocks until the child has tried. A 0 byte means it could not lock, and the test stops.
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    Tessivar2Import import(*m_doc, nullptr);
    const Status opened = import.openStore(path);
    // The release is written only after openStore has returned, so the lock is held for the whole
    // open attempt.
    const char done = 1;
    (void)!write(release[1], &done, 1);
    // The child is reaped before the assertions, so a failing assertion leaves no child waiting.
    waitpid(child, nullptr, 0);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.errorMessage().contains("“Tessivar2.tvrsql”"));
    EXPECT_TRUE(opened.errorMessage().contains("locked"));
    EXPECT_EQ(checksum(path), before);
}

// Runs SQL on an old store file, to give it what the writer never writes.
void alterOldStore(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // An ASSERT in this void helper returns from the helper only, and the caller carries on.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    char *message = nullptr;
    // sqlite3_exec runs each statement of the script in turn, stops at the first error and puts
    // its text in message.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    // sqlite3_free accepts a null pointer when no error occurred.
    sqlite3_free(message);
    sqlite3_close(db);
}

// The rows the copy writes as the file holds them, each value with its storage class and
// every bit of it: records read some values coarser than they are stored (a float column
// is read as float), so the file is compared, not the records.
QStringList copiedRows(const QString &path)
{
    QStringList lines;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    // The tables the copy writes. Z_PK order makes two listings line up row by row.
    for (const char *table : {"Session", "SessionDetails", "Recording", "Species"}) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = QByteArray("SELECT * FROM \"") + table + "\" ORDER BY Z_PK";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                QString value = QString::fromUtf8(sqlite3_column_name(statement, i)) + '=';
                // Integers are written plainly, NULL as "NULL", and text or blobs as their storage
                // class number and hex bytes. The text "text" therefore reads "3:74657874".
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER: value += QString::number(sqlite3_column_int64(statement, i)); break;
                case SQLITE_FLOAT:
                    // 17 significant digits tell every double apart, so a float rounded
                    // differently shows up, marked with "r".
                    value += QString::number(sqlite3_column_double(statement, i), 'g', 17) + 'r';
                    break;
                case SQLITE_NULL: value += "NULL"; break;
                default:  // text and blobs as bytes
                    value += QStringLiteral("%1:%2").arg(sqlite3_column_type(statement, i)).arg(
                        QString::fromLatin1(
                            QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, i)),
                                       sqlite3_column_bytes(statement, i))
                                .toHex()));
                }
                values << value;
            }
            lines << QString::fromLatin1(table) + ' ' + values.join("; ");
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return lines;
}

// Old values of every storage class in every copied column: the quick conversions must
// give exactly what the general one gives, so the two runs leave identical records.
TEST_F(Tessivar2ImportTest, QuickConversionsGiveWhatTheGeneralConversionGives)
{
    OldStoreContent content = surveyContent();
    // Sixteen extra recordings, each with one species row. The file names odd_0 to odd_15 carry
    // the index that the SQL reads back.
    for (int i = 0; i < 16; ++i) {
        OldRecording r;
        r.filename = QStringLiteral("odd_%1.raw").arg(i);
        r.recordingTime = berlin(2019, 6, 1, 22, i);
        r.species = {{0, 0.5, 1, QStringLiteral("P"), 0.25}};
        content.sessions[0].recordings << r;
    }
    const QString path = oldStore(content);
    // The temp table holds values of each storage class under keys 0 to 15. Recording i gets value
    // (i + k) % 16 in its k-th column, so over 16 recordings each column sees all 16 values.
    // substr(ZFILENAME, 5) of "odd_3.raw" is "3.raw", which CAST reads as 3. The SET expressions
    // see the row's old file name, so the later columns still find the index. The temp table lives
    // only in this connection and is not written to the file.
    alterOldStore(path, R"(
        CREATE TEMP TABLE odd (n INTEGER PRIMARY KEY, v);
        INSERT INTO odd VALUES (0, NULL), (1, ''), (2, 'text'), (3, '7'), (4, ' 8 '), (5, '2.5'),
            (6, 42), (7, -3), (8, 0), (9, 2.5), (10, 1e13), (11, 5e300), (12, x'00ff'), (13, x''),
            (14, 600000000.1234567), (15, -0.0125);
        UPDATE ZRECORDING SET
            ZFILENAME = (SELECT v FROM odd WHERE n = CAST(substr(ZFILENAME, 5) AS INTEGER)),
            ZCOMMENT = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 1) % 16),
            ZANALYZEDON = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 2) % 16),
            ZRESULTSON = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 3) % 16),
            ZCALLCOUNT = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 4) % 16),
            ZLENGTH = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 5) % 16),
            ZRECORDINGTIME = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 6) % 16),
            ZPERCENTNIGHT = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 7) % 16),
            ZMARKED = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 8) % 16),
            ZRECORDINGTYPE = (SELECT v FROM odd WHERE n = (CAST(substr(ZFILENAME, 5) AS INTEGER) + 9) % 16)
        WHERE ZFILENAME LIKE 'odd\_%' ESCAPE '\';
        UPDATE ZSPECIES SET
            ZORDERBY = (SELECT v FROM odd WHERE n = ZMYRECORDING % 16),
            ZPRENAME = (SELECT v FROM odd WHERE n = (ZMYRECORDING + 1) % 16),
            ZPREPROB = (SELECT v FROM odd WHERE n = (ZMYRECORDING + 2) % 16),
            ZPROB = (SELECT v FROM odd WHERE n = (ZMYRECORDING + 3) % 16)
        WHERE ZPRENAME = 'P';
    )");
    auto opened = Tessivar2Store::open(path);
    ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();

    QStringList listings[2];
    // Runs once with quickValues and once without, each into its own new document. listings is
    // indexed by the bool as 0 and 1.
    for (const bool quick : {true, false}) {
        auto document = create(quick ? QStringLiteral("Quick.tvr3sql")
                                     : QStringLiteral("General.tvr3sql"));
        ASSERT_NE(document, nullptr);
        Tessivar2Copy::Options options;
        options.now = m_now;
        options.quickValues = quick;
        auto outcome =
            Tessivar2Copy::run(**opened, document->store(), keysOf(**opened), options);
        ASSERT_TRUE(outcome.ok()) << outcome.errorMessage().toStdString();
        listings[quick] = copiedRows(document->filePath());
    }
    // More than 30 rows, so the comparison covers the odd recordings and not just near-empty
    // tables.
    EXPECT_GT(listings[true].size(), 30);
    EXPECT_EQ(listings[true], listings[false]);
    // A few of the general conversion's answers, lest both go wrong alike.
    const QString all = listings[true].join(QLatin1Char('\n'));
    // The text '7' in the call-count column becomes the integer 7. The text "text" as a file name
    // stays text, class 3. A probability of 0.4 comes back as its float value widened to double.
    EXPECT_TRUE(all.contains(QStringLiteral("callCount=7;"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("filename=3:%1;").arg(QString::fromLatin1(QByteArray("text").toHex()))));
    EXPECT_TRUE(all.contains(QStringLiteral("prob=0.40000000596046448r;")));  // rounded to float
}

// Sessions whose recordings lie between each other's, or scattered over the file, or in
// one block with gaps: each recording lands in its own session with its own species.
TEST_F(Tessivar2ImportTest, InterleavedAndScatteredSessionsKeepTheirOwnRows)
{
    OldStoreContent content;
    // The survey taxa, so species indices 0 and 1 have taxa.
    content.taxa = surveyContent().taxa;
    const QStringList codes{QStringLiteral("BB"), QStringLiteral("AA"), QStringLiteral("CC"),
                            QStringLiteral("DD")};
    for (const QString &code : codes) {
        OldSession session;
        session.filecode = code;
        // One day apart: BB on 1 June, AA on 2, CC on 3 and DD on 4.
        session.starttime = berlin(2019, 6, 1 + int(content.sessions.size()), 21);
        content.sessions << session;
    }
    // All recordings are written to BB, then some move: AA gets three far apart, CC takes
    // every other one of a stretch, so each range holds the others' rows.
    for (int i = 0; i < 300; ++i) {
        OldRecording r;
        r.filename = QStringLiteral("r%1.raw").arg(i + 1);
        r.recordingTime = berlin(2019, 6, 1, 22).addSecs(i);
        // i % 3 species rows (0, 1 or 2), with probability (i % 97 + k) / 100.
        for (int k = 0; k < i % 3; ++k)
            r.species << OldSpecies{k, double(i % 97 + k) / 100.0, k, {}, 0};
        content.sessions[i < 295 ? 0 : 3].recordings << r;  // DD: five in one block
    }
    const QString path = oldStore(content);
    // The keys address the recordings by Z_PK. Rows 1, 150 and 290 move to AA and the even rows 20
    // to 80, 31 of them, move to CC. Row 200 is then deleted.
    alterOldStore(path, R"(
        UPDATE ZRECORDING SET ZMYSESSION = (SELECT Z_PK FROM ZSESSION WHERE ZFILECODE = 'AA')
            WHERE Z_PK IN (1, 150, 290);
        UPDATE ZRECORDING SET ZMYSESSION = (SELECT Z_PK FROM ZSESSION WHERE ZFILECODE = 'CC')
            WHERE Z_PK BETWEEN 20 AND 80 AND Z_PK % 2 = 0;
        DELETE FROM ZRECORDING WHERE Z_PK = 200;
    )");
    // What the old file says: per recording its session and its species' probabilities.
    QMap<QString, QString> expected;
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT r.ZFILENAME, s.ZFILECODE, sp.ZPROB FROM ZRECORDING r "
                                     "JOIN ZSESSION s ON s.Z_PK = r.ZMYSESSION "
                                     "LEFT JOIN ZSPECIES sp ON sp.ZMYRECORDING = r.Z_PK "
                                     "ORDER BY r.Z_PK, sp.Z_PK",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        // Keyed by file name. A recording without species has one joined row with a NULL
        // probability and adds none.
        QMap<QString, std::pair<QString, QStringList>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto &[code, probabilities] = rows[QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))];
            code = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
            if (sqlite3_column_type(statement, 2) != SQLITE_NULL)
                probabilities << QString::number(
                    std::round(sqlite3_column_double(statement, 2) * 100), 'f', 1);
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            expected[it.key()] = QStringLiteral("%1 %2 [%3]")
                                     .arg(it->first)
                                     .arg(it->second.size())
                                     .arg(it->second.join(QLatin1Char(',')));
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // 300 rows minus the deleted one.
    ASSERT_EQ(expected.size(), 299);  // one deleted

    Tessivar2Import import(*m_doc, nullptr);
    ASSERT_TRUE(import.openStore(path).ok());
    auto outcome = importAll(import);
    ASSERT_TRUE(outcome.ok()) << outcome.errorMessage().toStdString();
    QMap<QString, QString> copied;
    for (Recording *recording : all<Recording>(Recording::EntityName)) {
        QList<Species *> species = recording->mySpecies();
        // Sorted by key to match ORDER BY sp.Z_PK on the old side.
        std::sort(species.begin(), species.end(), [](Species *a, Species *b) {
            return a->objectId().primaryKey() < b->objectId().primaryKey();
        });
        QStringList probabilities;
        for (Species *sp : species)
            probabilities << QString::number(std::round(sp->prob().value_or(-1) * 100), 'f', 1);
        copied[recording->filename()] =
            QStringLiteral("%1 %2 [%3]")
                .arg(recording->mySession()->filecode())
                .arg(recording->speciesCount().value_or(-1))
                .arg(probabilities.join(QLatin1Char(',')));
    }
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(sessionCoded("AA")->recordingsCount(), 3);
    // CC holds the 31 even rows 20, 22, … 80. DD keeps its own block of 5.
    EXPECT_EQ(sessionCoded("CC")->recordingsCount(), 31);
    EXPECT_EQ(sessionCoded("DD")->recordingsCount(), 5);
}

} // namespace
} // namespace tessivar::test
