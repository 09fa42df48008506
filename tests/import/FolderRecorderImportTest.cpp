// Importing recorder folders into a real document: sessions saved whole, one undo step,
// the end alerts, the "Last Import" group and the selection.
#include "FolderRecorderFixture.h"
#include "support/WaitUntil.h"
#include "mainwindow/DocumentFixture.h"

#include "import/EVFolderRecorderImport.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/ObjectContext.h"

#include <QSignalSpy>

#include <algorithm>

namespace tessivar::test {
namespace {

// Records what the import asks of the session list: the inserted-selection switch, the added and
// selected sessions, and how often it scrolled. Rearranging does nothing.
class FakeList : public SessionListSide {
public:
    void setSelectsInsertedObjects(bool on) override { selectsInserted = on; }
    void addSessions(const QList<ObjectId> &s) override { added += s; }
    void rearrangeSessions() override {}
    void selectSessions(const QList<ObjectId> &s) override { selected = s; }
    void scrollToLastSelectedSession() override { ++scrolled; }

    // Starts on, so finding it on after an import means the last call left it on, or no call
    // turned it off.
    bool selectsInserted = true;
    QList<ObjectId> added;
    QList<ObjectId> selected;
    int scrolled = 0;
};

// Each test gets a freshly created document and its object context through DocumentFixture.
class FolderRecorderImportTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        m_context = m_doc->managedObjectContext();
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Starts an import of the folders and spins the event loop until finished fires. If it never
    // fires, the wait's expectation fails and an empty outcome is returned.
    FolderImportOutcome run(const QStringList &folders, const FolderImportChoices &choices = {})
    {
        EVFolderRecorderImport import(*m_doc, &m_list);
        std::optional<FolderImportOutcome> outcome;
        QObject::connect(&import, &EVFolderRecorderImport::finished,
                         [&outcome](const FolderImportOutcome &o) { outcome = o; });
        import.start(folders, choices);
        EXPECT_TRUE(waitUntil([&outcome] { return outcome.has_value(); }));
        return outcome.value_or(FolderImportOutcome{});
    }
    // Fetches every stored object of one entity. A failed fetch records a test failure and yields
    // an empty list.
    template <typename T>
    QList<T *> all()
    {
        auto objects = m_context->fetch(FetchRequest(T::EntityName));
        EXPECT_TRUE(objects.ok());
        return objects.ok() ? recordsOf<T>(objects.value()) : QList<T *>();
    }
    Session *session(const ObjectId &id)
    {
        return dynamic_cast<Session *>(m_context->objectWithId(id));
    }
    // Joins every alert as "title: text", one per line, so tests can search all alerts at once.
    static QString alertTexts(const FolderImportOutcome &outcome)
    {
        QStringList texts;
        for (const ImportAlert &alert : outcome.alerts)
            texts << alert.title + QStringLiteral(": ") + alert.text;
        return texts.join(QLatin1Char('\n'));
    }

    std::unique_ptr<EVDocument> m_doc;
    ObjectContext *m_context = nullptr;
    FakeList m_list;
};

TEST_F(FolderRecorderImportTest, FoldersBecomeSessionsWithTheLogBesideTheFirstFolder)
{
    Location *place = Location::insert(*m_context);
    place->setLocationName(QStringLiteral("Oak Meadow"));
    Group *project = Group::insert(*m_context);
    project->setName(QStringLiteral("Meadow Survey"));
    project->setIdentifier(QStringLiteral("P-1"));
    project->setIsProject(true);
    // Place and project are saved before the import, so their ids can go into the choices.
    ASSERT_TRUE(m_context->save().ok());

    FixtureRecording first{QStringLiteral("r1"), QStringLiteral("01.06.2021 21:30:00")};
    first.temperature = QStringLiteral("12.7");
    first.gps = QStringLiteral("<Valid>yes</Valid><Position>47.5 8.25</Position>");
    ASSERT_TRUE(writeRecorderFolder(path(QStringLiteral("card1/night1")),
                                    {first, {QStringLiteral("r2"),
                                             QStringLiteral("01.06.2021 23:00:00")}}));
    // The second folder lies elsewhere: the log beside it is not read.
    ASSERT_TRUE(writeRecorderFolder(path(QStringLiteral("card2/night2")),
                                    {{QStringLiteral("r3"), QStringLiteral("02.06.2021 21:10:00")}}));
    // Tracing the log: r1 at 21:30 on 1 June lies between A00001's wakeup at 21:00 and A00002's
    // shutdown at 04:30, which gives session one. r3 at 21:10 on 2 June lies within the B lines,
    // so the second folder uses this log too, and Z99999 from card2 never appears.
    ASSERT_TRUE(writeFixtureFile(path(QStringLiteral("card1/BATREC.log")),
                                 "A00001 01.06.2021 21:00:00 wakeup\n"
                                 "A00002 02.06.2021 04:30:00 shutdown\n"
                                 "B00003 02.06.2021 21:00:00 wakeup\n"
                                 "B00004 03.06.2021 04:40:00 shutdown\n"));
    ASSERT_TRUE(writeFixtureFile(path(QStringLiteral("card2/BATREC.log")),
                                 "Z99999 02.06.2021 20:00:00 wakeup\n"));
    // A broken description beside good ones.
    ASSERT_TRUE(writeFixtureFile(path(QStringLiteral("card1/night1/r0.xml")), "<r><Filename>"));

    QCoreApplication::processEvents();  // closes the set-up's own undo step
    // The count is taken after the set-up's step has closed, so the import's step is the only
    // difference.
    const int undoBefore = m_doc->undoManager()->count();
    FolderImportChoices choices;
    choices.project = project->objectId();
    choices.location = place->objectId();
    choices.flag = 3;
    const FolderImportOutcome outcome =
        run({path(QStringLiteral("card1/night1")), path(QStringLiteral("card2/night2"))},
            choices);
    ASSERT_FALSE(outcome.saveError.has_value());
    ASSERT_EQ(outcome.sessions.size(), 2);

    Session *one = session(outcome.sessions[0]);
    Session *two = session(outcome.sessions[1]);
    ASSERT_TRUE(one && two);
    const QTimeZone utc = QTimeZone::utc();
    // Filecodes are "BL" followed by the code at the start of the chosen start line.
    EXPECT_EQ(one->filecode(), QStringLiteral("BLA00001"));
    EXPECT_EQ(one->starttime(), QDateTime(QDate(2021, 6, 1), QTime(21, 0), utc));
    EXPECT_EQ(one->stoptime(), QDateTime(QDate(2021, 6, 2), QTime(4, 30), utc));
    EXPECT_EQ(two->filecode(), QStringLiteral("BLB00003"));
    EXPECT_EQ(two->stoptime(), QDateTime(QDate(2021, 6, 3), QTime(4, 40), utc));
    EXPECT_EQ(one->filelocation(), path(QStringLiteral("card1/night1")));
    EXPECT_EQ(one->flagged(), 3);
    EXPECT_EQ(one->projectID(), QStringLiteral("P-1"));
    EXPECT_EQ(one->myLocation(), place);
    EXPECT_EQ(one->recordingsCount(), 2);
    // The session's rate comes from the descriptions' default 312500.
    EXPECT_EQ(one->myDetails()->samplerate(), 312500);

    QList<Recording *> recordings = all<Recording>();
    ASSERT_EQ(recordings.size(), 3);
    const auto r1 = std::find_if(recordings.begin(), recordings.end(), [](Recording *r) {
        return r->filename() == QStringLiteral("r1.wav");
    });
    ASSERT_NE(r1, recordings.end());
    // The description says 12.7, but the stored temperature is 12: the fraction is dropped.
    EXPECT_EQ((*r1)->temperature(), 12.0f);
    // The latitude is the first part of the position, kept as text.
    EXPECT_EQ((*r1)->latitude(), QStringLiteral("47.5"));
    EXPECT_EQ((*r1)->mySession(), one);

    // The broken file is named in the end alert; the others were imported.
    EXPECT_TRUE(alertTexts(outcome).contains(path(QStringLiteral("card1/night1/r0.xml"))))
        << alertTexts(outcome).toStdString();
    EXPECT_EQ(m_list.selected, outcome.sessions);
    EXPECT_TRUE(m_list.selectsInserted);
    ASSERT_NE(m_doc->lastImport(), nullptr);
    // The "Last Import" group must carry a non-empty filter predicate.
    EXPECT_FALSE(m_doc->lastImport()->filterPredicate().isEmpty());

    // One undo step takes the whole run back.
    QUndoStack *undo = m_doc->undoManager();
    // Exactly one new undo step covers the whole run, however many sessions and recordings it
    // created. Undoing it removes all of them.
    ASSERT_EQ(undo->count(), undoBefore + 1);
    EXPECT_EQ(undo->undoText(), EVFolderRecorderImport::UndoName);
    undo->undo();
    EXPECT_TRUE(all<Session>().isEmpty());
    EXPECT_TRUE(all<Recording>().isEmpty());
}

TEST_F(FolderRecorderImportTest, OneSessionIsSelectedAndDatelessFoldersAreCounted)
{
    ASSERT_TRUE(writeRecorderFolder(path(QStringLiteral("card/undated")),
                                    {{QStringLiteral("r1"), std::nullopt}}));
    const FolderImportOutcome outcome = run({path(QStringLiteral("card/undated"))});
    ASSERT_EQ(outcome.sessions.size(), 1);
    EXPECT_EQ(m_list.selected, outcome.sessions);
    // With one session, the list also scrolls to it once.
    EXPECT_EQ(m_list.scrolled, 1);
    // A folder with no dated recording takes the document's present moment as its start. It is
    // counted in the "Incorrect session dates" alert.
    EXPECT_EQ(session(outcome.sessions[0])->starttime(), m_now);
    EXPECT_TRUE(alertTexts(outcome).contains(QStringLiteral("Incorrect session dates")));
    EXPECT_TRUE(alertTexts(outcome).contains(QStringLiteral("For at least 1 sessions")));
}

TEST_F(FolderRecorderImportTest, EmptyLogAndZeroRateAreReported)
{
    FixtureRecording r{QStringLiteral("r1"), QStringLiteral("01.06.2021 21:30:00")};
    // A zero rate gives a length of 0 and its own alert line.
    r.samplerate = QStringLiteral("0");
    ASSERT_TRUE(writeRecorderFolder(path(QStringLiteral("card/night")), {r}));
    // An empty log file is reported, not silently skipped.
    ASSERT_TRUE(writeFixtureFile(path(QStringLiteral("card/BATREC.log")), QByteArray()));
    const FolderImportOutcome outcome = run({path(QStringLiteral("card/night"))});
    ASSERT_EQ(outcome.sessions.size(), 1);
    const QString texts = alertTexts(outcome);
    EXPECT_TRUE(texts.contains(QStringLiteral("Logfile empty"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 recording got the length 0")))
        << texts.toStdString();
    // The empty log gives no start line, so the session keeps the default filecode FOLDERREC.
    EXPECT_EQ(session(outcome.sessions[0])->filecode(), QStringLiteral("FOLDERREC"));
}

TEST_F(FolderRecorderImportTest, CancelledRunKeepsNothingItHadNotSaved)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeRecorderFolder(path(QStringLiteral("card/n%1").arg(i)),
                                        {{QStringLiteral("r"), QStringLiteral("01.06.2021 21:30:00")}}));
    EVFolderRecorderImport import(*m_doc, &m_list);
    std::optional<FolderImportOutcome> outcome;
    QObject::connect(&import, &EVFolderRecorderImport::finished,
                     [&outcome](const FolderImportOutcome &o) { outcome = o; });
    import.start({path(QStringLiteral("card/n0")), path(QStringLiteral("card/n1")),
                  path(QStringLiteral("card/n2"))},
                 {});
    // Nothing is written before the event loop runs, so the stop comes before any folder.
    import.cancel();
    ASSERT_TRUE(waitUntil([&outcome] { return outcome.has_value(); }));
    // The outcome is marked cancelled, no session reached the store, and the import no longer
    // reports itself running.
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_TRUE(outcome->sessions.isEmpty());
    EXPECT_TRUE(all<Session>().isEmpty());
    EXPECT_FALSE(import.isRunning());
}

} // namespace
} // namespace tessivar::test
