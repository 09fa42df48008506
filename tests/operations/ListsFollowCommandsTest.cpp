// The main window's lists follow what the commands do to the document, saved or not: after
// each command and one turn of the event loop, the session list, the recordings list, the
// session's recordings count and the sidebar badge show the new state without a save and
// without any refresh call of the command's own.
#include "OperationsFixture.h"

#include "import/DocumentListSide.h"
#include "import/SessionImporter.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/BatchSpecies.h"
#include "operations/PasteRecords.h"
#include "operations/RecordingDeletion.h"
#include "operations/RecordingTimes.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSet>
#include <QUndoStack>

#include <functional>

namespace tessivar::test {
namespace {

// Lists are compared as joined text so that a mismatch prints readable names in gtest's failure
// output.
std::string text(const QStringList &list)
{
    return list.join(QLatin1Char(' ')).toStdString();
}

const QTimeZone Utc = QTimeZone::utc();
const QDateTime Night(QDate(2024, 6, 14), QTime(22, 0), Utc);

// The window's part in publishing new sessions, as the document window does it.
class ListWindow : public DocumentWindowSide {
public:
    IndexPath groupSelectionIndexPath() const override { return {}; }
    QList<int> sessionSelectionIndexes() const override { return {}; }
    QList<ObjectId> selectedSessionIds() const override { return chain->selectedSessionIds(); }
    // Rows are rearranged first so that new sessions have rows before rowOf looks them up. Ids
    // without a row are skipped.
    void showNewSessions(const QList<ObjectId> &ids) override
    {
        sessions->rearrangeObjects();
        QItemSelection rows;
        for (const ObjectId &id : ids)
            if (const int row = sessions->rowOf(id); row >= 0)
                rows.select(sessions->index(row, 0), sessions->index(row, 0));
        // An empty ClearAndSelect would clear the current selection, so it is only sent when rows
        // were found.
        if (!rows.isEmpty())
            selection->select(rows, QItemSelectionModel::ClearAndSelect
                                        | QItemSelectionModel::Rows);
        shown << ids;
    }

    SelectionChain *chain = nullptr;
    SessionTableModel *sessions = nullptr;
    QItemSelectionModel *selection = nullptr;
    QList<ObjectId> shown;
};

// Forward declared because Case stores functions that take the fixture, which is defined after
// Case.
class ListsFollowCommandsTest;

// One command together with the state the lists must show one event-loop turn after it runs.
struct Case {
    const char *name;
    std::function<void(ListsFollowCommandsTest &)> command;
    bool saves;                    // whether the command saves by itself
    QStringList sessions;          // listed, in order
    QList<qint64> counts;          // their recordings badges
    QStringList recordings;        // listed, in order
    // Expected session count on the sidebar's first group.
    qint64 allSessionsBadge;
    // Further checks: what the rows show and which rows were repainted.
    std::function<void(ListsFollowCommandsTest &)> more;
};

// Test names print the case's name, not its bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class ListsFollowCommandsTest : public OperationsFixture,
                                public ::testing::WithParamInterface<Case> {
public:
    using OperationsFixture::m_document;

    // Sets up S1 with three recordings one minute apart from 22:00, and S2 with one recording on
    // the next night. Both are saved, so every command starts from an unedited document. The
    // tables, their selections and the selection chain are then wired together, and S1 is
    // selected.
    void SetUp() override
    {
        OperationsFixture::SetUp();
        taxon = Taxon::insert(context());
        taxon->setAbbrev(QStringLiteral("Xa"));
        s1 = addSession(QStringLiteral("S1"));
        s1->setSampledate(Night);
        for (int k = 0; k < 3; ++k)
            addRecording(s1, QStringLiteral("r%1.raw").arg(k + 1), Night.addSecs(60 * k));
        // The stored counts are set to match the recordings just added, so the badges start at 3
        // and 1.
        s1->setRecordingsCount(3);
        s2 = addSession(QStringLiteral("S2"));
        s2->setSampledate(Night.addDays(1));
        addRecording(s2, QStringLiteral("r4.raw"), Night.addDays(1));
        s2->setRecordingsCount(1);
        save();
        settleUndo();

        sidebar = std::make_unique<SidebarTreeModel>(&context());
        sessions = std::make_unique<SessionTableModel>(&context());
        recordings = std::make_unique<RecordingTableModel>(&context());
        sidebarSelection = std::make_unique<QItemSelectionModel>(sidebar.get());
        sessionSelection = std::make_unique<QItemSelectionModel>(sessions.get());
        recordingSelection = std::make_unique<QItemSelectionModel>(recordings.get());
        // In Fatal mode, any breach of the item-model contract during a command aborts the test at
        // once.
        for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(sessions.get()),
                                      static_cast<QAbstractItemModel *>(recordings.get())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Fatal));
        chain = std::make_unique<SelectionChain>(
            &context(), SelectionChain::Models{sidebar.get(), sidebarSelection.get(),
                                               sessions.get(), sessionSelection.get(),
                                               recordings.get(), recordingSelection.get(),
                                               m_document->selection()});
        window.chain = chain.get();
        window.sessions = sessions.get();
        window.selection = sessionSelection.get();
        // The importer publishes new sessions through this side; TearDown removes it again.
        m_document->setWindowSide(&window);

        chain->selectFirstGroup();  // ALL SESSIONS
        ASSERT_TRUE(settle());
        selectSession(s1);
        ASSERT_EQ(filenames(), (QStringList{"r1.raw", "r2.raw", "r3.raw"}));
        // Counted and kept before the command, as a drawn sidebar has it.
        ASSERT_EQ(allSessionsBadge(), 2);
        // Connected only after setup, so the repaints recorded here are those caused by the
        // command itself.
        for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(sessions.get()),
                                      static_cast<QAbstractItemModel *>(recordings.get())})
            QObject::connect(m, &QAbstractItemModel::dataChanged, m,
                             [this, m](const QModelIndex &top, const QModelIndex &bottom) {
                                 for (int row = top.row(); row <= bottom.row(); ++row)
                                     repainted << m->index(row, 0).data().toString();
                             });
    }

    // The document must drop its pointer to the window member, and the chain and testers must go
    // before the models they observe.
    void TearDown() override
    {
        m_document->setWindowSide(nullptr);
        chain.reset();
        testers.clear();
    }

    // Waits until the chain and both tables have no rearrangement left pending.
    bool settle()
    {
        return waitUntil([this] {
            return !chain->hasPendingWork() && !sessions->isRearrangePending()
                && !recordings->isRearrangePending();
        });
    }
    void selectSession(Session *session)
    {
        const int row = sessions->rowOf(session->objectId());
        ASSERT_GE(row, 0);
        sessionSelection->select(sessions->index(row, 0), QItemSelectionModel::ClearAndSelect
                                                              | QItemSelectionModel::Rows);
        ASSERT_TRUE(settle());
    }
    void selectAllRecordings()
    {
        // Selects every recording row, from the first to the last.
        recordingSelection->select(
            QItemSelection(recordings->index(0, 0),
                           recordings->index(recordings->rowCount() - 1, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QStringList filecodes() const
    {
        QStringList codes;
        for (int row = 0; row < sessions->rowCount(); ++row)
            codes << sessions->sessionAt(row)->filecode();
        return codes;
    }
    // Each listed session's recordings badge, as the session table shows it.
    QList<qint64> counts() const
    {
        QList<qint64> values;
        for (int row = 0; row < sessions->rowCount(); ++row)
            values << sessions->index(row, SessionTableModel::RecordingsCountColumn)
                          .data()
                          .toLongLong();
        return values;
    }
    QStringList filenames() const { return column(RecordingTableModel::FilenameColumn); }
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < recordings->rowCount(); ++row)
            texts << recordings->index(row, column).data().toString();
        return texts;
    }
    // Row 0 of the sidebar is the all-sessions group.
    qint64 allSessionsBadge() const
    {
        return sidebar->index(0, 0).data(SidebarTreeModel::SessionCountRole).toLongLong();
    }

    // A card folder with one recording file per name.
    SessionImportRecord importRecord(const QString &filecode, const QStringList &files)
    {
        SessionImportRecord r;
        r.startdate = QStringLiteral("20.06.24");
        r.starttime = QStringLiteral("21:00:00");
        r.enddate = QStringLiteral("21.06.24");
        r.endtime = QStringLiteral("05:00:00");
        r.filecode = filecode;
        r.recmode = 0;
        r.importMe = true;
        r.filelocation = m_home.file(QStringLiteral("card/") + filecode);
        for (const QString &name : files) {
            const QString path = r.filelocation + QLatin1Char('/') + name;
            writeFile(path, QByteArray(2000, '\0'));
            r.recordings << RecordingImportRecord{path, {}, {}, {}, {}};
        }
        return r;
    }

    Taxon *taxon = nullptr;
    Session *s1 = nullptr;
    Session *s2 = nullptr;
    ListWindow window;
    std::unique_ptr<SidebarTreeModel> sidebar;
    std::unique_ptr<SessionTableModel> sessions;
    std::unique_ptr<RecordingTableModel> recordings;
    std::unique_ptr<QItemSelectionModel> sidebarSelection;
    std::unique_ptr<QItemSelectionModel> sessionSelection;
    std::unique_ptr<QItemSelectionModel> recordingSelection;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::unique_ptr<SelectionChain> chain;
    QSet<QString> repainted;  // first-column texts of rows a dataChanged covered
};

TEST_P(ListsFollowCommandsTest, ListsAndBadgesFollowAtOnce)
{
    const Case &c = GetParam();
    c.command(*this);
    // One turn of the event loop, no save.
    QCoreApplication::processEvents();
    // A command that saves by itself leaves the document unedited, and any other command leaves it
    // edited.
    EXPECT_EQ(m_document->isDocumentEdited(), !c.saves);
    EXPECT_EQ(text(filecodes()), text(c.sessions));
    EXPECT_EQ(counts(), c.counts);
    EXPECT_EQ(text(filenames()), text(c.recordings));
    EXPECT_EQ(allSessionsBadge(), c.allSessionsBadge);
    if (c.more)
        c.more(*this);
}

const Case cases[] = {
    {"import into the shown group",
     [](ListsFollowCommandsTest &t) {
         // The importer publishes its sessions through this list side. The test expects them to
         // reach ListWindow before the import returns, which the window's shown list and the
         // chain's selection confirm. Because both new sessions end up selected, the recordings
         // list shows a.raw, b.raw and c.raw.
         DocumentListSide list(*t.m_document);
         auto outcome = SessionImporter(*t.m_document, &list)
                            .importSessions({t.importRecord("N1", {"a.raw", "b.raw"}),
                                             t.importRecord("N2", {"c.raw"})});
         ASSERT_FALSE(outcome.saveError);
         ASSERT_EQ(outcome.sessions.size(), 2);
         // Listed and selected before the import returned.
         EXPECT_EQ(t.window.shown, outcome.sessions);
         EXPECT_EQ(t.chain->selectedSessionIds(), outcome.sessions);
     },
     true, {"S1", "S2", "N1", "N2"}, {3, 1, 2, 1}, {"a.raw", "b.raw", "c.raw"}, 4,
     nullptr},
    {"delete recordings",
     [](ListsFollowCommandsTest &t) {
         // Row 1 is r2.raw. S1's badge drops from 3 to 2, and the row is repainted without a save.
         RecordingDeletion::deleteRecords(*t.m_document, {t.recordings->idAt(1)});
     },
     false, {"S1", "S2"}, {2, 1}, {"r1.raw", "r3.raw"}, 2,
     [](ListsFollowCommandsTest &t) {
         // The session's row was repainted with its new count.
         EXPECT_TRUE(t.repainted.contains(t.sessions->index(0, 0).data().toString()));
     }},
    {"paste recordings",
     [](ListsFollowCommandsTest &t) {
         // The recording of the other session, pasted into the selected one; it sorts
         // between the first two by its time.
         Recording *source = t.s2->myRecordings().constFirst();
         source->setRecordingTime(Night.addSecs(30));
         // The pasted copy at 22:00:30 sorts after r1.raw at 22:00 and before r2.raw at 22:01.
         PasteRecords::duplicateRecording(*source, t.s1);
     },
     false, {"S1", "S2"}, {3, 1}, {"r1.raw", "r4.raw", "r2.raw", "r3.raw"}, 2, nullptr},
    {"re-time",
     [](ListsFollowCommandsTest &t) {
         t.selectAllRecordings();
         // The offset moves r1.raw from 22:00 to 23:00, so its second field counts hours here. The
         // order is unchanged, and all three rows are repainted.
         RecordingTimes::adjustRecordingsBySeconds(*t.m_document,
                                                   DateOffset{0, 1, 0, 0}, Utc);
     },
     false, {"S1", "S2"}, {3, 1}, {"r1.raw", "r2.raw", "r3.raw"}, 2,
     [](ListsFollowCommandsTest &t) {
         const QModelIndex first =
             t.recordings->index(0, RecordingTableModel::RecordingTimeColumn);
         EXPECT_EQ(first.data(RecordTableModel::ValueRole).toDateTime(),
                   Night.addSecs(3600));
         EXPECT_EQ(t.repainted, (QSet<QString>{"r1.raw", "r2.raw", "r3.raw"}));
     }},
    {"batch species",
     [](ListsFollowCommandsTest &t) {
         t.selectAllRecordings();
         BatchTasks tasks;
         tasks.add = t.taxon->objectId();
         // Adding the taxon to every selected recording makes each species cell start with its
         // abbreviation "Xa".
         BatchSpecies::processBatchTasks(*t.m_document, tasks);
     },
     false, {"S1", "S2"}, {3, 1}, {"r1.raw", "r2.raw", "r3.raw"}, 2,
     [](ListsFollowCommandsTest &t) {
         for (const QString &species : t.column(RecordingTableModel::SpeciesColumn))
             EXPECT_TRUE(species.startsWith("Xa")) << qPrintable(species);
         EXPECT_EQ(t.repainted, (QSet<QString>{"r1.raw", "r2.raw", "r3.raw"}));
     }},
    {"paste a session",
     [](ListsFollowCommandsTest &t) {
         // The copy of S2 is listed third with a badge of 1, raising the all-sessions badge to 3.
         // S1 stays selected, so the recordings list does not change.
         PasteRecords::duplicateSession(*t.s2, {}, Night);
     },
     false, {"S1", "S2", "S2"}, {3, 1, 1}, {"r1.raw", "r2.raw", "r3.raw"}, 3, nullptr},
    };

// gtest names allow only letters, digits and underscores, so spaces become underscores and hyphens
// are dropped, turning "re-time" into "retime".
INSTANTIATE_TEST_SUITE_P(Commands, ListsFollowCommandsTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

} // namespace
} // namespace tessivar::test
