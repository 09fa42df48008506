// What a user could lose between saves: autosave after the last change (surviving a
// killed process), autosave held back by an open undo group, a failing autosave told once,
// the saved selections written by every save, and the edited mark that follows the
// context rather than the undo stack.

#include "mainwindow/DocumentFixture.h"
#include "support/WaitUntil.h"

#include "mainwindow/document/DocumentAutosave.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "model/Group.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

class DocumentSafetyTest : public DocumentFixture {
protected:
    // A saved database with one session commented "before".
    void makeDatabase(const QString &name = QStringLiteral("Survey.tvr3sql"))
    {
        auto document = create(name);
        ASSERT_TRUE(document);
        Session *session = Session::insert(*document->managedObjectContext());
        session->setFilecode(QStringLiteral("KOT-01"));
        session->setComment(QStringLiteral("before"));
        ASSERT_TRUE(document->save().ok());
    }

    QString storedComment(const QString &name = QStringLiteral("Survey.tvr3sql"))
    {
        auto document = open(name);
        if (!document)
            return {};
        auto sessions = document->managedObjectContext()->fetch(
            FetchRequest(Session::EntityName));
        if (!sessions || sessions->isEmpty())
            return {};
        return static_cast<Session *>(sessions->first())->comment();
    }

    Group *firstGroup(EVDocument &document)
    {
        auto groups = document.managedObjectContext()->fetch(FetchRequest(Group::EntityName));
        return groups && !groups->isEmpty() ? static_cast<Group *>(groups->first()) : nullptr;
    }
};

// Reads the child's lines until `line` arrives; false after a generous bound.
bool waitForLine(QProcess &child, const QByteArray &line)
{
    QDeadlineTimer deadline(15000);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        if (child.canReadLine() || child.waitForReadyRead(100)) {
            while (child.canReadLine())
                if (child.readLine().trimmed() == line)
                    return true;
        }
        if (child.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

TEST_F(DocumentSafetyTest, AnEditSurvivesAKilledProcessOnceTheAutosaveDelayHasPassed)
{
    const struct {
        const char *name;
        int delayMs;
        const char *killAfter; // the child's line after which it is killed
        bool kept;
    } cases[] = {
        {"killed after its autosave", 50, "saved", true},
        // The control: the same kill before any autosave could run loses the edit, so the
        // first case owes the edit to the autosave and not to some other save.
        {"killed before the delay", 600000, "edited", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Killed%1.tvr3sql").arg(n++);
        makeDatabase(name);
        QProcess child;
        child.start(QStringLiteral(TESSIVAR_AUTOSAVE_CHILD),
                    {docPath(name), QString::number(c.delayMs), QStringLiteral("after")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(waitForLine(child, "edited")) << child.readAllStandardError().constData();
        if (QByteArray(c.killAfter) != "edited")
            ASSERT_TRUE(waitForLine(child, c.killAfter));
        child.kill(); // SIGKILL: nothing runs after this
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(storedComment(name), c.kept ? QStringLiteral("after")
                                              : QStringLiteral("before"));
    }
}

TEST_F(DocumentSafetyTest, AutosaveWaitsForTheEndOfAnUndoGroupAndForTheLastChange)
{
    DocumentSettings s = settings();
    s.autosaveDelayMs = 20;
    makeDatabase();
    auto document = open(QStringLiteral("Survey.tvr3sql"), s);
    ASSERT_TRUE(document);
    ObjectContext *context = document->managedObjectContext();
    QSignalSpy saves(document.get(), &EVDocument::didSave);

    context->beginUndoGroup(QStringLiteral("Set Comment"));
    auto sessions = context->fetch(FetchRequest(Session::EntityName));
    ASSERT_TRUE(sessions && !sessions->isEmpty());
    auto *session = static_cast<Session *>(sessions->first());
    session->setComment(QStringLiteral("half"));
    // Asked now (the window lost activation), it puts the save off: half an edit.
    ASSERT_TRUE(document->autosave().ok());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->autosaver()->isScheduled());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.count(), 0);
    session->setEditor(QStringLiteral("anna"));
    context->endUndoGroup();

    ASSERT_TRUE(waitUntil([&] { return !document->isDocumentEdited(); }));
    EXPECT_EQ(saves.count(), 1) << "one save for the whole group";
    document.reset();
    EXPECT_EQ(storedComment(), QStringLiteral("half"));

    // Off: nothing is saved unasked.
    s.autosavesInPlace = false;
    auto manual = open(QStringLiteral("Survey.tvr3sql"), s);
    ASSERT_TRUE(manual);
    firstGroup(*manual)->setName(QStringLiteral("Renamed"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(manual->autosaver()->isScheduled());
    ASSERT_TRUE(manual->autosave().ok());
    EXPECT_TRUE(manual->isDocumentEdited());
}

TEST_F(DocumentSafetyTest, AFailedAutosaveIsToldOnceAndKeepsTheChanges)
{
    makeDatabase();
    auto document = open();
    ASSERT_TRUE(document);
    ObjectContext *context = document->managedObjectContext();
    bool failing = true;
    int attempts = 0;
    DocumentAutosave autosave(
        context,
        [&]() -> Status {
            ++attempts;
            if (failing)
                return Error(QStringLiteral("The disk is full."));
            return context->save();
        },
        [] { return true; });
    autosave.setEnabled(true);
    QSignalSpy told(&autosave, &DocumentAutosave::autosaveFailed);

    firstGroup(*document)->setName(QStringLiteral("First"));
    EXPECT_FALSE(autosave.autosaveNow().ok());
    firstGroup(*document)->setName(QStringLiteral("Second"));
    EXPECT_FALSE(autosave.autosaveNow().ok());
    EXPECT_EQ(attempts, 2);
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.first().first().toString(), QStringLiteral("The disk is full."));
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(firstGroup(*document)->name(), QStringLiteral("Second"));

    failing = false;
    EXPECT_TRUE(autosave.autosaveNow().ok());
    EXPECT_FALSE(context->hasChanges());
    // After a good save a new failure is worth telling again.
    failing = true;
    firstGroup(*document)->setName(QStringLiteral("Third"));
    EXPECT_FALSE(autosave.autosaveNow().ok());
    EXPECT_EQ(told.count(), 2);
}

TEST_F(DocumentSafetyTest, EverySaveOfTheContextKeepsTheSelectionsAsLastSeen)
{
    makeDatabase();
    DocumentSettings s = settings();
    s.autosaveDelayMs = 10;
    {
        auto document = open(QStringLiteral("Survey.tvr3sql"), s);
        ASSERT_TRUE(document);
        FakeWindowSide window;
        document->setWindowSide(&window);
        ObjectContext *context = document->managedObjectContext();

        // A save made straight on the context, as the quick keys make it.
        window.outline = IndexPath{1};
        window.sessionRows = {0};
        firstGroup(*document)->setName(QStringLiteral("Keyed"));
        ASSERT_TRUE(context->save().ok());
        auto saved = document->savedSelections();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->outline, IndexPath{1});

        // An autosave.
        window.outline = IndexPath{4, 0};
        window.sessionRows = {3, 1};
        firstGroup(*document)->setName(QStringLiteral("Autosaved"));
        ASSERT_TRUE(waitUntil([&] { return !document->isDocumentEdited(); }));
        document->setWindowSide(nullptr);
    }
    auto reopened = open();
    ASSERT_TRUE(reopened);
    const auto selections = reopened->savedSelections();
    ASSERT_TRUE(selections);
    EXPECT_EQ(selections->outline, (IndexPath{4, 0}));
    EXPECT_EQ(selections->sessionRows, (QList<int>{1, 3}));
}

TEST_F(DocumentSafetyTest, TheEditedMarkFollowsTheContextNotTheUndoStack)
{
    makeDatabase();
    DocumentSettings s = settings();
    s.autosavesInPlace = false;
    auto document = open(QStringLiteral("Survey.tvr3sql"), s);
    ASSERT_TRUE(document);
    ObjectContext *context = document->managedObjectContext();
    QSignalSpy marks(document.get(), &EVDocument::documentEditedChanged);

    // A change made without undo leaves the undo stack clean but the document unsaved.
    context->setUndoRegistrationEnabled(false);
    firstGroup(*document)->setName(QStringLiteral("Quiet"));
    context->setUndoRegistrationEnabled(true);
    EXPECT_TRUE(document->undoManager()->isClean());
    ASSERT_TRUE(waitUntil([&] { return marks.count() == 1; }));
    EXPECT_TRUE(marks.last().first().toBool());
    EXPECT_TRUE(document->isDocumentEdited());

    ASSERT_TRUE(document->save().ok());
    ASSERT_EQ(marks.count(), 2);
    EXPECT_FALSE(marks.last().first().toBool());

    // Undo back to the saved values: nothing is unsaved any more.
    firstGroup(*document)->setName(QStringLiteral("Loud"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return marks.count() == 3; }));
    document->undoManager()->undo();
    ASSERT_TRUE(waitUntil([&] { return marks.count() == 4; }));
    EXPECT_FALSE(document->isDocumentEdited());
}

} // namespace

namespace {

TEST_F(DocumentSafetyTest, SaveAsMovesTheDocumentWithItsChangesAndLeavesTheOldFileAlone)
{
    makeDatabase();
    DocumentSettings s = settings();
    s.autosavesInPlace = false;
    auto document = open(QStringLiteral("Survey.tvr3sql"), s);
    ASSERT_TRUE(document);
    const QString original = document->filePath();
    ObjectContext *context = document->managedObjectContext();
    auto *session = static_cast<Session *>(
        context->fetch(FetchRequest(Session::EntityName))->first());
    session->setComment(QStringLiteral("after"));
    QSignalSpy moved(document.get(), &EVDocument::filePathChanged);

    // Refused while background work runs; nothing moves.
    document->workQueues()->incrementBgOPs();
    EXPECT_FALSE(document->saveAs(docPath(QStringLiteral("Moved"))).ok());
    document->workQueues()->decrementBgOPs();
    // A folder that does not exist: the document stays where it was, with its changes.
    EXPECT_FALSE(document->saveAs(m_dir.filePath(QStringLiteral("nowhere/Moved"))).ok());
    EXPECT_EQ(document->filePath(), original);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(moved.count(), 0);

    ASSERT_TRUE(document->saveAs(docPath(QStringLiteral("Moved"))).ok());
    const QString movedPath = docPath(QStringLiteral("Moved.tvr3sql"));
    EXPECT_EQ(document->filePath(), movedPath);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_FALSE(document->isDocumentEdited());
    // Later saves go to the new file only.
    session->setComment(QStringLiteral("later"));
    ASSERT_TRUE(document->save().ok());
    document.reset();
    EXPECT_EQ(storedComment(QStringLiteral("Survey.tvr3sql")), QStringLiteral("before"));
    EXPECT_EQ(storedComment(QStringLiteral("Moved.tvr3sql")), QStringLiteral("later"));
}

TEST_F(DocumentSafetyTest, SaveToWritesACompleteCopyAndStays)
{
    makeDatabase();
    const QString copy = docPath(QStringLiteral("Copy.tvr3sql"));
    // Whatever was there is replaced as a whole.
    ASSERT_TRUE(writeBytes(copy, "not a database"));
    auto document = open();
    ASSERT_TRUE(document);
    const QString original = document->filePath();
    auto *session = static_cast<Session *>(document->managedObjectContext()
                                               ->fetch(FetchRequest(Session::EntityName))
                                               ->first());
    session->setComment(QStringLiteral("copied"));
    ASSERT_TRUE(document->saveTo(copy).ok());
    EXPECT_EQ(document->filePath(), original);
    EXPECT_FALSE(document->isDocumentEdited());
    // A copy onto the document's own file, or onto another open database, is refused and
    // harms nothing.
    EXPECT_FALSE(document->saveTo(original).ok());
    makeDatabase(QStringLiteral("Other.tvr3sql"));
    {
        auto other = open(QStringLiteral("Other.tvr3sql"));
        ASSERT_TRUE(other);
        EXPECT_FALSE(document->saveAs(other->filePath()).ok());
        EXPECT_EQ(document->filePath(), original);
    }
    EXPECT_EQ(storedComment(QStringLiteral("Other.tvr3sql")), QStringLiteral("before"));
    document.reset();
    EXPECT_EQ(storedComment(QStringLiteral("Copy.tvr3sql")), QStringLiteral("copied"));
    EXPECT_EQ(storedComment(QStringLiteral("Survey.tvr3sql")), QStringLiteral("copied"));
    // No building file is left beside the copy.
    for (const QString &name : folderSnapshot(documentsFolder()).keys())
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

} // namespace
