/*
 * Drives the session and recordings table views of a new document through key presses, quick-key
 * species assignment with undo, file drops, drags, the open-with menu, condensing, sort pop-up,
 * column preferences, Alt emphasis and band preferences, and also checks the header, badge and
 * band helpers on their own. The fixture creates two sessions and four recordings, saves them with
 * undo registration off so the undo stack starts empty, and then shows all of them through both
 * table models. The window's actions are replaced by counting hooks and a beep counter, alerts go
 * to a scripted user interface, and key mappings come from a function returning the fixture's
 * hash. Table-driven tests reset the counters, alerts or records they check before each case.
 */
#include "mainwindow/tables/RecordingTableBands.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/SessionTableDrag.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/tables/ui/OpenWithMenu.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionCellDelegate.h"
#include "mainwindow/tables/ui/SessionTableHeader.h"
#include "mainwindow/tables/ui/SessionTableView.h"

#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"

#include "mainwindow/DocumentFixture.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <algorithm>

namespace tessivar::test {
namespace {

// Everything a user sees of a recording's identification and its session's change date.
struct RecordingState {
    // One entry per species as "abbrev prob preName", sorted so that comparisons do not depend on
    // insertion order; a species without a taxon gives an empty abbrev and one without a prob
    // prints -1.
    QStringList species; // "abbrev prob preName", sorted
    std::optional<qint64> speciesCount;
    QString speciesCache;
    QString genusCache;
    QDateTime changedate;

    // The defaulted equality compares all five fields, so the undo check catches any leftover
    // change to species, count, caches or the session's change date.
    bool operator==(const RecordingState &) const = default;
};

// gtest uses this to print a RecordingState in failure messages; an unset count prints as "nil".
void PrintTo(const RecordingState &s, std::ostream *os)
{
    *os << "{" << s.species.join(u'|').toStdString() << "; count "
        << (s.speciesCount ? std::to_string(*s.speciesCount) : "nil") << "; \""
        << s.speciesCache.toStdString() << "\"; \"" << s.genusCache.toStdString() << "\"; "
        << s.changedate.toString(Qt::ISODate).toStdString() << "}";
}

// Takes a snapshot of what a user sees of one recording; changedate comes from the recording's
// session, so r1, r2 and r3 all report S1's date.
RecordingState stateOf(const Recording *r)
{
    RecordingState state;
    for (const Species *s : r->mySpecies())
        state.species << QStringLiteral("%1 %2 %3")
                             .arg(s->myTaxon() ? s->myTaxon()->abbrev() : QString())
                             .arg(double(s->prob().value_or(-1)))
                             .arg(s->preName());
    state.species.sort();
    state.speciesCount = r->speciesCount();
    state.speciesCache = r->speciesCache();
    state.genusCache = r->genusCache();
    state.changedate = r->mySession()->changedate();
    return state;
}

// A new document with two sessions: S1 (folder with three sound files; r1 "Pnat", r2
// "Pnat" and "Nnoc", r3 without species) and S2 (no folder, r4). Both tables show them.
class TableViewsTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_doc = create();
        ASSERT_TRUE(m_doc);
        m_context = m_doc->managedObjectContext();
        // The document as it was opened: nothing to undo.
        m_context->setUndoRegistrationEnabled(false);
        // S1 gets a real folder so recording() can write sound files into it; S2 gets none.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("S1")));
        m_folder = m_dir.filePath(QStringLiteral("S1"));

        s1 = session(QStringLiteral("S1"), m_folder);
        s2 = session(QStringLiteral("S2"), QString());
        // Recording times are m_now minus 3600 s plus 0, 10, 30 and 60 s; r3, for example, is at
        // m_now - 3570 s.
        r1 = recording(s1, QStringLiteral("a.wav"), 0);
        r2 = recording(s1, QStringLiteral("b.wav"), 10);
        r3 = recording(s1, QStringLiteral("c.wav"), 30);
        r4 = recording(s2, QStringLiteral("d.wav"), 60);
        species(r1, taxon(QStringLiteral("Pnat")));
        species(r2, taxon(QStringLiteral("Pnat")));
        species(r2, taxon(QStringLiteral("Nnoc")));
        // The caches are rebuilt after all species are attached, so the saved species and genus
        // caches agree with the species and the undo check starts from a consistent state.
        for (Recording *r : {r1, r2, r3, r4})
            r->updateCaches();
        ASSERT_TRUE(m_context->save().ok());
        // Registration goes back on only after the save, so the undo stack holds only what the
        // tests do; QuickKeysReplaceAddClearAndUndo relies on exactly three steps.
        m_context->setUndoRegistrationEnabled(true);

        m_sessions = std::make_unique<SessionTableModel>(m_context);
        m_sessions->setPredicate(Predicate::truePredicate());
        m_recordings = std::make_unique<RecordingTableModel>(m_context);
        m_recordings->setSessions({s1->objectId(), s2->objectId()});
        // Both models have to see everything (two sessions, four recordings), or the row-based
        // tests would address the wrong items.
        ASSERT_EQ(m_sessions->rowCount(), 2);
        ASSERT_EQ(m_recordings->rowCount(), 4);

        sessionView.setModel(m_sessions.get());
        sessionView.setDocument(m_doc.get());
        sessionView.setUserInterface(&ui);
        // The beep and the hooks only count calls, so a test can tell which one a key reached.
        sessionView.setBeep([this] { ++beeps; });
        // The three session hooks count removals, count detail requests, and record the dropped
        // paths and target session while accepting the drop.
        sessionView.setHooks({[this] { ++removed; }, [this] { ++sessionDetails; },
                              [this](const QStringList &paths, const ObjectId &id) {
                                  added << paths;
                                  addedTo = id;
                                  return true;
                              }});
        recordingView.setModel(m_recordings.get());
        recordingView.setDocument(m_doc.get());
        recordingView.setUserInterface(&ui);
        recordingView.setBeep([this] { ++beeps; });
        recordingView.setHooks({[this] { ++deleted; }, [this] { ++recordingDetails; }});
        // The mappings are handed over as a function returning the fixture's hash.
        recordingView.setKeyMappings([this] { return keyMappings; });
        sessionView.resize(320, 300);
        recordingView.resize(800, 300);
    }

    // Finds a Taxon already present in the new document by its abbreviation, scanning every Taxon;
    // a miss is recorded as a test failure and gives nullptr.
    Taxon *taxon(const QString &abbrev)
    {
        auto all = m_context->fetch(FetchRequest(Taxon::EntityName));
        EXPECT_TRUE(all.ok());
        for (ManagedObject *o : all.value())
            if (auto *t = dynamic_cast<Taxon *>(o); t && t->abbrev() == abbrev)
                return t;
        ADD_FAILURE() << "no taxon " << abbrev.toStdString();
        return nullptr;
    }
    // Attaches a species at probability 0.9, named after its taxon; orderBy is the recording's
    // species count before the insert, so r2 gets 0 for Pnat and 1 for Nnoc.
    void species(Recording *r, Taxon *t)
    {
        Species *s = Species::insert(*m_context);
        s->setProb(0.9f);
        s->setPreProb(0.9f);
        s->setPreName(t->abbrev());
        s->setOrderBy(r->mySpecies().size());
        s->setMyTaxon(t);
        s->setMyRecording(r);
    }
    // A folder is set only when one is given, and setting it must succeed; S2 is left with an
    // empty filelocation.
    Session *session(const QString &code, const QString &folder)
    {
        Session *s = Session::insert(*m_context);
        s->setFilecode(code);
        if (!folder.isEmpty())
            EXPECT_TRUE(s->setFilelocation(folder).ok());
        return s;
    }
    // Every recording is of type 0. When its session has a folder, a small file starting "RIFF" is
    // written there under the recording's name, so S1's recordings have files on disk and r4 has
    // none.
    Recording *recording(Session *s, const QString &name, int seconds)
    {
        Recording *r = Recording::insert(*m_context);
        r->setFilename(name);
        r->setRecordingTime(m_now.addSecs(-3600 + seconds));
        r->setRecordingType(0);
        r->setMySession(s);
        if (!s->filelocation().isEmpty())
            writeBytes(QDir(s->filelocation()).filePath(name), "RIFF");
        return r;
    }
    // Replaces the selection with the whole rows of the given recordings, found by object id; a
    // recording missing from the table fails the test, and an empty list leaves nothing selected.
    void selectRecordings(const QList<Recording *> &records)
    {
        recordingView.clearSelection();
        for (Recording *r : records) {
            const int row = m_recordings->rowOf(r->objectId());
            ASSERT_GE(row, 0);
            recordingView.selectionModel()->select(
                m_recordings->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    std::unique_ptr<EVDocument> m_doc;
    ObjectContext *m_context = nullptr;
    QString m_folder;
    Session *s1 = nullptr;
    Session *s2 = nullptr;
    Recording *r1 = nullptr;
    Recording *r2 = nullptr;
    Recording *r3 = nullptr;
    Recording *r4 = nullptr;
    std::unique_ptr<SessionTableModel> m_sessions;
    std::unique_ptr<RecordingTableModel> m_recordings;

    ScriptedUserInterface ui;
    SessionTableView sessionView;
    RecordingTableView recordingView;
    // Maps names to keys: Ppip on 1, "Delete All" on 9, and "Nobody" (no taxon's abbreviation) on
    // 7; Nnoc's key is not plain 5.
    QHash<QString, QString> keyMappings{{QStringLiteral("Ppip"), QStringLiteral("1")},
                                        {QStringLiteral("Nnoc"), QStringLiteral("\u23185")},
                                        {QStringLiteral("Delete All"), QStringLiteral("9")},
                                        {QStringLiteral("Nobody"), QStringLiteral("7")}};
    // Counters bumped by the beep and the hooks set in SetUp.
    int beeps = 0;
    int removed = 0;
    int sessionDetails = 0;
    int deleted = 0;
    int recordingDetails = 0;
    // Paths received by the session add hook.
    QStringList added;
    // Session that the last accepted drop was added to.
    ObjectId addedTo;
};

// Keys of both tables: with a selection they reach the window's hook, without one they
// are consumed with a beep; other keys are left to the table.
TEST_F(TableViewsTest, KeysCallHooksOrBeep)
{
    enum class Table { Sessions, Recordings };
    struct Case {
        const char *name;
        Table table;
        int key;
        bool selected;
        int removed, sessionDetails, deleted, recordingDetails, beeps;
    };
    // Each row gives the table, the key, whether row 0 is selected, and then the expected removed,
    // sessionDetails, deleted, recordingDetails and beeps counts; "session return", for example,
    // expects one details call and nothing else.
    const Case cases[] = {
        {"session delete", Table::Sessions, Qt::Key_Backspace, true, 1, 0, 0, 0, 0},
        {"session forward delete", Table::Sessions, Qt::Key_Delete, true, 1, 0, 0, 0, 0},
        {"session return", Table::Sessions, Qt::Key_Return, true, 0, 1, 0, 0, 0},
        {"session enter", Table::Sessions, Qt::Key_Enter, true, 0, 1, 0, 0, 0},
        {"session delete, none selected", Table::Sessions, Qt::Key_Backspace, false,
         0, 0, 0, 0, 1},
        {"session forward delete, none", Table::Sessions, Qt::Key_Delete, false, 0, 0, 0, 0, 1},
        {"session return, none selected", Table::Sessions, Qt::Key_Return, false,
         0, 0, 0, 0, 1},
        {"session other key", Table::Sessions, Qt::Key_X, true, 0, 0, 0, 0, 0},
        {"recording delete", Table::Recordings, Qt::Key_Backspace, true, 0, 0, 1, 0, 0},
        {"recording forward delete", Table::Recordings, Qt::Key_Delete, true, 0, 0, 1, 0, 0},
        {"recording return", Table::Recordings, Qt::Key_Return, true, 0, 0, 0, 1, 0},
        {"recording delete, none", Table::Recordings, Qt::Key_Backspace, false, 0, 0, 0, 0, 1},
        {"recording forward delete, none", Table::Recordings, Qt::Key_Delete, false,
         0, 0, 0, 0, 1},
        {"recording return, none", Table::Recordings, Qt::Key_Return, false, 0, 0, 0, 0, 1},
        {"recording space, none", Table::Recordings, Qt::Key_Space, false, 0, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All five counters are reset so that each case counts only its own key press.
        removed = sessionDetails = deleted = recordingDetails = beeps = 0;
        // The cast gives both branches of the conditional the common type QTableView *.
        QTableView *view = c.table == Table::Sessions ? static_cast<QTableView *>(&sessionView)
                                                      : &recordingView;
        // The selection is always cleared first, then only row 0 is selected when the case asks
        // for it.
        view->clearSelection();
        if (c.selected)
            view->selectRow(0);
        QTest::keyClick(view, Qt::Key(c.key));
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(sessionDetails, c.sessionDetails);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(recordingDetails, c.recordingDetails);
        EXPECT_EQ(beeps, c.beeps);
    }
}

// Without a hook the table does not claim the key, so nothing beeps.
TEST_F(TableViewsTest, KeysWithoutHookAreLeftToTheTable)
{
    // Empty hook sets leave every hook unset on both tables.
    sessionView.setHooks({});
    recordingView.setHooks({});
    sessionView.clearSelection();
    recordingView.clearSelection();
    for (QTableView *view : {static_cast<QTableView *>(&sessionView),
                             static_cast<QTableView *>(&recordingView)}) {
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClick(view, Qt::Key_Return);
    }
    // With hooks, Delete and Return on an empty selection beep (see the cases above); with no
    // hooks, nothing beeps.
    EXPECT_EQ(beeps, 0);
}

TEST_F(TableViewsTest, QuickKeysReplaceAddClearAndUndo)
{
    // Snapshots taken before any key press, for the undo check at the end.
    const RecordingState before1 = stateOf(r1);
    const RecordingState before2 = stateOf(r2);
    const RecordingState before3 = stateOf(r3);
    selectRecordings({r1, r2, r3});
    // m_now moves an hour forward before the first stroke; the change dates the strokes write must
    // equal this new value.
    m_now = m_now.addSecs(3600);

    // "1" replaces every species by one manual Ppip.
    QTest::keyClick(&recordingView, Qt::Key_1);
    // lastQuickKey reports what the most recent stroke did.
    EXPECT_EQ(recordingView.lastQuickKey().outcome, QuickKeyOutcome::Assigned);
    for (Recording *r : {r1, r2, r3}) {
        const RecordingState s = stateOf(r);
        // A manual identification has probability 0 and preName "Manual ID", so the species cache
        // reads "Ppip 0%".
        EXPECT_EQ(s.species, QStringList{QStringLiteral("Ppip 0 Manual ID")});
        EXPECT_EQ(s.speciesCount, 1);
        EXPECT_EQ(s.speciesCache, QStringLiteral("Ppip 0%"));
        EXPECT_EQ(s.changedate, m_now);
    }
    EXPECT_EQ(beeps, 0);

    // Ctrl+Alt+5 ("⌘5" with Option) adds Nnoc beside Ppip.
    QTest::keyClick(&recordingView, Qt::Key_5, Qt::ControlModifier | Qt::AltModifier);
    // Nnoc is added beside Ppip, and the sorted list puts it first.
    for (Recording *r : {r1, r2, r3})
        EXPECT_EQ(stateOf(r).species, (QStringList{QStringLiteral("Nnoc 0 Manual ID"),
                                                   QStringLiteral("Ppip 0 Manual ID")}));
    // Plain 5 is another key, which no name carries: nothing, silently.
    QTest::keyClick(&recordingView, Qt::Key_5);
    // NoKey: the stroke matched no mapping, so nothing changes and no beep.
    EXPECT_EQ(recordingView.lastQuickKey().outcome, QuickKeyOutcome::NoKey);
    EXPECT_EQ(stateOf(r1).species.size(), 2);
    EXPECT_EQ(beeps, 0);

    // "Delete All" empties them.
    QTest::keyClick(&recordingView, Qt::Key_9);
    // After "Delete All" the count is 0 rather than unset, and both caches are empty.
    for (Recording *r : {r1, r2, r3}) {
        const RecordingState s = stateOf(r);
        EXPECT_TRUE(s.species.isEmpty());
        EXPECT_EQ(s.speciesCount, 0);
        EXPECT_EQ(s.speciesCache, QString());
        EXPECT_EQ(s.genusCache, QString());
    }

    // A name that is no taxon's abbreviation changes nothing and beeps once.
    const RecordingState cleared = stateOf(r1);
    QTest::keyClick(&recordingView, Qt::Key_7);
    // UnknownTaxon: 7 is mapped to "Nobody", which no taxon carries.
    EXPECT_EQ(recordingView.lastQuickKey().outcome, QuickKeyOutcome::UnknownTaxon);
    EXPECT_EQ(stateOf(r1), cleared);
    EXPECT_EQ(beeps, 1);

    // Three strokes, three undo steps, back to the species, caches and change dates.
    QUndoStack *undo = m_doc->undoManager();
    // Texts of all undo steps, printed only if the count is wrong.
    QStringList steps;
    for (int i = 0; i < undo->count(); ++i)
        steps << undo->text(i);
    // Only the strokes that changed something left a step (1, Ctrl+Alt+5 and 9); plain 5 and 7
    // added none.
    ASSERT_EQ(undo->count(), 3) << steps.join(", ").toStdString();
    // Undoing all three steps must restore species, count, caches and the session's change date
    // for every recording.
    for (int i = 0; i < 3; ++i)
        undo->undo();
    EXPECT_EQ(stateOf(r1), before1);
    EXPECT_EQ(stateOf(r2), before2);
    EXPECT_EQ(stateOf(r3), before3);
}

// The space bar walks to the next recording that needs a look (two species here).
TEST_F(TableViewsTest, SpaceSelectsNextRecordingToCheck)
{
    selectRecordings({r1});
    recordingView.setCurrentIndex(m_recordings->index(m_recordings->rowOf(r1->objectId()), 0));
    QTest::keyClick(&recordingView, Qt::Key_Space);
    // r3 has no species and r4 only follows, so only r2 ends up selected.
    EXPECT_EQ(recordingView.selectedRecordings(), QList<Recording *>{r2});
    QTest::keyClick(&recordingView, Qt::Key_Space); // none after r2: nothing, silently
    EXPECT_EQ(recordingView.selectedRecordings(), QList<Recording *>{r2});
    EXPECT_EQ(beeps, 0);
}

// Files from a recorder card are refused wherever they stand in the dropped list.
TEST_F(TableViewsTest, DropsOntoSessions)
{
    // The card folder holds one sound file; the disk folder holds two sound files, a log file and
    // a hidden file.
    const QString card = m_dir.filePath(QStringLiteral("card"));
    const QString disk = m_dir.filePath(QStringLiteral("disk"));
    QDir().mkpath(card);
    QDir().mkpath(disk);
    for (const QString &path : QStringList{card + "/1.wav", disk + "/2.wav", disk + "/3.wav",
                                disk + "/LOGFILE.TXT", disk + "/.hidden"})
        ASSERT_TRUE(writeBytes(path, "x"));
    // Volume labels come from this lookup: any path under card reports "ECHOVANE" and everything
    // else "Data", so card detection does not depend on the real disks.
    sessionView.setVolumeLabelLookup([card](const QString &path) {
        return path.startsWith(card) ? QStringLiteral("ECHOVANE") : QStringLiteral("Data");
    });

    struct Case {
        const char *name;
        QStringList paths;
        SessionDropPosition position;
        bool accepted;
        QStringList added;
        bool cardAlert;
    };
    // For example, "folder" dropped Above is accepted and expands to .hidden, 2.wav and 3.wav in
    // that order, without LOGFILE.TXT, while the same two files dropped Above are refused.
    const Case cases[] = {
        {"card file last", {disk + "/2.wav", card + "/1.wav"}, SessionDropPosition::On,
         false, {}, true},
        {"card file first", {card + "/1.wav", disk + "/2.wav"}, SessionDropPosition::On,
         false, {}, true},
        {"card folder", {card}, SessionDropPosition::On, false, {}, true},
        {"two files on a row", {disk + "/2.wav", disk + "/3.wav"}, SessionDropPosition::On,
         true, {disk + "/2.wav", disk + "/3.wav"}, false},
        {"two files between rows", {disk + "/2.wav", disk + "/3.wav"},
         SessionDropPosition::Above, false, {}, false},
        {"folder", {disk}, SessionDropPosition::Above, true,
         {disk + "/.hidden", disk + "/2.wav", disk + "/3.wav"}, false},
        {"log file alone", {disk + "/LOGFILE.TXT"}, SessionDropPosition::On, false, {}, false},
        {"one file", {disk + "/3.wav"}, SessionDropPosition::On, true, {disk + "/3.wav"},
         false},
        {"missing file", {disk + "/gone.wav"}, SessionDropPosition::On, false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        added.clear();
        addedTo = ObjectId();
        sessionView.clearSelection();
        // Every drop targets row 1; an accepted drop has to reach the add hook with session
        // idAt(1) and leave row 1 selected.
        EXPECT_EQ(sessionView.dropFiles(c.paths, 1, c.position), c.accepted);
        EXPECT_EQ(added, c.added);
        if (c.accepted) {
            EXPECT_EQ(addedTo, m_sessions->idAt(1));
            EXPECT_EQ(sessionView.selectedRows(), QList<int>{1});
        }
        // Only the card cases raise an alert; every other refusal is silent.
        if (c.cardAlert) {
            ASSERT_EQ(ui.alerts().size(), 1);
            EXPECT_EQ(ui.alerts().first().title, QStringLiteral("Files must be on hard disk"));
            EXPECT_EQ(ui.alerts().first().text, SessionTableDrop::cardAlertText());
        } else {
            EXPECT_TRUE(ui.alerts().isEmpty());
        }
    }
}

TEST_F(TableViewsTest, DragsCarryTheSelection)
{
    // Both session rows are selected.
    sessionView.selectionModel()->select(
        QItemSelection(m_sessions->index(0, 0), m_sessions->index(1, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The unique_ptr takes ownership of the returned mime data; a session drag carries only the
    // custom format, with both ids in row order.
    std::unique_ptr<QMimeData> sessions(sessionView.mimeDataForSelection());
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->formats(), QStringList{SessionTableDrag::MimeType});
    auto ids = SessionTableDrag::decode(sessions->data(SessionTableDrag::MimeType));
    ASSERT_TRUE(ids.ok()) << ids.errorMessage().toStdString();
    EXPECT_EQ(ids.value(), (QList<ObjectId>{m_sessions->idAt(0), m_sessions->idAt(1)}));

    // r4's session has no folder: its file is not offered.
    selectRecordings({r1, r3, r4});
    // A recording drag carries file URLs in selection order, built from each session's folder and
    // the file name.
    std::unique_ptr<QMimeData> files(recordingView.mimeDataForSelection());
    ASSERT_TRUE(files);
    EXPECT_EQ(files->urls(), (QList<QUrl>{QUrl::fromLocalFile(m_folder + "/a.wav"),
                                          QUrl::fromLocalFile(m_folder + "/c.wav")}));

    sessionView.clearSelection();
    // Without a selection there is no mime data, and decode rejects bytes that are not an encoded
    // id list.
    EXPECT_EQ(sessionView.mimeDataForSelection(), nullptr);
    EXPECT_FALSE(SessionTableDrag::decode(QByteArray("junk")).ok());
}

// The context menu hands the call-measurement tables of the analysed recordings to the
// identification program: r1 has its table, r2 was analysed but its table is gone, r3 was
// never analysed.
TEST_F(TableViewsTest, OpenWithHandsCallTablesToTheProgram)
{
    // r1 is analysed and has a table file, r2 is analysed (count 0) with no file, and r3 keeps no
    // call count.
    r1->setCallCount(4);
    r2->setCallCount(0);
    ASSERT_TRUE(writeBytes(m_folder + "/a.csv", "Datei\tArt"));
    const QString table = m_folder + "/a.csv";
    QString program;
    // program is captured by reference, so each case can change what the view gets when it asks
    // for the identification program.
    recordingView.setIdentificationProgram([&program] { return program; });
    QList<QStringList> launched;
    QStringList opened;
    OpenWithMenu *menu = recordingView.openWithMenu();
    // Launcher and opener only record their arguments and report success, so nothing is really
    // started.
    menu->setLauncher([&launched](const QString &, const QStringList &args) {
        launched << args;
        return true;
    });
    menu->setOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });

    struct Case {
        const char *name;
        QList<Recording *> selected;
        QString program;
        bool tablesEntry;
        QList<QStringList> launched;
        bool alert;
    };
    const QString identify = QStringLiteral("/opt/identify/bin/identify-bats");
    // For example, "tables and a program": of r3, r1 and r2 only r1 has a table, so there is one
    // launch whose only argument is a.csv.
    const Case cases[] = {
        {"nothing selected", {}, identify, true, {}, true},
        {"never analysed", {r3}, identify, true, {}, false},
        {"analysed, table gone", {r2}, identify, true, {}, false},
        {"tables and a program", {r3, r1, r2}, identify, true, {{table}}, false},
        {"no program", {r1}, QString(), false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        launched.clear();
        program = c.program;
        selectRecordings(c.selected);
        // The menu is rebuilt after every change of selection or program; the tables entry exists
        // only while a program is set, and its title uses the program's file name.
        recordingView.updateOpenWithMenu();
        ASSERT_EQ(menu->tablesAction() != nullptr, c.tablesEntry);
        if (menu->tablesAction()) {
            EXPECT_EQ(menu->tablesAction()->text(),
                      QStringLiteral("Open Call Tables With identify-bats"));
            menu->tablesAction()->trigger();
        }
        EXPECT_EQ(launched, c.launched);
        // With nothing selected the tables entry still exists, but triggering it raises an alert
        // instead of launching.
        if (c.alert) {
            ASSERT_EQ(ui.alerts().size(), 1);
            EXPECT_EQ(ui.alerts().first().title, QStringLiteral("No recordings selected"));
        } else {
            EXPECT_TRUE(ui.alerts().isEmpty());
        }
        // The open entry is enabled exactly when something is selected.
        EXPECT_EQ(menu->openAction()->isEnabled(), !c.selected.isEmpty());
    }

    // The sound files open with the registered application, under its title; without one
    // the entry is off.
    selectRecordings({r1, r3});
    // setOpenEntry gives the open entry its title and whether it is available.
    menu->setOpenEntry(QStringLiteral("Open with Wave Editor"), true);
    recordingView.updateOpenWithMenu();
    EXPECT_EQ(menu->openAction()->text(), QStringLiteral("Open with Wave Editor"));
    menu->openAction()->trigger();
    // The sound files are opened in selection order, with full paths in S1's folder.
    EXPECT_EQ(opened, (QStringList{m_folder + "/a.wav", m_folder + "/c.wav"}));
    menu->setOpenEntry(QStringLiteral("No Open with"), false);
    recordingView.updateOpenWithMenu();
    EXPECT_FALSE(menu->openAction()->isEnabled());
}

TEST_F(TableViewsTest, CondenseTogglesRowsAndTitle)
{
    QAction *action = sessionView.condenseAction();
    EXPECT_EQ(action->text(), QStringLiteral("Condense Sessions"));
    // An expanded session row is 55 high and a condensed one 40; the choice is stored on the
    // document as useSmallRowHeight.
    EXPECT_EQ(sessionView.rowHeight(0), 55);
    action->trigger();
    EXPECT_EQ(action->text(), QStringLiteral("Expand Sessions"));
    EXPECT_EQ(sessionView.rowHeight(0), 40);
    EXPECT_TRUE(m_doc->useSmallRowHeight());
    action->trigger();
    EXPECT_EQ(action->text(), QStringLiteral("Condense Sessions"));
    EXPECT_EQ(sessionView.rowHeight(1), 55);
    EXPECT_FALSE(m_doc->useSmallRowHeight());
}

TEST_F(TableViewsTest, BadgeWidensWithItsText)
{
    // The cell runs from x 10 to 310 and from y 100 to 155.
    const QRectF cell(10, 100, 300, 55);
    // A count of 0 gives no badge; 7 gives the minimum width of 22, and a longer number a wider
    // badge.
    EXPECT_TRUE(SessionCellDelegate::badgeRect(cell, 0).isNull());
    const QRectF small = SessionCellDelegate::badgeRect(cell, 7);
    const QRectF wide = SessionCellDelegate::badgeRect(cell, 1234567);
    EXPECT_EQ(small.width(), 22.0);
    EXPECT_GT(wide.width(), 22.0);
    for (const QRectF &badge : {small, wide}) {
        // Whatever its width, the badge sits 5 from the cell's right edge (305), 23.5 below its
        // top (123.5), and is 14 high.
        EXPECT_DOUBLE_EQ(badge.right(), cell.right() - 5.0);
        EXPECT_DOUBLE_EQ(badge.top(), cell.top() + 23.5);
        EXPECT_DOUBLE_EQ(badge.height(), 14.0);
    }
}

TEST_F(TableViewsTest, SortPopUpSortsAndStoresTheOrder)
{
    QSettings settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    // Fresh preferences without user defaults, written to the fixture's INI file.
    Preferences preferences(&settings, documentsFolder());
    sessionView.setPreferences(&preferences);
    // Item 2 sorts by filecode; descending puts S2 first, and the order is stored under
    // "sessionSortOrder".
    sessionView.sortHeader()->chooseItem(2); // "Sort by Filecode"
    sessionView.sortHeader()->chooseAscending(false);
    EXPECT_EQ(m_sessions->data(m_sessions->index(0, SessionTableModel::FilecodeColumn)),
              QStringLiteral("S2"));
    EXPECT_EQ(preferences.sortDescriptors(QStringLiteral("sessionSortOrder")),
              (QList<SortDescriptor>{{QStringLiteral("filecode"), false}}));
}

// A stored order titles the pop-up with its key's item; an order by any other key leaves
// the pop-up as it was.
TEST(SessionTableHeaderTest, RestoredOrderTitlesThePopUp)
{
    struct Case {
        const char *key;
        int item;
        const char *title;
    };
    // Items 1 to 7 each match one key; "comment" matches none, so the pop-up stays on item 0 with
    // its generic title.
    const Case cases[] = {
        {"sampledate", 1, "Sort by Sampledate"},
        {"filecode", 2, "Sort by Filecode"},
        {"myLocation.locationName", 3, "Sort by Location"},
        {"project", 4, "Sort by Project"},
        {"changedate", 5, "Sort by last changed"},
        {"recordingsCount", 6, "Sort by recordings count"},
        {"flagged", 7, "Sort by flag"},
        {"comment", 0, "Sort Sessions"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SessionTableHeader header;
        // Every stored order is descending, so the header must report isAscending false.
        header.showSortDescriptors({{QString::fromLatin1(c.key), false}});
        EXPECT_EQ(header.currentItem(), c.item);
        EXPECT_EQ(header.title(), QString::fromUtf8(c.title));
        EXPECT_FALSE(header.isAscending());
    }
}

TEST_F(TableViewsTest, WindAndTemperatureColumnsFollowTheirPreferences)
{
    QSettings settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&settings, documentsFolder());
    recordingView.setPreferences(&preferences);
    // With fresh preferences both columns are hidden; each follows only its own key, and a change
    // shows at once.
    EXPECT_TRUE(recordingView.isColumnHidden(RecordingTableModel::TemperatureColumn));
    EXPECT_TRUE(recordingView.isColumnHidden(RecordingTableModel::WindspeedColumn));
    preferences.setValue(QStringLiteral("ShowWindSpeedColumn"), true);
    EXPECT_FALSE(recordingView.isColumnHidden(RecordingTableModel::WindspeedColumn));
    EXPECT_TRUE(recordingView.isColumnHidden(RecordingTableModel::TemperatureColumn));
    preferences.setValue(QStringLiteral("ShowTemperatureColumn"), true);
    EXPECT_FALSE(recordingView.isColumnHidden(RecordingTableModel::TemperatureColumn));
}

// Holding Alt in the recordings table emphasises, among the selected sessions, the session
// of the first selected recording; releasing it (or leaving the table) takes it away.
TEST_F(TableViewsTest, AltEmphasisesTheSessionOfTheFirstSelectedRecording)
{
    // Linking the tables lets the recordings view set the session view's emphasised row.
    recordingView.setSessionTable(&sessionView);
    // Row numbers are looked up, since the session model's order is not fixed by the fixture.
    const int row1 = m_sessions->rowOf(s1->objectId());
    const int row2 = m_sessions->rowOf(s2->objectId());
    sessionView.selectAll();
    // The press carries AltModifier, as a real Alt press would.
    const auto pressAlt = [this] { QTest::keyPress(&recordingView, Qt::Key_Alt, Qt::AltModifier); };
    const auto releaseAlt = [this] { QTest::keyRelease(&recordingView, Qt::Key_Alt); };

    selectRecordings({r4, r2});
    pressAlt();
    EXPECT_EQ(sessionView.emphasizedRow(), row1);  // r2 is the first selected row
    releaseAlt();
    EXPECT_EQ(sessionView.emphasizedRow(), -1);

    selectRecordings({r4});
    pressAlt();
    EXPECT_EQ(sessionView.emphasizedRow(), row2);
    // Shift pressed while Alt is held keeps it; Shift alone later changes nothing.
    QTest::keyPress(&recordingView, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(sessionView.emphasizedRow(), row2);
    releaseAlt();
    // After Alt is released, a Shift stroke alone does not bring the emphasis back.
    QTest::keyClick(&recordingView, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(sessionView.emphasizedRow(), -1);

    // A session that is not selected, and no recording at all: nothing is emphasised.
    sessionView.selectionModel()->select(m_sessions->index(row2, 0),
                                         QItemSelectionModel::Deselect
                                             | QItemSelectionModel::Rows);
    // r4's session S2 is no longer selected, so nothing is emphasised.
    pressAlt();
    EXPECT_EQ(sessionView.emphasizedRow(), -1);
    releaseAlt();
    recordingView.clearSelection();
    pressAlt();
    EXPECT_EQ(sessionView.emphasizedRow(), -1);
    releaseAlt();

    // Alt released in another window never reaches the table: leaving it clears.
    sessionView.selectAll();
    selectRecordings({r4});
    pressAlt();
    ASSERT_EQ(sessionView.emphasizedRow(), row2);
    // The focus loss stands for Alt being released while another window is active.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&recordingView, &focusOut);
    EXPECT_EQ(sessionView.emphasizedRow(), -1);

    // The emphasis belongs to a row number: new rows take it away.
    sessionView.setEmphasizedRow(row2);
    // Setting the predicate again, even to the same one, refreshes the rows and clears the
    // emphasis.
    m_sessions->setPredicate(Predicate::truePredicate());
    EXPECT_EQ(sessionView.emphasizedRow(), -1);
}

// A new band colour or band interval starts the recordings list again from the top, with
// the selection kept in view; other preferences leave the scroll position alone.
TEST_F(TableViewsTest, BandPreferencesBringTheListBackToTheTop)
{
    QSettings settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&settings, documentsFolder());
    recordingView.setPreferences(&preferences);
    // Tall enough for the header and two rows, so four recordings need the scroll bar.
    recordingView.resize(500, recordingView.horizontalHeader()->height()
                                  + recordingView.rowHeight(0) * 2);
    recordingView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&recordingView));
    QScrollBar *scroll = recordingView.verticalScrollBar();
    // True when r's whole cell in column 0 lies inside the viewport.
    const auto isShown = [this](Recording *r) {
        const QRect rect = recordingView.visualRect(m_recordings->index(
            m_recordings->rowOf(r->objectId()), 0));
        return recordingView.viewport()->rect().contains(rect);
    };

    recordingView.scrollToBottom();
    ASSERT_GT(scroll->value(), 0);
    // A column preference leaves the scroll position alone; a new band interval returns it to 0.
    preferences.setValue(QStringLiteral("ShowWindSpeedColumn"), true);
    EXPECT_GT(scroll->value(), 0);
    preferences.setValue(QStringLiteral("RecordingCombineInterval"), 5);
    EXPECT_EQ(scroll->value(), 0);

    selectRecordings({r3});
    recordingView.scrollToBottom();
    // With r3 selected, a colour change keeps r3 selected and in view rather than scrolling to the
    // top.
    preferences.setValue(QStringLiteral("AlternateTableColor"), QStringLiteral("#ddeeff"));
    EXPECT_TRUE(isShown(r3));
    EXPECT_EQ(recordingView.selectedRecordings(), QList<Recording *>{r3});
    recordingView.clearSelection();
    recordingView.scrollToBottom();
    // With no selection, the same kind of change scrolls back to the top.
    preferences.setValue(QStringLiteral("AlternateTableColor"), QStringLiteral("#eeffdd"));
    EXPECT_EQ(scroll->value(), 0);
}

// Gaps strictly below the interval keep the band; a row without a time starts a new one.
TEST(RecordingTableBandsTest, GapsBelowTheIntervalShareABand)
{
    // With interval 20: 0→19 is a gap of 19, same band (false); 19→39 is 20, not below it, new
    // band (true); 39→58 is 19 (true); the row without a time starts a band (false); 60 follows a
    // row without a time and starts another (true).
    const QList<std::optional<double>> times = {0.0, 19.0, 39.0, 58.0, std::nullopt, 60.0};
    RecordingTableBands bands;
    bands.setInterval(20.0);
    const auto timeAt = [&](int row) { return times.at(row); };
    QList<bool> banded;
    for (int row = 0; row < times.size(); ++row)
        banded << bands.isBanded(row, timeAt);
    EXPECT_EQ(banded, (QList<bool>{false, false, true, true, false, true}));
    // Asked again from the bottom up, the answer is the same.
    bands.reset();
    EXPECT_TRUE(bands.isBanded(5, timeAt));
    EXPECT_FALSE(bands.isBanded(1, timeAt));
}

} // namespace
} // namespace tessivar::test
