/*
 * Tests copying in document A and pasting into document B through one shared Pasteboards: sessions
 * with their recordings, species, location and project, recordings into a selected session, filter
 * groups, clipboard ownership, and the refusal of bad or oversized clipboard data. Pasted taxa
 * resolve to B's own objects by abbreviation, and locations by name and city; a taxon B lacks
 * stays empty. A session deleted or edited in A after the copy shows up that way in the paste, so
 * the copied sessions are read when paste() runs. Each test sets the focus and group on the window
 * of the side that acts; failures show in pasteFailure() and in the alerts ScriptedUserInterface
 * records.
 */
#include "PasteboardFixture.h"

#include "mainwindow/groups/LocationGroups.h"
#include "operations/PasteRecords.h"
#include "operations/PasteboardEntries.h"
#include "support/WaitUntil.h"

namespace tessivar::test {
namespace {

using Focus = DocumentWindowSide::FocusedList;

class PasteSessionsTest : public PasteboardFixture {
protected:
    // B knows Tst1 but not Unk9, so S1's species find a taxon in B while S2's do not; both
    // sessions stay selected in A for the copies.
    void SetUp() override
    {
        PasteboardFixture::SetUp();
        addTaxon(a, QStringLiteral("Tst1"));
        addTaxon(a, QStringLiteral("Unk9"));
        addTaxon(b, QStringLiteral("Tst1"));
        source = addSession(a, QStringLiteral("S1"), QStringLiteral("Weiher"),
                            QStringLiteral("Ort"),
                            {QStringLiteral("r1.raw"), QStringLiteral("r2.raw")},
                            QStringLiteral("Tst1"));
        other = addSession(a, QStringLiteral("S2"), QString(), QString(),
                           {QStringLiteral("r3.raw")}, QStringLiteral("Unk9"));
        a.selectSessions({source, other});
        settle();
    }

    // Sets A's focused list first, because the board copies whatever that list shows.
    void copyInA(Focus focus = Focus::Sessions)
    {
        a.window.focus = focus;
        a.board->copy();
    }

    // Finds a session in B by filecode, returning the first match or nullptr when no session has
    // it.
    Session *pastedSession(const QString &filecode) const
    {
        for (Session *s : b.all<Session>())
            if (s->filecode() == filecode)
                return s;
        return nullptr;
    }

    Session *source = nullptr;
    Session *other = nullptr;
};

TEST_F(PasteSessionsTest, SessionsArriveWithRecordingsSpeciesAndLocation)
{
    copyInA();
    EXPECT_TRUE(a.document->myPasteboard());
    b.window.focus = Focus::Sessions;
    b.board->paste();
    // Both sessions selected in A arrive, even though nothing is selected in B.
    ASSERT_EQ(b.board->pastedSessions().size(), 2);

    Session *s1 = pastedSession(QStringLiteral("S1"));
    ASSERT_NE(s1, nullptr);
    // With no project group selected in B, the project ID is written as an empty string and not
    // left null.
    EXPECT_EQ(s1->projectID(), QStringLiteral(""));
    EXPECT_FALSE(s1->projectID().isNull());
    // The file location is taken unchanged, so it still names the folder made for A's session.
    EXPECT_EQ(s1->filelocation(), source->filelocation());
    ASSERT_NE(s1->myLocation(), nullptr);
    EXPECT_EQ(s1->myLocation()->locationName(), QStringLiteral("Weiher"));
    ASSERT_EQ(s1->myRecordings().size(), 2);
    for (Recording *r : s1->myRecordings()) {
        ASSERT_EQ(r->mySpecies().size(), 1);
        ASSERT_NE(r->mySpecies().constFirst()->myTaxon(), nullptr);
        // The taxon belongs to B's context: it is B's own Tst1, found by abbreviation.
        EXPECT_EQ(r->mySpecies().constFirst()->myTaxon()->context(), &b.context());
        EXPECT_EQ(r->mySpecies().constFirst()->myTaxon()->abbrev(), QStringLiteral("Tst1"));
    }
    // An abbreviation B does not know: the species comes without a taxon.
    Session *s2 = pastedSession(QStringLiteral("S2"));
    ASSERT_NE(s2, nullptr);
    // S2 had no location in A, so no location is made in B.
    EXPECT_EQ(s2->myLocation(), nullptr);
    ASSERT_EQ(s2->myRecordings().size(), 1);
    ASSERT_EQ(s2->myRecordings().constFirst()->mySpecies().size(), 1);
    EXPECT_EQ(s2->myRecordings().constFirst()->mySpecies().constFirst()->myTaxon(), nullptr);
    // B saves even with a species that has no taxon.
    EXPECT_TRUE(b.document->save().ok());
}

TEST_F(PasteSessionsTest, SecondPasteLinksTheLocationTheFirstMadeAndOneUndoRemovesIt)
{
    copyInA();
    b.board->paste();
    // Processing events between the two pastes lets the undo below take back the second paste
    // alone: the location the first paste made stays.
    settle();
    b.board->paste();
    // The second paste links the Weiher location the first one made, so 4 sessions and 6
    // recordings share 1 location.
    EXPECT_EQ(b.all<Session>().size(), 4);
    EXPECT_EQ(b.all<Location>().size(), 1);
    EXPECT_EQ(b.all<Recording>().size(), 6);
    EXPECT_EQ(b.document->undoManager()->undoText(), QStringLiteral("Paste"));

    b.document->undoManager()->undo();
    EXPECT_EQ(b.all<Session>().size(), 2);
    EXPECT_EQ(b.all<Recording>().size(), 3);
    // 3 species: one on each of S1's two recordings and one without a taxon on S2's recording.
    EXPECT_EQ(b.all<Species>().size(), 3);
    EXPECT_EQ(b.all<Location>().size(), 1);
}

TEST_F(PasteSessionsTest, LocationMatchesByNameAndCityTakingTheLastOne)
{
    Location *first = Location::insert(b.context());
    first->setLocationName(QStringLiteral("Weiher"));
    first->setCity(QStringLiteral("Ort"));
    Location *second = Location::insert(b.context());
    second->setLocationName(QStringLiteral("Weiher"));
    second->setCity(QStringLiteral("Ort"));
    Location *elsewhere = Location::insert(b.context());
    elsewhere->setLocationName(QStringLiteral("Weiher"));
    elsewhere->setCity(QStringLiteral("Anderswo"));
    ASSERT_TRUE(b.document->save().ok());
    // Of the two locations that match on name and city, `second` was inserted last, and it is the
    // one the paste must link.
    const ObjectId last = second->objectId();

    copyInA();
    b.board->paste();
    ASSERT_NE(pastedSession(QStringLiteral("S1")), nullptr);
    EXPECT_EQ(pastedSession(QStringLiteral("S1"))->myLocation()->objectId(), last);
    // Still 3 locations: linking an existing match makes none, and the one in Anderswo is not
    // chosen because its city differs.
    EXPECT_EQ(b.all<Location>().size(), 3);

    // Same name, another city: a new location.
    source->myLocation()->setCity(QStringLiteral("Neustadt"));
    b.board->paste();
    EXPECT_EQ(b.all<Location>().size(), 4);
}

TEST_F(PasteSessionsTest, ProjectTargetOrEmptyProject)
{
    // The source's own project values are replaced by the project group selected in B.
    source->setProject(QStringLiteral("Alt"));
    source->setProjectID(QStringLiteral("alt-id"));
    Group *project = Group::insert(b.context());
    project->setName(QStringLiteral("Windpark"));
    project->setIdentifier(QStringLiteral("wp-1"));
    project->setIsProject(true);
    project->setCanDD(true);
    project->setIsFolder(false);
    b.window.group = project;
    copyInA();
    b.board->paste();
    for (const ObjectId &id : b.board->pastedSessions()) {
        auto *s = dynamic_cast<Session *>(b.context().objectWithId(id));
        EXPECT_EQ(s->project(), QStringLiteral("Windpark"));
        EXPECT_EQ(s->projectID(), QStringLiteral("wp-1"));
    }
    // A project folder: all sessions are shown first, and no project is set.
    project->setIsFolder(true);
    b.board->paste();
    EXPECT_EQ(b.window.selectedPath, IndexPath{0});
    for (const ObjectId &id : b.board->pastedSessions())
        EXPECT_EQ(dynamic_cast<Session *>(b.context().objectWithId(id))->projectID(),
                  QStringLiteral(""));
}

TEST_F(PasteSessionsTest, ASessionDeletedBeforeThePasteIsLeftOut)
{
    copyInA();
    // Deleting S2 in A after the copy drops it from the paste; only S1 arrives.
    ASSERT_TRUE(a.context().deleteObject(other).ok());
    b.board->paste();
    EXPECT_EQ(b.all<Session>().size(), 1);
    EXPECT_NE(pastedSession(QStringLiteral("S1")), nullptr);
}

// B's copy, even with nothing selected, takes the ownership mark from A; then B closing while it
// owns the general pasteboard empties it.
TEST_F(PasteSessionsTest, OwnershipPassesToTheOtherDocumentAndCloseClearsTheClipboard)
{
    copyInA();
    EXPECT_TRUE(a.document->myPasteboard());
    b.selectSessions({});
    b.window.focus = Focus::Sessions;
    b.board->copy();
    EXPECT_FALSE(a.document->myPasteboard());
    EXPECT_TRUE(b.document->myPasteboard());

    // B closes while it still owns the clipboard: its item goes.
    EXPECT_TRUE(pasteboards.generalOwnedBy(b.board));
    // Emitting willClose takes the place of B closing, and the board clears the general pasteboard
    // it owns.
    emit b.document->willClose();
    EXPECT_TRUE(pasteboards.generalTypes().isEmpty());
}

TEST_F(PasteSessionsTest, StaleOwnershipMarkReadsTheClipboard)
{
    // A copies sessions; then B copies temperatures, which marks B as owner while A's
    // sessions are on the clipboard: B's paste takes them from there.
    copyInA();
    // B1 has no location and no recordings; it only carries the temperature reading copied below.
    Session *night = addSession(b, QStringLiteral("B1"), QString(), QString(), {});
    ASSERT_TRUE(night->myDetails()->setTemperatureReadings(
        {QVariantMap{{QStringLiteral("date"), QDateTime(QDate(2026, 6, 1), QTime(21, 0))},
                     {QStringLiteral("tempCelsius"), 12.5f}}}).ok());
    b.selectSessions({night});
    SessionTemperatures::Services t;
    t.pasteboards = &pasteboards;
    t.owner = b.board;
    // With B's board as owner, copying temperatures sets B's ownership mark, while the session
    // types on the clipboard still come from A's copy.
    SessionTemperatures::copySessionTemperatures(*b.document, t);
    ASSERT_TRUE(b.document->myPasteboard());
    b.board->paste();
    // B's paste reads the clipboard in spite of its own ownership mark and gets A's two sessions.
    EXPECT_EQ(b.board->pastedSessions().size(), 2);
}

TEST_F(PasteSessionsTest, BadClipboardDataPastesNothing)
{
    // A valid archive of one session entry is spoiled three ways: cut to half its size, given an
    // unknown format version, and replaced by plain text.
    auto good = PasteboardEntries::archiveEntries(
        QVariantList{PasteboardEntries::sessionEntry(*source)});
    ASSERT_TRUE(good.ok());
    QByteArray newer = good.value();
    newer[5] = char(99);  // a format version this program does not know
    const QList<QByteArray> cases{good.value().left(good.value().size() / 2), newer,
                                  QByteArrayLiteral("garbage")};
    for (const QByteArray &data : cases) {
        // Writes the data under the session type with no owner, so B's board has to read it from
        // the clipboard.
        pasteboards.writeGeneral({PasteboardEntries::SessionType},
                                 [data](const QString &) { return data; }, nullptr);
        // Counting alerts before each paste checks that each bad case raises exactly one "Nothing
        // pasted" alert.
        const int alerts = int(ui.alerts().size());
        b.board->paste();
        EXPECT_TRUE(b.all<Session>().isEmpty());
        EXPECT_FALSE(b.board->pasteFailure().isEmpty());
        ASSERT_EQ(ui.alerts().size(), alerts + 1);
        EXPECT_EQ(ui.alerts().constLast().title, QStringLiteral("Nothing pasted"));
    }
    // No Session reached B's inserted objects, not even unsaved.
    EXPECT_TRUE(recordsOf<Session>(b.context().insertedObjects()).isEmpty());
}

// Decoding an archive takes many times its size in memory: clipboard data over the limit
// is refused before it is read, with its size and the limit in the alert.
TEST_F(PasteSessionsTest, ClipboardDataOverTheLimitIsRefusedUnread)
{
    // The default limit is 256 MiB, that is 268,435,456 bytes.
    EXPECT_EQ(DocumentPasteboard::Services().maxClipboardBytes, qsizetype(256) * 1024 * 1024);
    auto archive = PasteboardEntries::archiveEntries(
        QVariantList{PasteboardEntries::sessionEntry(*source)});
    ASSERT_TRUE(archive.ok());
    const QByteArray data = archive.value();
    pasteboards.writeGeneral({PasteboardEntries::SessionType},
                             [data](const QString &) { return data; }, nullptr);
    struct Case {
        const char *name;
        qsizetype limit;
        bool pasted;
    };
    // A limit equal to the data size is accepted and one byte less is refused, so data is refused
    // only when its size is greater than the limit.
    const Case cases[] = {
        {"one byte over the limit", data.size() - 1, false},
        {"at the limit", data.size(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new board from B's services with only the limit changed, so both read
        // the same clipboard data written above.
        DocumentPasteboard::Services services = b.board->services();
        services.maxClipboardBytes = c.limit;
        DocumentPasteboard board(*b.document, services);
        const qsizetype alerts = ui.alerts().size();
        board.paste();
        if (c.pasted) {
            EXPECT_EQ(board.pastedSessions().size(), 1);
            EXPECT_TRUE(board.pasteFailure().isEmpty());
            EXPECT_EQ(ui.alerts().size(), alerts);
            continue;
        }
        // Refused before decoding: no session is made, the failure names the data as too large,
        // and the alert shows the same text as pasteFailure().
        EXPECT_TRUE(b.all<Session>().isEmpty());
        EXPECT_TRUE(board.pasteFailure().contains(QLatin1String("too large to paste")))
            << board.pasteFailure().toStdString();
        ASSERT_EQ(ui.alerts().size(), alerts + 1);
        EXPECT_EQ(ui.alerts().constLast().title, QStringLiteral("Nothing pasted"));
        EXPECT_EQ(ui.alerts().constLast().text, board.pasteFailure());
    }
}

// Pasting recordings with no session selected in B adds none and raises "No session selected".
TEST_F(PasteSessionsTest, RecordingsNeedASessionAndAreCheckedOnDisk)
{
    a.selectRecordings(source->myRecordings());
    copyInA(Focus::Recordings);
    b.window.focus = Focus::Recordings;
    b.board->paste();
    EXPECT_TRUE(b.all<Recording>().isEmpty());
    ASSERT_FALSE(ui.alerts().isEmpty());
    EXPECT_EQ(ui.alerts().constLast().title, QStringLiteral("No session selected"));

    // A target whose folder holds one of the two files.
    Session *target = addSession(b, QStringLiteral("T"), QString(), QString(), {});
    // Creates an empty r1.raw in T's folder, while r2.raw is not there.
    QFile file(QDir(target->filelocation()).filePath(QStringLiteral("r1.raw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    b.selectSessions({target});
    settle();
    b.board->paste();
    // Both recordings are added although only one file exists, and each brings its species, 2 in
    // all; the "Check filelocation" alert comes later, so waitUntil polls for it.
    EXPECT_EQ(target->myRecordings().size(), 2);
    EXPECT_EQ(b.all<Species>().size(), 2);
    EXPECT_TRUE(waitUntil([&] {
        return ui.alerts().constLast().title == QStringLiteral("Check filelocation");
    }));
}

TEST_F(PasteSessionsTest, FilterGroupGoesLastUnderTheFilterGroup)
{
    Group *filter = Group::insert(a.context());
    filter->setName(QStringLiteral("Nur Juni"));
    filter->setIsFilter(true);
    filter->setMyParent(PasteRecords::filterGroup(a.context()));
    a.window.group = filter;
    copyInA(Focus::Sidebar);

    Group *parent = PasteRecords::filterGroup(b.context());
    ASSERT_NE(parent, nullptr);
    Group *existing = Group::insert(b.context());
    existing->setName(QStringLiteral("Alt"));
    existing->setMyParent(parent);
    existing->setSortBy(5);
    // A copied group is pasted whatever list has the focus.
    b.window.focus = Focus::Recordings;  // whatever is focused
    b.board->paste();
    const QList<Group *> children = LocationGroups::orderedChildren(*parent);
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.constLast()->name(), QStringLiteral("Nur Juni"));
    // The pasted group is ordered after the existing child, which had sortBy 5, and ends up with
    // sortBy 1.
    EXPECT_EQ(children.constLast()->sortBy(), 1);

    // A non-filter group: beep, the pasteboards keep what they had.
    const int before = beeps;
    Group *plain = Group::insert(a.context());
    plain->setIsFilter(false);
    a.window.group = plain;
    copyInA(Focus::Sidebar);
    EXPECT_EQ(beeps, before + 1);
    EXPECT_TRUE(pasteboards.generalTypes().contains(PasteboardEntries::GroupsType));
}

} // namespace
} // namespace tessivar::test
