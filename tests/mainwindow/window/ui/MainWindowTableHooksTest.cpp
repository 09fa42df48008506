/*
 * Checks how the running window's tables pass their keys, file drops and menu commands to the
 * neighbour services: Delete, forward delete and Return in the session and recording tables, drops
 * onto a session row, the condense action, the memory-card button, "Create Backup" and the "Open
 * with" menu. The fixture stands in for card events with a local QObject, whose object-name
 * changes play the part of a card arriving or leaving. fillServices fills the session and
 * recording hooks with recorders that append to m_handed. Several tests close the window and build
 * a new document and window with other settings or services.
 */
#include "MainWindowTestFixture.h"

#include "services/Preferences.h"
#include "app/TessivarAppDelegate.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/document/RecordingUserNotifier.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/tables/ui/OpenWithMenu.h"
#include "model/BackupManager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSettings>
#include <QToolButton>

namespace tessivar::test {
namespace {

// What the window handed on to the neighbour services.
struct Handed {
    // Name of the neighbour service that was called, as given to the recorder.
    QString operation;
    // Ids the window passed to that service, in the order it passed them.
    QList<ObjectId> selected;
    // The defaulted comparison lets EXPECT_EQ compare whole QList<Handed> values.
    bool operator==(const Handed &) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup for failure messages; it prints only
// the operation and the id count, e.g. "removeSession of 1".
void PrintTo(const Handed &h, std::ostream *os)
{
    *os << h.operation.toStdString() << " of " << h.selected.size();
}

class MainWindowTableHooksTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // Card events come from this object; a window listens from its construction.
        m_neighbours.hasSDCard = [this] { return m_cardInserted; };
        m_neighbours.sdCardSizeText = [] { return QStringLiteral("32 GB"); };
        // The callback runs on every objectNameChanged of m_cardEvents; because `context` is the
        // receiver, Qt drops the connection when that context is destroyed.
        m_neighbours.observeCards = [this](QObject *context, std::function<void()> changed) {
            return QObject::connect(&m_cardEvents, &QObject::objectNameChanged, context,
                                    [changed] { changed(); });
        };
        MainWindowFixture::SetUp();
        // Every later selectSessions call works within this group.
        ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    }

    // Fills the three record hooks; cases that need a missing service simply skip this call.
    void fillServices()
    {
        // Builds one recorder per operation name, capturing the name by value so each hook reports
        // its own operation.
        const auto record = [this](const QString &operation) {
            return [this, operation](EVDocument &document, const QList<ObjectId> &ids) {
                EXPECT_EQ(&document, m_document.get());
                m_handed << Handed{operation, ids};
            };
        };
        m_neighbours.removeSession = record(QStringLiteral("removeSession"));
        m_neighbours.deleteRecordings = record(QStringLiteral("deleteRecordings"));
        m_neighbours.showRecordingDetails = record(QStringLiteral("showRecordingDetails"));
    }

    // Sends a key press as the keyboard would; true when the table consumed it.
    static bool press(QWidget *table, int key)
    {
        // A QKeyEvent starts out accepted, so a false result means some handler called ignore() on
        // it.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(table, &event);
        return event.isAccepted();
    }

    // Only the object-name signal of this object is used; its name value means nothing to the
    // window.
    QObject m_cardEvents;
    // Read by the hasSDCard hook each time the window asks.
    bool m_cardInserted = false;
    // Cleared before each case so only that key press is checked.
    QList<Handed> m_handed;
};

// Delete, forward delete and Return in both tables of the running window: with a selection
// they reach the service with the selected records, without one they beep; either way the
// key is the table's, also while the service is not available yet.
TEST_F(MainWindowTableHooksTest, KeysReachTheServicesOrBeep)
{
    const FixtureSession *session = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    ASSERT_TRUE(session && !session->recordings.isEmpty());
    ASSERT_TRUE(selectSessions({session->id}));
    SessionTableView *sessions = m_window->sessionTable();
    RecordingTableView *recordings = m_window->recordingTable();
    int beeps = 0;
    sessions->setBeep([&beeps] { ++beeps; });
    recordings->setBeep([&beeps] { ++beeps; });

    // Which of the two tables gets the key.
    enum class Table { Sessions, Recordings };
    struct Case {
        const char *name;
        Table table;
        int key;
        bool selected;
        bool services;
        QString operation; // empty: nothing handed on
        int beeps;
        bool inspector = false; // the session inspector shows
    };
    // Return in the session table is never handed on: with a session it opens the inspector, and
    // with none it beeps. Both tables beep only when nothing is selected.
    const Case cases[] = {
        {"session delete", Table::Sessions, Qt::Key_Backspace, true, true,
         "removeSession", 0},
        {"session forward delete", Table::Sessions, Qt::Key_Delete, true, true,
         "removeSession", 0},
        // Return is the window's own: the inspector shows beside the session.
        {"session return", Table::Sessions, Qt::Key_Return, true, true, {}, 0, true},
        {"session return, no service", Table::Sessions, Qt::Key_Return, true, false, {}, 0,
         true},
        {"session delete, none selected", Table::Sessions, Qt::Key_Delete, false, true, {}, 1},
        {"session return, none selected", Table::Sessions, Qt::Key_Return, false, true, {}, 1},
        {"session delete, no service", Table::Sessions, Qt::Key_Delete, true, false, {}, 0},
        {"session return, none, no service", Table::Sessions, Qt::Key_Return, false, false,
         {}, 1},
        {"recording delete", Table::Recordings, Qt::Key_Backspace, true, true,
         "deleteRecordings", 0},
        {"recording forward delete", Table::Recordings, Qt::Key_Delete, true, true,
         "deleteRecordings", 0},
        {"recording return", Table::Recordings, Qt::Key_Return, true, true,
         "showRecordingDetails", 0},
        {"recording delete, none selected", Table::Recordings, Qt::Key_Delete, false, true,
         {}, 1},
        {"recording return, no service", Table::Recordings, Qt::Key_Return, true, false, {}, 0},
        {"recording delete, none, no service", Table::Recordings, Qt::Key_Delete, false, false,
         {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty services, so the "no service" cases have no hook to call.
        m_neighbours = NeighbourServices();
        if (c.services)
            fillServices();
        m_handed.clear();
        beeps = 0;
        QTableView *table = c.table == Table::Sessions ? static_cast<QTableView *>(sessions)
                                                       : recordings;
        // The session selection drives the recordings list, so it stays for those cases.
        const bool sessionSelected = c.table == Table::Recordings || c.selected;
        ASSERT_TRUE(selectSessions(sessionSelected ? QSet<ObjectId>{session->id}
                                                   : QSet<ObjectId>{}));
        // The recordings list has rows exactly when a session is selected, which the recording
        // cases need for row 0.
        ASSERT_EQ(recordings->model()->rowCount() > 0, sessionSelected);
        // Read before the recording selection changes; this is the id a recording operation is
        // expected to hand on.
        const ObjectId firstRecording = m_window->recordingsController()->idAt(0);
        if (c.table == Table::Recordings && c.selected)
            recordings->selectRow(0);
        else
            recordings->clearSelection();

        // Every case expects the key to be accepted, the beeping ones as well.
        EXPECT_TRUE(press(table, c.key));
        QList<Handed> expected;
        if (!c.operation.isEmpty())
            expected << Handed{c.operation, c.table == Table::Sessions
                                                ? QList<ObjectId>{session->id}
                                                : QList<ObjectId>{firstRecording}};
        EXPECT_EQ(m_handed, expected);
        EXPECT_EQ(beeps, c.beeps);
        QWidget *popover = m_window->sessionDetailsController()->sessionDetails();
        EXPECT_EQ(popover->isVisible(), c.inspector);
        // Closed after each case so the next case starts with the inspector hidden.
        popover->close();
    }
}

// A drop is taken only when something adds the files; otherwise it is refused and the
// selection stays as it was.
TEST_F(MainWindowTableHooksTest, FileDropsNeedSomethingThatAddsThem)
{
    const QString folder = m_home.file(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("1.wav"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Only a few bytes are written; the drop is refused or accepted by the hook, not by the file's
    // contents.
    out.write("RIFF");
    out.close();
    SessionTableView *sessions = m_window->sessionTable();
    // Every path is reported as being on a volume named "Data".
    sessions->setVolumeLabelLookup([](const QString &) { return QStringLiteral("Data"); });
    sessions->clearSelection();
    // The session at row 1, the row the drops land on.
    const ObjectId target = m_window->sessionController()->idAt(1);

    // No addRecordingsFromArray hook is set yet: the drop is refused and nothing gets selected.
    EXPECT_FALSE(sessions->dropFiles({file}, 1, SessionDropPosition::On));
    EXPECT_TRUE(sessions->selectedRows().isEmpty());

    QStringList added;
    ObjectId addedTo;
    bool takes = false;
    // Records what it receives; its return value (`takes`) decides whether the drop is accepted.
    m_neighbours.addRecordingsFromArray = [&](EVDocument &, const QStringList &paths,
                                              const ObjectId &session) {
        added = paths;
        addedTo = session;
        return takes;
    };
    EXPECT_FALSE(sessions->dropFiles({file}, 1, SessionDropPosition::On));
    EXPECT_TRUE(sessions->selectedRows().isEmpty());
    takes = true;
    EXPECT_TRUE(sessions->dropFiles({file}, 1, SessionDropPosition::On));
    EXPECT_EQ(added, QStringList{file});
    EXPECT_EQ(addedTo, target);
    // An accepted drop selects the row it landed on.
    EXPECT_EQ(sessions->selectedRows(), QList<int>{1});
}

// "Condense Sessions" is in the View menu and on the session pane's header, one action
// whose title follows the mode.
TEST_F(MainWindowTableHooksTest, CondenseIsInTheViewMenuAndThePaneHeader)
{
    QAction *condense = m_window->sessionTable()->condenseAction();
    QAction *inMenu = nullptr;
    // Searches the menu bar's top-level menus for the one that holds the condense action itself.
    for (QAction *menu : m_window->menuBar()->actions())
        if (menu->menu() && menu->menu()->actions().contains(condense))
            inMenu = menu;
    ASSERT_NE(inMenu, nullptr);
    EXPECT_EQ(inMenu->text(), QStringLiteral("&View"));
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("condenseSessionsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Condense Sessions"));
    // One click switches the mode, and the shared action's title changes with it.
    button->click();
    EXPECT_TRUE(m_window->sessionTable()->isCondensed());
    EXPECT_EQ(button->text(), QStringLiteral("Expand Sessions"));
    EXPECT_EQ(condense->text(), QStringLiteral("Expand Sessions"));
}

// The card button follows every arrival and removal, and a closed window listens no more.
TEST_F(MainWindowTableHooksTest, CardButtonFollowsCardEvents)
{
    QToolButton *button = m_window->indicateSDAvailable();
    // Disabled at the start because the hasSDCard hook answers false.
    EXPECT_FALSE(button->isEnabled());
    m_cardInserted = true;
    // The flag is set before the signal so that hasSDCard already answers true when the window
    // reacts.
    m_cardEvents.setObjectName(QStringLiteral("SDCardAdded"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("32 GB"));
    m_cardInserted = false;
    m_cardEvents.setObjectName(QStringLiteral("SDCardRemoved"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("---"));
    closeWindow();
    // No expectation follows; the test passes as long as this emission no longer reaches the
    // closed window.
    m_cardEvents.setObjectName(QStringLiteral("SDCardAdded"));
}

// "Create Backup" copies the database now and tells the user; a failure is shown as an
// error and the database stays as it was.
TEST_F(MainWindowTableHooksTest, CreateBackupCopiesNowOrReportsTheFailure)
{
    auto *action = m_window->findChild<QAction *>(QStringLiteral("createBackup"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isEnabled()); // no backup service

    struct Case {
        const char *name;
        bool folderBlocked; // a file stands where the backup folder must go
    };
    for (const Case c : {Case{"copy made", false}, Case{"folder cannot be made", true}}) {
        SCOPED_TRACE(c.name);
        // Each case builds its own document and window with a backup manager, so the previous ones
        // are closed first.
        closeWindow();
        // One application folder per case, e.g. "copy_made".
        const QString appFolder = m_home.file(QString::fromLatin1(c.name).replace(' ', '_'));
        ASSERT_TRUE(QDir().mkpath(appFolder));
        if (c.folderBlocked) {
            // A plain file called "Backups" takes the place where the backup folder would be
            // created.
            QFile blocker(QDir(appFolder).filePath(QStringLiteral("Backups")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        auto manager = std::make_shared<BackupManager>(appFolder);
        RecordingUserNotifier notifier;
        DocumentSettings s = settings();
        s.backupManager = manager;
        s.notifier = &notifier;
        auto opened = EVDocument::open(m_path, s);
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_document = std::move(opened.value());
        m_window = std::make_unique<EVDocumentWindow>(m_document.get(), services());
        // Cleared so that only alerts raised by the trigger below are counted.
        m_ui.clear();
        action = m_window->findChild<QAction *>(QStringLiteral("createBackup"));
        ASSERT_TRUE(action && action->isEnabled());
        // The database bytes before the backup; an empty array if the file cannot be read.
        const QByteArray before = [this] {
            QFile f(m_path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        action->trigger();
        // The expected copy is named from the database file name and today's date.
        const QString copy = QDir(manager->backupFolder())
                                 .filePath(BackupManager::backupFileName(
                                     QStringLiteral("Survey.tvr3sql"), QDate::currentDate()));
        if (c.folderBlocked) {
            ASSERT_EQ(m_ui.alerts().size(), 1);
            EXPECT_EQ(m_ui.alerts().first().title, QStringLiteral("Backup failed"));
            EXPECT_FALSE(m_ui.alerts().first().text.isEmpty());
            EXPECT_TRUE(notifier.delivered().isEmpty());
        } else {
            EXPECT_TRUE(m_ui.alerts().isEmpty());
            QFile made(copy);
            ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << qPrintable(copy);
            // A copy through SQLite: the same pages, the header counters set afresh.
            QByteArray copied = made.readAll(), original = before;
            // The three four-byte header counters at these offsets are zeroed in both byte arrays,
            // so only the pages are compared.
            for (int offset : {24, 40, 92}) {
                copied.replace(offset, 4, QByteArray(4, '\0'));
                original.replace(offset, 4, QByteArray(4, '\0'));
            }
            EXPECT_EQ(copied, original);
            EXPECT_EQ(notifier.titles(), QStringList{BackupManager::notificationTitle()});
        }
        // In both cases the original database file must be byte for byte unchanged.
        QFile after(m_path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        closeWindow(); // before the notifier goes
    }
}

// The "Open with" title comes from the application delegate and follows it; the tables
// entry names the identification program the neighbour services give.
TEST_F(MainWindowTableHooksTest, OpenWithTakesTheDelegateTitleAndTheProgram)
{
    QSettings store(m_home.file(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&store, m_home.path());
    TessivarAppDelegate delegate(&preferences, &m_ui);
    // The title for an empty program name, which shows up below as "No Open with", disabled.
    delegate.setOpenWithMenuTitle(TessivarAppDelegate::openWithMenuTitleFor(QString()));
    m_neighbours.identificationProgram = [] {
        // The tables entry names only the file name of this path, "identify-calls".
        return QStringLiteral("/usr/bin/identify-calls");
    };
    closeWindow();
    m_document = openDocument();
    EVDocumentWindow::Services s = services();
    s.application = &delegate;
    // The window is rebuilt with this delegate as its application, so the menu reads its title
    // from it.
    m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);

    RecordingTableView *table = m_window->recordingTable();
    OpenWithMenu *menu = table->openWithMenu();
    // The menu only picks up the delegate's current title when updated, so this call follows each
    // title change.
    table->updateOpenWithMenu();
    EXPECT_EQ(menu->openAction()->text(), QStringLiteral("No Open with"));
    EXPECT_FALSE(menu->openAction()->isEnabled());
    ASSERT_NE(menu->tablesAction(), nullptr);
    EXPECT_EQ(menu->tablesAction()->text(),
              QStringLiteral("Open Call Tables With identify-calls"));

    delegate.setOpenWithMenuTitle(TessivarAppDelegate::openWithMenuTitleFor(
        QStringLiteral("Wave Editor")));
    table->updateOpenWithMenu();
    EXPECT_EQ(menu->openAction()->text(), QStringLiteral("Open with Wave Editor"));
    closeWindow(); // before the delegate goes
}

} // namespace
} // namespace tessivar::test
