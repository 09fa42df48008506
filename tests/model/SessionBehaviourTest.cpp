/*
 * Tests how a session keeps its change date, derives its project name from groups, replays undo,
 * and formats or validates its own values. Most tests use SessionBehaviourTest, which saves one
 * session so that its change date equals the fixture clock. advance then moves that clock so edits
 * can be timed against the stamp. ChangeStampTest runs one edit per case and checks the change
 * date both on the live object and after save and reopen. Later tests cover the cached group
 * lookup, undo replay, label and flag formatting, folder path rules, sample date normalisation,
 * session equality, display ordering and schema indexes.
 */
#include "model/EVMoonPhase.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Taxon.h"

#include "store/SqlDatabase.h"

#include "RecordFixture.h"

#include <QDir>
#include <QUndoStack>

#include <algorithm>

#include <functional>

namespace tessivar::test {
namespace {

// A saved session whose last stamp is the fixture's "now".
class SessionBehaviourTest : public RecordFixture {
protected:
    // Saves before reading the stamp, so each test starts from a stored session whose change date
    // is m_now. Later change dates are compared against this stamp.
    void SetUp() override
    {
        RecordFixture::SetUp();
        session = Session::insert(*m_context);
        session->setFilecode(QStringLiteral("A001"));
        save();
        stamp = session->changedate();
        ASSERT_EQ(stamp, m_now);
    }
    // Moves the fixture clock, which the model reads as the current time, forward by the given
    // milliseconds.
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

    Session *session = nullptr;
    QDateTime stamp;
};

// --- change stamping --------------------------------------------------------------------

struct EditCase {
    const char *name;
    // Performs one edit on the saved session. The context is passed for edits that insert or
    // delete related objects.
    std::function<void(Session *, ObjectContext &)> edit;
    // Whether the edit is expected to set changedate to the current time.
    bool stamps;
};

// Runs the saved-session fixture once for each EditCase.
class ChangeStampTest : public SessionBehaviourTest,
                        public ::testing::WithParamInterface<EditCase> {};

// Advancing one minute first puts the edit well past the ten-second window. A watched edit must
// then stamp, an unwatched one must keep the saved stamp, and the reopen shows the result was
// stored.
TEST_P(ChangeStampTest, OnlyWatchedKeysStampAfterTenSeconds)
{
    const EditCase &c = GetParam();
    advance(60'000);
    c.edit(session, *m_context);
    EXPECT_EQ(session->changedate(), c.stamps ? m_now : stamp);
    save();
    reopen();
    EXPECT_EQ(all<Session>().value(0)->changedate(), c.stamps ? m_now : stamp);
}

// Shared values for the edit lambdas below.
const auto text = QStringLiteral("x");
const QDateTime someDate(QDate(2023, 6, 1), QTime(21, 0), QTimeZone::utc());

INSTANTIATE_TEST_SUITE_P(
    Keys, ChangeStampTest,
    ::testing::Values(
        EditCase{"comment", [](Session *s, auto &) { s->setComment(text); }, true},
        EditCase{"editor", [](Session *s, auto &) { s->setEditor(text); }, true},
        EditCase{"filecode", [](Session *s, auto &) { s->setFilecode(text); }, true},
        EditCase{"filelocation",
                 [](Session *s, auto &) { (void)s->setFilelocation(QStringLiteral("/x")); },
                 true},
        EditCase{"flagged", [](Session *s, auto &) { s->setFlagged(2); }, true},
        EditCase{"project", [](Session *s, auto &) { s->setProject(text); }, true},
        EditCase{"recordingsCount", [](Session *s, auto &) { s->setRecordingsCount(4); }, true},
        EditCase{"sampledate", [](Session *s, auto &) { s->setSampledate(someDate); }, true},
        EditCase{"sampleDuration", [](Session *s, auto &) { s->setSampleDuration(8.5); }, true},
        EditCase{"sessionType", [](Session *s, auto &) { s->setSessionType(3); }, true},
        EditCase{"starttime", [](Session *s, auto &) { s->setStarttime(someDate); }, true},
        EditCase{"stoptime", [](Session *s, auto &) { s->setStoptime(someDate); }, true},
        EditCase{"myLocation",
                 [](Session *s, ObjectContext &c) { s->setMyLocation(Location::insert(c)); },
                 true},
        EditCase{"myDetailsReplaced",
                 [](Session *s, ObjectContext &c) {
                     // Swaps in new details and deletes the old ones; replacing the relationship
                     // counts as a watched edit.
                     SessionDetails *old = s->myDetails();
                     s->setMyDetails(SessionDetails::insert(c));
                     (void)c.deleteObject(old);
                 },
                 true},
        EditCase{"generic key edit",
                 [](Session *s, auto &) {
                     // Writing through the generic key setter must stamp just as setComment does.
                     s->setAttributeValue(QStringLiteral("comment"), QStringLiteral("y"));
                 },
                 true},
        // Not watched: these leave the stamp alone.
        EditCase{"inActivityDB", [](Session *s, auto &) { s->setInActivityDB(true); }, false},
        EditCase{"creationdate", [](Session *s, auto &) { s->setCreationdate(someDate); },
                 false},
        EditCase{"projectID of no group", [](Session *s, auto &) { s->setProjectID(text); },
                 false},
        EditCase{"inside the details",
                 [](Session *s, auto &) { s->myDetails()->setClouds(QStringLiteral("8/8")); },
                 false},
        EditCase{"inside the location",
                 [](Session *s, ObjectContext &c) {
                     // Linking stamps; an edit inside the location a minute later does not.
                     Location *l = Location::insert(c);
                     s->setMyLocation(l);
                     // The link stamps. The stamp is then moved aside to someDate so the location
                     // edit can be shown to leave it alone. Afterwards it is restored, so the
                     // case's expectation of a stamp at m_now still holds.
                     const QDateTime linked = s->changedate();
                     s->setChangedate(someDate);
                     l->setCity(QStringLiteral("Bonn"));
                     EXPECT_EQ(s->changedate(), someDate);
                     s->setChangedate(linked);
                 },
                 true},
        EditCase{"a recording added",
                 [](Session *s, ObjectContext &c) { Recording::insert(c)->setMySession(s); },
                 false},
        EditCase{"same value again",
                 [](Session *s, auto &) { s->setFilecode(QStringLiteral("A001")); }, false}),
    [](const auto &info) {
        // gtest names allow only letters, digits and underscores, so spaces and other characters
        // in the case names become underscores.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The window is measured from the last stamp, not from the last edit. Edits at 5 s and 9.999 s
// keep the stamp, one at exactly 10 s replaces it, and one 9 s after the new stamp keeps that.
TEST_F(SessionBehaviourTest, StampsOnlyTenSecondsOrMoreFromTheLastStamp)
{
    advance(5'000);
    session->setComment(QStringLiteral("a"));
    EXPECT_EQ(session->changedate(), stamp);
    advance(4'999);  // 9.999 s after the stamp
    session->setComment(QStringLiteral("b"));
    EXPECT_EQ(session->changedate(), stamp);
    advance(1);  // exactly 10 s
    session->setComment(QStringLiteral("c"));
    EXPECT_EQ(session->changedate(), m_now);
    const QDateTime second = m_now;
    advance(9'000);  // a burst of edits keeps the new stamp
    session->setComment(QStringLiteral("d"));
    EXPECT_EQ(session->changedate(), second);

    // A stamp lying in the future counts as far away too.
    session->setChangedate(m_now.addSecs(20));
    EXPECT_EQ(session->changedate(), m_now.addSecs(20));  // a direct write is kept
    session->setComment(QStringLiteral("e"));
    EXPECT_EQ(session->changedate(), m_now);

    // No stamp at all counts as a fresh one.
    session->setChangedate(QDateTime());
    // Even a minute later, an edit leaves the cleared change date invalid.
    advance(60'000);
    session->setComment(QStringLiteral("f"));
    EXPECT_FALSE(session->changedate().isValid());
}

// insert stamps the new session with now. Defaults set during insertion must not count as later
// edits, but a comment 30 s later is watched and restamps.
TEST_F(SessionBehaviourTest, ANewSessionIsNotStampedByItsOwnDefaults)
{
    // Replaces the environment's moon calculation, so insertion gets a fixed phase.
    m_env->moonPhase = [](const QDateTime &) { return 0.5f; };
    Session *fresh = Session::insert(*m_context);
    EXPECT_EQ(fresh->changedate(), m_now);
    advance(30'000);
    fresh->setComment(QStringLiteral("x"));  // observed from the end of insertion on
    EXPECT_EQ(fresh->changedate(), m_now);
}

// --- project ----------------------------------------------------------------------------

TEST_F(SessionBehaviourTest, ProjectIsTheNameOfTheOneGroupWithTheIdentifier)
{
    // Inserts a group with an identifier and a name; the two groups under 18 make that identifier
    // ambiguous.
    auto group = [this](const char *identifier, const char *name) {
        Group *g = Group::insert(*m_context);
        g->setIdentifier(QString::fromLatin1(identifier));
        g->setName(QString::fromLatin1(name));
        return g;
    };
    Group *bats = group("17", "Bats 2023");
    group("18", "Twin A");
    group("18", "Twin B");

    session->setProjectID(QStringLiteral("17"));  // an unsaved group is found too
    EXPECT_EQ(session->project(), QStringLiteral("Bats 2023"));
    session->setProjectID(QStringLiteral("18"));
    EXPECT_TRUE(session->project().isNull()) << "two groups answer no project";
    session->setProjectID(QStringLiteral("17"));
    // Moving from a found identifier to a missing one must clear the earlier name, not keep it.
    session->setProjectID(QStringLiteral("99"));
    EXPECT_TRUE(session->project().isNull()) << "a missing group clears the project";
    session->setProjectID(QString());
    EXPECT_TRUE(session->project().isNull());

    // Loading re-derives the name from the groups as they are now, without an edit stamp.
    session->setProjectID(QStringLiteral("17"));
    // Restores the saved stamp, so the later check can show that loading does not restamp.
    session->setChangedate(stamp);
    save();
    // The group is renamed after the session is stored, so the stored project text is out of date
    // when the file is reopened.
    bats->setName(QStringLiteral("Bats 2024"));
    save();
    advance(60'000);
    reopen();
    Session *loaded = all<Session>().value(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->project(), QStringLiteral("Bats 2024"));
    EXPECT_EQ(loaded->changedate(), stamp);
    EXPECT_FALSE(m_context->hasChanges()) << "showing a session is not an edit";
}

TEST_F(SessionBehaviourTest, LoadedProjectFollowsGroupRenamesInsertsAndDeletes)
{
    Group *bats = Group::insert(*m_context);
    bats->setIdentifier(QStringLiteral("17"));
    bats->setName(QStringLiteral("Bats 2023"));
    session->setProjectID(QStringLiteral("17"));
    save();

    // Refreshes the session and reads project, which derives the name again from the groups now in
    // the context, saved or not.
    const auto reloaded = [this] {
        m_context->refresh(session);  // no unsaved keys: loads again on the next read
        return session->project();
    };
    bats->setName(QStringLiteral("Renamed"));  // unsaved, in the same context
    EXPECT_EQ(reloaded(), QStringLiteral("Renamed"));
    // A name derived again on reload is not recorded as a change of the session.
    EXPECT_FALSE(session->hasChanges());
    Group *twin = Group::insert(*m_context);
    twin->setIdentifier(QStringLiteral("17"));
    EXPECT_TRUE(reloaded().isNull()) << "two groups answer no project";
    // Deleting the duplicate leaves one group with the identifier again, so the name comes back.
    ASSERT_TRUE(m_context->deleteObject(twin).ok());
    EXPECT_EQ(reloaded(), QStringLiteral("Renamed"));
    Group *other = Group::insert(*m_context);
    other->setIdentifier(QStringLiteral("18"));
    other->setName(QStringLiteral("Moths"));
    session->setProjectID(QStringLiteral("18"));  // an edit: tracked
    EXPECT_EQ(session->project(), QStringLiteral("Moths"));
    // Unlike a reload, editing projectID records the new project as an unsaved change.
    EXPECT_EQ(session->changedValues().value(QStringLiteral("project")).toString(),
              QStringLiteral("Moths"));
}

// The identifier table is built once and kept until a group changes: later loads ask the
// file nothing. Building it again after a change fails here (the groups' table is gone),
// which is logged and leaves the loaded name alone.
TEST_F(SessionBehaviourTest, ProjectLookupIsCachedAndAFailedLookupKeepsTheName)
{
    Group *bats = Group::insert(*m_context);
    bats->setIdentifier(QStringLiteral("17"));
    bats->setName(QStringLiteral("Bats"));
    session->setProjectID(QStringLiteral("17"));
    Session *second = Session::insert(*m_context);
    second->setProjectID(QStringLiteral("17"));
    save();
    // Runs a statement on the document file through its own connection, outside the model's
    // context.
    const auto sql = [this](const char *statement) {
        auto db = SqlDatabase::open(path(), SqlDatabase::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec(QString::fromLatin1(statement)).ok()) << statement;
    };
    // Writes a different project straight into the file. After reopen, a shown name must come from
    // the groups and not from the stored column.
    sql("UPDATE Session SET project = 'Stale'");
    reopen();
    QList<Session *> sessions = all<Session>();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0]->project(), QStringLiteral("Bats"));
    EXPECT_EQ(sessions[1]->project(), QStringLiteral("Bats"));

    // Removes the group table under its old name; the refresh that follows still answers from the
    // cached table.
    sql("ALTER TABLE \"Group\" RENAME TO GroupGone");
    m_context->refresh(sessions[0]);
    EXPECT_EQ(sessions[0]->project(), QStringLiteral("Bats")) << "answered from the table";

    // Static so that the captureless lambda can reach it, since a Qt message handler must be a
    // plain function pointer.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) {
            warnings << message;
        });
    // The rebuild then fails on the renamed table and logs a warning that begins with "error
    // project fetch ". The session shows the "Stale" text stored in the file.
    Group::insert(*m_context);  // a group changed: the table is built again
    m_context->refresh(sessions[1]);
    const QString project = sessions[1]->project();
    // The previous handler is put back before the checks, so later logging in the run goes to the
    // usual handler.
    qInstallMessageHandler(previous);
    EXPECT_EQ(project, QStringLiteral("Stale"));
    EXPECT_TRUE(std::any_of(warnings.cbegin(), warnings.cend(), [](const QString &w) {
        return w.startsWith(QStringLiteral("error project fetch "));
    })) << warnings.join(QLatin1Char('\n')).toStdString();
}

// --- undo ---------------------------------------------------------------------------------

TEST_F(SessionBehaviourTest, UndoOfAWatchedEditRestoresTheChangeDateExactly)
{
    // Edits made between beginUndoGroup and endUndoGroup are pushed to this stack as one command
    // named Set Comment.
    QUndoStack stack;
    m_context->setUndoStack(&stack);
    advance(60'000);
    const QDateTime edited = m_now;
    m_context->beginUndoGroup(QStringLiteral("Set Comment"));
    session->setComment(QStringLiteral("x"));
    m_context->endUndoGroup();
    ASSERT_EQ(session->changedate(), edited);

    advance(60'000);  // far enough from both stamps that a replay would stamp again
    // Undo must put back the saved stamp itself rather than stamping anew. It also leaves the
    // context without changes, since it returns the session to its saved state.
    stack.undo();
    EXPECT_EQ(session->changedate(), stamp);
    EXPECT_TRUE(session->comment().isNull());
    EXPECT_FALSE(m_context->hasChanges());
    stack.redo();
    EXPECT_EQ(session->changedate(), edited);
    EXPECT_EQ(session->comment(), QStringLiteral("x"));
    stack.undo();
    EXPECT_EQ(session->changedate(), stamp);
    // The replay flag is set only while undo or redo runs; after it, normal stamping resumes, as
    // the next edit shows.
    EXPECT_FALSE(m_context->isApplyingUndo());

    // Once the replay is over, an edit stamps again.
    session->setComment(QStringLiteral("y"));
    EXPECT_EQ(session->changedate(), m_now);
}

// --- label, flag image, folder ----------------------------------------------------------

TEST_F(SessionBehaviourTest, LabelShowsCodeAndLocalStartInTheLocale)
{
    // 18:30 UTC is 19:30 in the fixture's zone (UTC+1), German medium date, short time.
    session->setStarttime(QDateTime(QDate(2023, 6, 14), QTime(18, 30), QTimeZone::utc()));
    // The file code is joined to the medium date and short time of the local start with " - ".
    EXPECT_EQ(session->identifierLabel(), QStringLiteral("A001 - 14.06.2023, 19:30"));
    // Changing the environment locale changes the label on the next call; only the prefix is
    // checked here.
    m_env->locale = QLocale(QLocale::English, QLocale::UnitedStates);
    EXPECT_TRUE(session->identifierLabel().startsWith(QStringLiteral("A001 - Jun 14, 2023")))
        << session->identifierLabel().toStdString();
    // With no file code there is no label at all, only a null string.
    session->setFilecode(QString());
    EXPECT_TRUE(session->identifierLabel().isNull());
}

// flaggedImage names an image by its flag number from 0 to 6, and is null for 7, for higher values
// and for no flag.
TEST_F(SessionBehaviourTest, FlagImageNamesFlagsBelowSeven)
{
    const struct {
        std::optional<qint64> flag;
        QString image;
    } cases[] = {{0, QStringLiteral("0")}, {6, QStringLiteral("6")}, {7, QString()},
                 {std::nullopt, QString()}, {99, QString()}};
    for (const auto &c : cases) {
        session->setFlagged(c.flag);
        EXPECT_EQ(session->flaggedImage(), c.image) << c.flag.value_or(-1);
        // The null check tells a null result from empty text, which EXPECT_EQ on QString treats as
        // equal.
        EXPECT_EQ(session->flaggedImage().isNull(), c.image.isNull());
    }
}

// A new session has no folder, which counts as invalid. An existing directory is valid, while an
// absolute path that does not exist is stored but invalid.
TEST_F(SessionBehaviourTest, FolderIsInvalidWhenAbsentOrMissing)
{
    EXPECT_TRUE(session->fileLocationInvalid());
    ASSERT_TRUE(session->setFilelocation(m_dir.path()).ok());
    EXPECT_FALSE(session->fileLocationInvalid());
    ASSERT_TRUE(session->setFilelocation(m_dir.filePath(QStringLiteral("gone"))).ok());
    EXPECT_TRUE(session->fileLocationInvalid());
}

TEST_F(SessionBehaviourTest, FilelocationIsAbsentOrAnAbsoluteFolderPath)
{
    // A real file, to show that a path naming a file rather than a folder is refused.
    const QString file = m_dir.filePath(QStringLiteral("KOT-01.wav"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char *name;
        QString value;
        bool accepted;
        QString stored; // what the session keeps when accepted
    } cases[] = {
        {"absent", QString(), true, QString()},
        {"empty text is absent", QStringLiteral(""), true, QString()},
        {"absolute", QStringLiteral("/data/bats/2023"), true, QStringLiteral("/data/bats/2023")},
        {"root", QStringLiteral("/"), true, QStringLiteral("/")},
        {"cleaned", QStringLiteral("/data//bats/./2023/"), true,
         QStringLiteral("/data/bats/2023")},
        {"existing folder", m_dir.path(), true, m_dir.path()},
        {"relative", QStringLiteral("bats/2023"), false, {}},
        {"dot relative", QStringLiteral("./bats"), false, {}},
        {"tilde is relative", QStringLiteral("~/bats"), false, {}},
        {"a file", file, false, {}},
    };
    // Each session first gets a known folder, so a refused value can be seen to leave it
    // unchanged.
    const QString before = QStringLiteral("/data/before");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is passed, so a refused value can be compared with the untouched case data.
        QString value = c.value;
        const Status s = Session::validateFilelocation(value);
        EXPECT_EQ(s.ok(), c.accepted);
        if (!s.ok()) {
            EXPECT_EQ(s.error().code, Session::InvalidFilePathError);
            EXPECT_EQ(s.errorMessage(), QStringLiteral("Not a valid file path"));
            EXPECT_EQ(value, c.value) << "a refused value is left as given";
        }
        // Both ways of writing the attribute go through the same rule.
        for (const bool generic : {false, true}) {
            // Shadows the fixture session: each pass uses a fresh one.
            Session *session = Session::insert(*m_context);
            ASSERT_TRUE(session->setFilelocation(before).ok());
            // The generic write's result is not checked; the stored value shows whether it was
            // accepted.
            if (generic)
                session->setAttributeValue(QStringLiteral("filelocation"), c.value);
            else
                EXPECT_EQ(session->setFilelocation(c.value).ok(), c.accepted);
            EXPECT_EQ(session->filelocation(), c.accepted ? c.stored : before);
            // When accepted, both empty text and absent are stored as null; any other accepted
            // path is stored as non-null text.
            EXPECT_EQ(session->filelocation().isNull(), c.accepted && c.stored.isNull());
        }
    }
    EXPECT_EQ(Session::ErrorDomain, QStringLiteral("SessionError"));
    EXPECT_EQ(Session::InvalidFilePathError, 1001);
}

// --- sample date and moon ---------------------------------------------------------------

TEST_F(SessionBehaviourTest, FixSampleDateMovesToNoonOfItsLocalDayAndSetsTheMoon)
{
    QList<QDateTime> asked;
    m_env->moonPhase = [&asked](const QDateTime &d) {
        asked.append(d);
        return 0.75f;
    };
    // 23:30 UTC on the 14th is 00:30 on the 15th in UTC+1: noon of the 15th, local.
    session->setSampledate(QDateTime(QDate(2023, 6, 14), QTime(23, 30), QTimeZone::utc()));
    // Moves the sample date to local noon of its day and sets the details' moon from the
    // environment. Two moon queries are expected, the last one for the new noon.
    session->fixSampleDate();
    // QTimeZone(3600) is a fixed UTC+1 offset, the same as the fixture zone.
    const QDateTime noon(QDate(2023, 6, 15), QTime(12, 0), QTimeZone(3600));
    EXPECT_EQ(session->sampledate(), noon);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last(), noon);
    EXPECT_EQ(session->myDetails()->moon(), 0.75f);
}

// The system environment's moon function must agree with EVMoonPhase for the same date.
TEST(ModelEnvironmentTest, SystemEnvironmentComputesTheMoon)
{
    const auto env = ModelEnvironment::system();
    ASSERT_TRUE(bool(env->moonPhase));
    const QDateTime date(QDate(2023, 6, 15), QTime(12, 0));
    EXPECT_EQ(env->moonPhase(date), EVMoonPhase().checkMoonPhaseForDate(date));
}

// --- comparing --------------------------------------------------------------------------

TEST_F(SessionBehaviourTest, SameSessionNeedsCodeSampleDateAndStartEqual)
{
    Session *other = Session::insert(*m_context);
    // Copies the three compared fields from session, so each case starts equal before its one
    // change.
    const auto makeEqual = [&] {
        other->setFilecode(session->filecode());
        other->setSampledate(session->sampledate());
        other->setStarttime(session->starttime());
    };
    const struct {
        const char *name;
        std::function<void()> change;
        bool same;
    } cases[] = {
        {"equal", [] {}, true},
        {"filecode", [&] { other->setFilecode(QStringLiteral("A002")); }, false},
        {"filecode case", [&] { other->setFilecode(QStringLiteral("a001")); }, false},
        {"sampledate", [&] { other->setSampledate(session->sampledate().addDays(1)); }, false},
        {"starttime", [&] { other->setStarttime(session->starttime().addSecs(1)); }, false},
        {"starttime same instant, other zone",
         [&] { other->setStarttime(session->starttime().toTimeZone(QTimeZone(-3600))); }, true},
        {"filecode absent on one side", [&] { other->setFilecode(QString()); }, false},
        {"both filecodes absent",
         [&] {
             other->setFilecode(QString());
             session->setFilecode(QString());
         },
         true},
    };
    // Equality is checked both ways. Start times compare as instants, so the same moment in
    // another zone still matches, but file codes compare case-sensitively.
    for (const auto &c : cases) {
        // An earlier case may have cleared the session's file code, so it is set again before each
        // case.
        session->setFilecode(QStringLiteral("A001"));
        makeEqual();
        c.change();
        EXPECT_EQ(session->isSameSession(*other), c.same) << c.name;
        EXPECT_EQ(other->isSameSession(*session), c.same) << c.name << " (reversed)";
    }
}

// displayName joins name and city with ", " and writes "---" for an absent part, while empty text
// stays empty. compare orders by that text and returns -1, 0 or 1.
TEST_F(SessionBehaviourTest, LocationsAndTaxaOrderByTheirDisplayKeys)
{
    const struct {
        const char *name;
        const char *city;
        const char *display;
    } places[] = {{nullptr, nullptr, "---, ---"},
                  {nullptr, "Bonn", "---, Bonn"},
                  {"Weiher", nullptr, "Weiher, ---"},
                  {"Weiher", "Bonn", "Weiher, Bonn"},
                  {"", "", ", "}};
    QList<Location *> locations;
    for (const auto &p : places) {
        Location *l = Location::insert(*m_context);
        l->setLocationName(p.name ? QString::fromUtf8(p.name) : QString());
        l->setCity(p.city ? QString::fromUtf8(p.city) : QString());
        EXPECT_EQ(l->displayName(), QString::fromUtf8(p.display));
        locations.append(l);
    }
    EXPECT_EQ(locations[1]->compare(*locations[3]), -1);  // "-" sorts before letters
    EXPECT_EQ(locations[3]->compare(*locations[1]), 1);
    EXPECT_EQ(locations[3]->compare(*locations[3]), 0);

    Taxon *a = Taxon::insert(*m_context);
    Taxon *b = Taxon::insert(*m_context);
    a->setAbbrev(QStringLiteral("Nnoc"));
    b->setAbbrev(QStringLiteral("Ppip"));
    EXPECT_EQ(a->compare(*b), -1);
    EXPECT_EQ(b->compare(*a), 1);
    b->setAbbrev(QStringLiteral("nnoc"));  // plain comparison: upper case first
    EXPECT_EQ(a->compare(*b), -1);
    b->setAbbrev(QStringLiteral("Nnoc"));
    EXPECT_EQ(a->compare(*b), 0);
}

// Every attribute a table sorts by has an index, so a sorted fetch of a large document
// reads the index instead of sorting every row.
TEST(ModelSchemaTest, TableSortKeysAreIndexed)
{
    // Attributes each table sorts by; listing one here makes the test require an index on it.
    const struct {
        const char *entity;
        QStringList keys;
    } sorted[] = {
        {"Session",
         {"sampledate", "starttime", "filecode", "changedate", "creationdate", "projectID",
          "flagged", "sessionType"}},
        {"Recording", {"recordingTime", "filename", "callCount"}},
        {"Taxon", {"abbrev"}},
        {"Location", {"locationName", "city"}},
    };
    for (const auto &s : sorted) {
        // Reads the static schema, so no document or fixture is needed.
        const EntityDescription *entity = ModelSchema::schema().entity(s.entity);
        ASSERT_NE(entity, nullptr) << s.entity;
        for (const QString &key : s.keys) {
            const AttributeDescription *a = entity->attribute(key);
            ASSERT_NE(a, nullptr) << s.entity << "." << key.toStdString();
            EXPECT_TRUE(a->indexed) << s.entity << "." << key.toStdString();
        }
    }
}

} // namespace
} // namespace tessivar::test
