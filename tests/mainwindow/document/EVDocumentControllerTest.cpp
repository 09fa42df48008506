/*
 * Tests EVDocumentController through a scripted user interface, a recording notifier and a
 * termination controller, with document files in the DocumentFixture folder. Chosen paths and
 * dialog answers are queued on the scripted interface before each call that asks for them, and the
 * alerts it showed are read back afterwards. The tests cover creating, closing and reopening a
 * document, tracking the current document, reporting failures and database damage, quitting while
 * one document is busy, and a failed autosave.
 */
#include "mainwindow/DocumentFixture.h"

#include "services/ScriptedUserInterface.h"
#include "services/TerminationController.h"
#include "base/CancellationToken.h"
#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocumentController.h"
#include "mainwindow/document/RecordingUserNotifier.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Builds the controller after the fixture's own setup, with a settings provider that adds the
// recording notifier to the fixture's settings.
class DocumentControllerTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Each call of the provider returns the fixture's current settings with the recording
        // notifier set.
        m_controller = std::make_unique<EVDocumentController>(&m_ui, &m_termination, [this] {
            DocumentSettings s = settings();
            s.notifier = &m_notifier;
            return s;
        });
    }
    // Closes down the controller while the interface, notifier and termination controller it was
    // given still exist.
    void TearDown() override { m_controller.reset(); }

    // Runs SQL on the file over its own read-write connection and fails the test on any error; it
    // is used to damage a document's file directly.
    void exec(const QString &path, const QString &sql)
    {
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec(sql).ok()) << sql.toStdString();
    }
    // Returns the first column of the first row as an integer. On failure it returns the open or
    // prepare error, or "no row" if the statement gives no row.
    Result<qint64> scalar(const QString &path, const QString &sql)
    {
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
        if (!db)
            return db.error();
        auto stmt = (*db)->prepare(sql);
        if (!stmt)
            return stmt.error();
        Status status;
        if (!stmt->step(&status))
            return Error(QStringLiteral("no row"));
        return stmt->columnInt(0);
    }

    ScriptedUserInterface m_ui;
    RecordingUserNotifier m_notifier;
    TerminationController m_termination;
    std::unique_ptr<EVDocumentController> m_controller;
};

TEST_F(DocumentControllerTest, CreateCloseAndOpenAgain)
{
    // The queued path answers the save dialog. Creating the document adds a closer to the
    // termination controller, and closing it removes that closer.
    m_ui.queueSavePath(docPath("Bats.tvr3sql"));
    EVDocument *made = m_controller->newDocument();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_controller->documentCount(), 1);
    EXPECT_EQ(m_termination.closerCount(), 1);

    std::optional<bool> closed;
    // The callback has run by the time closeDocument returns, as the assertion just after
    // requires.
    m_controller->closeDocument(made, [&closed](bool c) { closed = c; });
    ASSERT_EQ(closed, true);
    EXPECT_EQ(m_controller->documentCount(), 0);
    EXPECT_EQ(m_termination.closerCount(), 0);

    m_ui.queueOpenPaths({docPath("Bats.tvr3sql")});
    const QList<EVDocument *> opened = m_controller->openDocument();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->displayName(), QStringLiteral("Bats.tvr3sql"));
    EXPECT_NE(opened.first()->lastImport(), nullptr);
    // The day's backup was made and announced.
    ASSERT_EQ(m_notifier.delivered().size(), 1);
    // The same file again: the open document answers.
    EXPECT_EQ(m_controller->openDocumentAt(docPath("Bats.tvr3sql")), opened.first());
    EXPECT_EQ(m_controller->documentCount(), 1);
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << m_ui.alertTexts().join('|').toStdString();
}

// The front database is the one worked in last, not the first one opened; closing it
// hands the front to the one worked in before.
TEST_F(DocumentControllerTest, CurrentDocumentFollowsTheWindowInFront)
{
    EXPECT_EQ(m_controller->currentDocument(), nullptr);
    EVDocument *first = nullptr;
    EVDocument *second = nullptr;
    EVDocument *third = nullptr;
    // Each newDocument takes the next queued save path, so the three documents are made in this
    // order.
    for (auto [made, name] : {std::pair{&first, "One.tvr3sql"}, {&second, "Two.tvr3sql"},
                              {&third, "Three.tvr3sql"}}) {
        m_ui.queueSavePath(docPath(QString::fromLatin1(name)));
        *made = m_controller->newDocument();
        ASSERT_NE(*made, nullptr);
    }
    EXPECT_EQ(m_controller->currentDocument(), third);
    m_controller->setCurrentDocument(first);
    m_controller->setCurrentDocument(second);
    EXPECT_EQ(m_controller->currentDocument(), second);
    // A null document is ignored; the last one set stays current.
    m_controller->setCurrentDocument(nullptr);
    EXPECT_EQ(m_controller->currentDocument(), second);

    // Closing the current document hands front to the one current before it: second gives way to
    // first, and first to third, which was current when it was made.
    m_controller->closeDocument(second);
    EXPECT_EQ(m_controller->currentDocument(), first);
    m_controller->closeDocument(first);
    EXPECT_EQ(m_controller->currentDocument(), third);
    m_controller->closeDocument(third);
    EXPECT_EQ(m_controller->currentDocument(), nullptr);
}

TEST_F(DocumentControllerTest, FailuresAreToldNamingTheFile)
{
    EXPECT_EQ(m_controller->newDocument(), nullptr);  // cancelled: nothing to tell
    EXPECT_TRUE(m_ui.alerts().isEmpty());

    // A file of plain text fails to open, and the alert must name its path.
    const QString path = docPath("Notes.tvr3sql");
    ASSERT_TRUE(writeBytes(path, "shopping list"));
    EXPECT_EQ(m_controller->openDocumentAt(path), nullptr);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(path));
    EXPECT_EQ(m_controller->documentCount(), 0);
}

// A database whose only damage is in its indexes is repaired when the user agrees, and left
// alone when not; damage met after opening is told instead of showing empty lists.
TEST_F(DocumentControllerTest, DamageIsToldWithTheWayOut)
{
    m_ui.queueSavePath(docPath("Indexes.tvr3sql"));
    EVDocument *made = m_controller->newDocument();
    ASSERT_TRUE(made);
    // Removed from the controller so that its file can be edited directly below.
    m_controller->removeDocument(made);
    QCoreApplication::processEvents();
    const QString path = docPath("Indexes.tvr3sql");
    // A taxon row added while the index on its parent was hidden from SQLite.
    const QString index = QStringLiteral("Taxon_parent_INDEX");
    // The index's root page is kept, so that its schema entry can later be put back unchanged.
    auto root = scalar(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'")
                                 .arg(index));
    ASSERT_TRUE(root.ok()) << root.errorMessage().toStdString();
    // With the index's schema entry deleted, the insert below does not reach the index, so the
    // index misses that row.
    exec(path, QStringLiteral("PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE "
                              "name = '%1'").arg(index));
    exec(path, QStringLiteral("INSERT INTO Taxon (Z_PK, abbrev) VALUES (100000, 'Unindexed')"));
    exec(path, QStringLiteral("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES "
                              "('index', '%1', 'Taxon', %2, 'CREATE INDEX \"%1\" ON "
                              "\"Taxon\" (\"parent\")')").arg(index).arg(*root));
    // Kept to show that declining the repair leaves the file byte for byte as it was.
    const QByteArray damaged = fileBytes(path);

    m_ui.queueAlertAnswer(1);  // Cancel
    EXPECT_EQ(m_controller->openDocumentAt(path), nullptr);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(path));
    EXPECT_EQ(m_ui.alerts().first().buttons.value(0), QStringLiteral("Rebuild Indexes"));
    EXPECT_EQ(fileBytes(path), damaged);

    m_ui.clear();
    m_ui.queueAlertAnswer(0);  // Rebuild Indexes
    EVDocument *repaired = m_controller->openDocumentAt(path);
    ASSERT_TRUE(repaired);
    // The only alert is the repair question; the open after rebuilding shows no further alert.
    EXPECT_EQ(m_ui.alerts().size(), 1) << m_ui.alertTexts().join('|').toStdString();
    auto abbrevs = repaired->managedObjectContext()->fetchValues(
        FetchRequest(Taxon::EntityName), {QStringLiteral("abbrev")});
    ASSERT_TRUE(abbrevs.ok());
    EXPECT_TRUE(std::any_of(abbrevs->cbegin(), abbrevs->cend(), [](const QVariantList &row) {
        return row.value(0).toString() == QLatin1String("Unindexed");
    }));
    EXPECT_TRUE(Store::checkFile(path, repaired->store()->schema()).ok());

    // Pages of the taxa overwritten while the database is open.
    m_ui.clear();
    auto taxa = scalar(path, QStringLiteral("SELECT rootpage FROM sqlite_master "
                                            "WHERE name = 'Taxon'"));
    ASSERT_TRUE(taxa.ok());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so with the 4096-byte pages used here, page n starts at (n
        // - 1) × 4096; root page 3 would start at byte 8192.
        file.seek((*taxa - 1) * 4096);
        file.write(QByteArray(4096, '\xff'));
    }
    ObjectContext fresh(repaired->store());
    // A new context's fetch fails on the overwritten pages. The controller's alert is then seen
    // after processEvents.
    EXPECT_FALSE(fresh.fetch(FetchRequest(Taxon::EntityName)).ok());
    QCoreApplication::processEvents();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, QStringLiteral("The database is damaged"));
    EXPECT_TRUE(m_ui.alerts().first().text.contains(path));
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QLatin1String("backup")));
}

TEST_F(DocumentControllerTest, QuitClosesEveryDocumentUnlessOneIsBusy)
{
    m_ui.queueSavePath(docPath("One.tvr3sql"));
    m_ui.queueSavePath(docPath("Two.tvr3sql"));
    ASSERT_TRUE(m_controller->newDocument());
    EVDocument *busy = m_controller->newDocument();
    ASSERT_TRUE(busy);

    QSemaphore release;
    // The busy document's task blocks until the test releases the semaphore, and it does not look
    // at its cancellation token.
    busy->workQueues()->otherTasksQueue()->addOperation(
        [&release](const CancellationToken &) { release.acquire(); });
    QSignalSpy replies(&m_termination, &TerminationController::replyToApplicationShouldTerminate);
    // One quit request gets exactly one reply: refused, with the idle document already closed.
    m_termination.applicationShouldTerminate();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_FALSE(replies.first().first().toBool());
    EXPECT_EQ(m_ui.alertTitles(), QStringList{"Tasks running"});
    EXPECT_EQ(m_controller->documentCount(), 1);  // the idle one closed, the busy one stayed

    release.release();
    ASSERT_TRUE(busy->workQueues()->otherTasksQueue()->waitForDone(10000));
    QCoreApplication::processEvents();
    // Once the task has ended and events have run, a second quit request closes the remaining
    // document and is accepted.
    m_termination.applicationShouldTerminate();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_TRUE(replies.last().first().toBool());
    EXPECT_EQ(m_controller->documentCount(), 0);
}

} // namespace

namespace {

TEST_F(DocumentControllerTest, AFailedAutosaveIsToldToTheUser)
{
    m_ui.queueSavePath(docPath("Bats.tvr3sql"));
    EVDocument *made = m_controller->newDocument();
    ASSERT_NE(made, nullptr);
    const QString message = QStringLiteral("Could not save the store file “Bats.tvr3sql”: "
                                           "disk full");
    // Emitting the signal directly must produce one alert with this title, and the message as its
    // text, unchanged.
    Q_EMIT made->autosaveFailed(message);
    ASSERT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("The database could not be saved")});
    EXPECT_EQ(m_ui.alerts().first().text, message);
}

} // namespace
