/*
 * Tests copy and paste inside a single document A through its DocumentPasteboard: sessions
 * duplicated into a project, recordings added to one selected session, a filter group copied next
 * to its source, and the text flavour written beside the private types. Each test sets A's window
 * focus and selected group before calling copy() or paste(), because the board reads them to
 * decide what it copies and where a paste goes. SetUp saves and then processes events, so the
 * set-up edits close their own undo step and undo() in a test takes back only the paste. Export
 * text comes from the fixture's exportString hook, so tests compare field lists and not real
 * export output.
 */
#include "PasteboardFixture.h"

#include "mainwindow/groups/LocationGroups.h"
#include "operations/PasteRecords.h"
#include "operations/PasteboardEntries.h"

namespace tessivar::test {
namespace {

using Focus = DocumentWindowSide::FocusedList;

// SetUp gives `first` the location Weiher/Ort and two recordings with a Tst1 species each;
// `second` has no location and one recording with no species, because no abbreviation is passed.
class PasteInsideTest : public PasteboardFixture {
protected:
    void SetUp() override
    {
        PasteboardFixture::SetUp();
        addTaxon(a, QStringLiteral("Tst1"));
        first = addSession(a, QStringLiteral("S1"), QStringLiteral("Weiher"),
                           QStringLiteral("Ort"),
                           {QStringLiteral("r1.raw"), QStringLiteral("r2.raw")},
                           QStringLiteral("Tst1"));
        second = addSession(a, QStringLiteral("S2"), QString(), QString(),
                            {QStringLiteral("r3.raw")});
        ASSERT_TRUE(a.document->save().ok());
        // Without this, the set-up edits could be collected into the same undo step as the tested
        // paste, and undo() would no longer leave exactly the set-up objects.
        settle();
    }

    Session *first = nullptr;
    Session *second = nullptr;
};

TEST_F(PasteInsideTest, SessionsAreDuplicatedIntoTheSelectedProject)
{
    // This group is a paste target project: isProject and canDD set, isFolder false;
    // PasteSessionsTest shows that with isFolder true no project is written.
    Group *project = Group::insert(a.context());
    project->setName(QStringLiteral("Windpark"));
    project->setIdentifier(QStringLiteral("wp-1"));
    project->setIsProject(true);
    project->setCanDD(true);
    project->setIsFolder(false);
    a.selectSessions({first});
    a.window.focus = Focus::Sessions;
    a.board->copy();
    // The project is selected only after copy(), so the target is read when paste() runs, not when
    // copy() runs.
    a.window.group = project;
    a.board->paste();
    ASSERT_EQ(a.board->pastedSessions().size(), 1);
    // pastedSessions() holds ObjectIds, so the copy is looked up in the context; it must be a new
    // Session, not the one that was copied.
    auto *copy = dynamic_cast<Session *>(a.context().objectWithId(a.board->pastedSessions()[0]));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_EQ(copy->filecode(), QStringLiteral("S1"));
    EXPECT_EQ(copy->project(), QStringLiteral("Windpark"));
    EXPECT_EQ(copy->projectID(), QStringLiteral("wp-1"));
    // Because source and copy share one context, the location and the taxa are the same objects
    // and not duplicates; only the project values come from the selected group.
    EXPECT_EQ(copy->myLocation(), first->myLocation());
    ASSERT_EQ(copy->myRecordings().size(), 2);
    EXPECT_EQ(copy->myRecordings()[0]->mySpecies().constFirst()->myTaxon(),
              first->myRecordings()[0]->mySpecies().constFirst()->myTaxon());
    // The source keeps its two recordings, so they were duplicated and not moved onto the copy.
    EXPECT_EQ(first->myRecordings().size(), 2);
    EXPECT_EQ(a.document->undoManager()->undoText(), QStringLiteral("Paste"));
    // One undo removes the whole paste, leaving 2 sessions and 3 recordings (2 in first, 1 in
    // second).
    a.document->undoManager()->undo();
    EXPECT_EQ(a.all<Session>().size(), 2);
    EXPECT_EQ(a.all<Recording>().size(), 3);
}

// When the session pasteboard names only a session the store does not hold (id 999), no session is
// pasted, and the one selected session takes the copied recordings: second goes from 1 recording
// to 3.
TEST_F(PasteInsideTest, OneSelectedSessionTakesTheRecordingsWhenNoSessionResolves)
{
    a.selectSessions({first});
    a.selectRecordings(first->myRecordings());
    a.window.focus = Focus::Recordings;
    a.board->copy();
    // The copied session list names a session that is gone.
    a.window.focus = Focus::Sessions;
    // Replaces the session pasteboard with the URI of a Session id 999, so the session list in the
    // clipboard resolves to nothing.
    pasteboards.writeUrls(Pasteboards::SessionPasteboard,
                          {ObjectId(Session::EntityName, 999, a.context().storeId()).uri()},
                          a.board);
    a.selectSessions({second});
    a.board->paste();
    EXPECT_TRUE(a.board->pastedSessions().isEmpty());
    EXPECT_EQ(second->myRecordings().size(), 3);

    // Two sessions selected, recordings focused: nothing, but the step is named.
    a.selectSessions({first, second});
    a.window.focus = Focus::Recordings;
    a.document->undoManager()->clear();
    a.board->paste();
    // 2 recordings in first plus 3 in second: with two sessions selected and Recordings focused,
    // this paste added nothing.
    EXPECT_EQ(a.all<Recording>().size(), 5);
}

TEST_F(PasteInsideTest, AFilterCopyLandsNextToItsSourceNamedCopy)
{
    // filterGroup gives the group under which filter groups sit; cleanUpSortByForItem puts its
    // children in order before the copy.
    Group *parent = PasteRecords::filterGroup(a.context());
    ASSERT_NE(parent, nullptr);
    Group *filter = Group::insert(a.context());
    filter->setName(QStringLiteral("Juni"));
    filter->setIsFilter(true);
    filter->setMyParent(parent);
    Group *later = Group::insert(a.context());
    later->setName(QStringLiteral("Juli"));
    later->setIsFilter(true);
    later->setMyParent(parent);
    LocationGroups::cleanUpSortByForItem(*parent);
    a.window.group = filter;
    a.window.focus = Focus::Sidebar;
    a.board->copy();
    // Copying and pasting a sidebar filter group in the same document makes a third child; the
    // last in order is the copy named with " copy" appended, and it is still a filter.
    a.board->paste();
    const QList<Group *> children = LocationGroups::orderedChildren(*parent);
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children.constLast()->name(), QStringLiteral("Juni copy"));
    EXPECT_EQ(children.constLast()->isFilter(), true);
}

// The text flavour through a stand-in for the export engine.
TEST_F(PasteInsideTest, TextFollowsThePresetOrTheDefaults)
{
    // With two sessions copied from the Sessions list and no preset, the export hook is called
    // once with the default session fields and without recordings, and the text type is written
    // ahead of the private session type.
    a.selectSessions({first, second});
    a.window.focus = Focus::Sessions;
    a.board->copy();
    ASSERT_EQ(exports.size(), 1);
    EXPECT_EQ(exports[0].fields, DocumentPasteboard::defaultSessionFields());
    EXPECT_FALSE(exports[0].withRecordings);
    EXPECT_EQ(pasteboards.generalTypes(),
              (QStringList{Pasteboards::TextType, PasteboardEntries::SessionType}));
    // The hook returns "text of " plus the fields joined by spaces, so the default session fields
    // read here as filecode, sampledate and recordingsCount.
    EXPECT_EQ(pasteboards.generalData(Pasteboards::TextType),
              QByteArrayLiteral("text of Session.filecode Session.sampledate "
                                "Session.recordingsCount"));

    // A preset is a map whose "fields" list holds maps with a "value" key; those values become the
    // field list in order, and with a Recording field among them the export is asked for
    // recordings too.
    preset = QVariantMap{{QStringLiteral("fields"),
                          QVariantList{QVariantMap{{QStringLiteral("value"),
                                                    QStringLiteral("Session.filecode")}},
                                       QVariantMap{{QStringLiteral("value"),
                                                    QStringLiteral("Recording.filename")}}}}};
    a.board->copy();
    ASSERT_EQ(exports.size(), 2);
    EXPECT_EQ(exports[1].fields,
              (QStringList{QStringLiteral("Session.filecode"), QStringLiteral("Recording.filename")}));
    EXPECT_TRUE(exports[1].withRecordings);

    // Once the preset is cleared the defaults apply again; with Recordings focused the default
    // recording fields are used, with recordings.
    preset = QVariant();
    a.selectRecordings(first->myRecordings());
    a.window.focus = Focus::Recordings;
    a.board->copy();
    ASSERT_EQ(exports.size(), 3);
    EXPECT_EQ(exports[2].fields, DocumentPasteboard::defaultRecordingFields());
    EXPECT_TRUE(exports[2].withRecordings);
    // The session text was cleared: the text is the recordings'.
    EXPECT_TRUE(pasteboards.generalData(Pasteboards::TextType).contains("Recording.mySpecies"));
}

// A board given only the pasteboards, with no exportString hook, writes just the private session
// type; its data is present but the text type is absent.
TEST_F(PasteInsideTest, WithoutTheExportHookOnlyThePrivateTypesAreWritten)
{
    DocumentPasteboard::Services services;
    services.pasteboards = &pasteboards;
    DocumentPasteboard bare(*a.document, services);
    a.selectSessions({first});
    a.window.focus = Focus::Sessions;
    bare.copy();
    EXPECT_EQ(pasteboards.generalTypes(), QStringList{PasteboardEntries::SessionType});
    EXPECT_FALSE(pasteboards.generalData(PasteboardEntries::SessionType).isEmpty());
}

} // namespace
} // namespace tessivar::test
