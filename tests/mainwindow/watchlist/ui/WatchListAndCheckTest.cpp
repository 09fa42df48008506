/*
 * Window-level tests for the watch list and for the species check that runs when a document opens.
 * SpeciesCheckWindowTest waits until the IdentificationCacheCheck child is gone. It then expects
 * no alert for an intact database, and a counting alert plus restored species when species were
 * deleted but their cache kept. It also checks that the recordings action hands one entry map to
 * the application services. MerklisteWindowTest drives the Merkliste window with a scripted user
 * interface in a temporary home. It covers confirming and cancelling the comment sheet, writing on
 * close, a failed write, an unreadable list, and a file search that finds a moved recording and
 * passes it to the file manager.
 */
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/watchlist/MerklisteModel.h"
#include "mainwindow/document/IdentificationCacheCheck.h"
#include "mainwindow/watchlist/ui/Merkliste.h"
#include "platform/FileManager.h"
#include "platform/FileNameSearch.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "services/ApplicationServices.h"
#include "services/RecentDocumentsController.h"
#include "store/ObjectContext.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>

namespace tessivar::test {
namespace {

// The application as far as the watch list goes: it keeps the entries it was handed.
class WatchListApplication : public ApplicationServices {
public:
    // Stub answers with null or empty values; the tests here rely only on hasMerkliste and
    // addToMerkliste.
    Preferences *preferences() const override { return nullptr; }
    const QHash<QString, QString> &keyMappings() const override { return m_keys; }
    QString openWithMenuTitle() const override { return QString(); }
    RecentDocumentsController *recentDocumentsController() const override { return nullptr; }
    bool hasMerkliste() const override { return true; }
    // Each handed-over map is appended in order, so the test can count and inspect them.
    void addToMerkliste(const QVariantMap &entry) override { entries.append(entry); }

    QList<QVariantMap> entries;

private:
    QHash<QString, QString> m_keys;
};

class SpeciesCheckWindowTest : public MainWindowFixture {
protected:
    // Finished once the window no longer holds an IdentificationCacheCheck child; the result is
    // whatever waitUntil reports.
    bool checkDone() const
    {
        return waitUntil([this] {
            return !m_window->findChild<IdentificationCacheCheck *>();
        });
    }
    // Deletes the species of the first recording with two of them, leaving its cache; the
    // id of that recording and its cache.
    std::pair<ObjectId, QString> loseSpecies()
    {
        auto document = openDocument();
        ObjectContext *context = document->managedObjectContext();
        auto recordings = context->fetch(FetchRequest(Recording::EntityName));
        EXPECT_TRUE(recordings.ok());
        for (ManagedObject *object : recordings.value()) {
            auto *recording = static_cast<Recording *>(object);
            if (recording->mySpecies().size() != 2)
                continue;
            // The cache is read before the deletion so the test can compare it with what the check
            // restores.
            const QString cache = recording->speciesCache();
            for (Species *species : recording->mySpecies())
                EXPECT_TRUE(context->deleteObject(species).ok());
            EXPECT_TRUE(document->save().ok());
            return {recording->objectId(), cache};
        }
        ADD_FAILURE() << "the fixture has no recording with two species";
        // After the failure an empty pair is returned, so callers must not trust its values.
        return {};
    }
};

TEST_F(SpeciesCheckWindowTest, CleanDatabaseOpensWithoutAnAlert)
{
    ASSERT_TRUE(checkDone());
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << m_ui.alertTitles().join(u'|').toStdString();
    EXPECT_FALSE(m_document->isDocumentEdited());
}

TEST_F(SpeciesCheckWindowTest, LostSpeciesAreRestoredAndCounted)
{
    // The window is closed before the data is changed and reopened afterwards, so the check runs
    // on the damaged document.
    closeWindow();
    const auto [id, cache] = loseSpecies();
    openWindow();
    ASSERT_TRUE(checkDone());
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, QStringLiteral("Species entries fixed"));
    // The leading space keeps a count such as 12 from matching.
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QStringLiteral(" 2 species entries")))
        << m_ui.alerts().first().text.toStdString();
    auto *recording = dynamic_cast<Recording *>(
        m_document->managedObjectContext()->objectWithId(id));
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->mySpecies().size(), 2);
    EXPECT_EQ(recording->speciesCache(), cache);
    // Ordinary changes of the document, stored with its next save; saved here rather than
    // left to the autosave, whose timing the test does not control.
    ASSERT_TRUE(m_document->save().ok());
    closeWindow();
    auto reopened = openDocument();
    auto *stored = dynamic_cast<Recording *>(
        reopened->managedObjectContext()->objectWithId(id));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->mySpecies().size(), 2);
}

TEST_F(SpeciesCheckWindowTest, RecordingsContextMenuHandsTheEntryToTheWatchList)
{
    closeWindow();
    WatchListApplication application;
    m_document = openDocument();
    // The fixture's services are copied with only the application replaced by the recording stub.
    EVDocumentWindow::Services s = services();
    s.application = &application;
    m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);
    m_window->show();
    ASSERT_TRUE(checkDone());
    ASSERT_TRUE(selectGroup(groupNamed(QStringLiteral("ALL SESSIONS"))));
    m_window->sessionTable()->selectRow(0);
    ASSERT_TRUE(settle());
    auto *action = m_window->findChild<QAction *>(QStringLiteral("addToMerkliste"));
    ASSERT_NE(action, nullptr);
    m_window->recordingTable()->clearSelection();
    ASSERT_TRUE(settle());
    // With no recording selected, adding hands nothing over.
    m_window->addToMerkliste();
    EXPECT_TRUE(application.entries.isEmpty());

    m_window->recordingTable()->selectRow(0);
    ASSERT_TRUE(settle());
    // Triggering the action with one row selected must produce exactly one entry.
    action->trigger();
    ASSERT_EQ(application.entries.size(), 1);
    const QVariantMap entry = application.entries.first();
    const Recording *first = m_document->selectedRecordingRecords().first();
    EXPECT_TRUE(entry.value("filename").toString().endsWith(first->filename()));
    // The database field must be the fixture's document path.
    EXPECT_EQ(entry.value("database").toString(), m_path);
    EXPECT_FALSE(entry.value("session").toString().isEmpty());
}

class MerklisteWindowTest : public ::testing::Test {
protected:
    QString listPath() const { return m_home.file(QStringLiteral("Tessivar3/Merkliste.plist")); }
    QString oldPath() const { return m_home.file(QStringLiteral("merkliste.txt")); }
    static QVariantMap entry(const QString &name)
    {
        // Keys match the field names the store reads; the comment is left out, to be added in the
        // sheet.
        return QVariantMap{{"filename", QVariant(QStringLiteral("/data/S1/") + name)},
                           {"session", QVariant("S1")},
                           {"dateString", QVariant("3 May 2016")},
                           {"database", QVariant("/home/u/Survey.tvr3sql")}};
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TempHome m_home;
    ScriptedUserInterface m_ui;
};

TEST_F(MerklisteWindowTest, ConfirmedEntriesAreWrittenCancelledOnesDropped)
{
    Merkliste window(&m_ui, listPath(), oldPath());
    window.showMerkliste();
    EXPECT_EQ(window.listController()->rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(listPath()));

    window.addEntryToMerkliste(entry("a.raw"));
    EXPECT_TRUE(window.commentSheet()->isVisible());
    window.commentField()->setPlainText("feeding buzz");
    // 1 confirms the sheet, which stores the typed comment and writes the list file at once.
    window.closeSheet(1);
    ASSERT_TRUE(QFileInfo::exists(listPath()));
    const QByteArray written = bytesOf(listPath());
    EXPECT_EQ(MerklisteStore::read(listPath()).value().first().comment,
              std::optional<QString>("feeding buzz"));

    // A filtered list shows the new entry; cancelling drops it and leaves the file alone.
    window.searchField()->setText("nothing like it");
    EXPECT_EQ(window.filteredList()->rowCount(), 0);
    window.addEntryToMerkliste(entry("b.raw"));
    // Adding clears the search, so the new entry is visible: two rows while its sheet is still
    // open.
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    EXPECT_EQ(window.filteredList()->rowCount(), 2);
    // 0 cancels, removing the pending entry; the file keeps the bytes from the first write.
    window.closeSheet(0);
    EXPECT_EQ(window.listController()->rowCount(), 1);
    EXPECT_EQ(bytesOf(listPath()), written);

    // Closing writes what the window holds.
    window.listController()->setComment(0, "edited");
    // Closing writes what the window holds, including comments changed through the list
    // controller.
    window.close();
    EXPECT_EQ(MerklisteStore::read(listPath()).value().first().comment,
              std::optional<QString>("edited"));
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(MerklisteWindowTest, FailedWriteIsToldAndTheEntriesStay)
{
    // A file where the list's folder should be: no one can write there, root included.
    QFile blocker(m_home.file(QStringLiteral("Blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = m_home.file(QStringLiteral("Blocked/Merkliste.plist"));
    Merkliste window(&m_ui, path, oldPath());
    window.addEntryToMerkliste(entry("a.raw"));
    window.closeSheet(1);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, QStringLiteral("Watch list not saved"));
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QDir::toNativeSeparators(path)));
    // After the failed write the entry stays in the window, so it can still be saved.
    EXPECT_EQ(window.listController()->rowCount(), 1);
    // Written again once the way is free.
    QFile::remove(m_home.file(QStringLiteral("Blocked")));
    // writeList retries with the same entries and reports success once the folder can be created.
    EXPECT_TRUE(window.writeList());
    EXPECT_EQ(MerklisteStore::read(path).value().size(), 1);
}

TEST_F(MerklisteWindowTest, UnreadableListIsKeptAndTheUserTold)
{
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    QFile damaged(listPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<plist><array><dict>");
    damaged.close();
    Merkliste window(&m_ui, listPath(), oldPath());
    window.showMerkliste();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QDir::toNativeSeparators(listPath())));
    // No earlier copy exists, so the kept copy takes the unnumbered name.
    const QString kept = QFileInfo(listPath()).absolutePath() + "/Merkliste-unreadable.plist";
    EXPECT_EQ(bytesOf(kept), QByteArray("<plist><array><dict>"));
    EXPECT_EQ(window.listController()->rowCount(), 0);
    // Closing without a change leaves the kept copy's original alone as well.
    window.close();
    // Nothing changed, so nothing was written and the damaged list is still in place.
    EXPECT_EQ(bytesOf(listPath()), QByteArray("<plist><array><dict>"));
}

// Records what it was asked to show.
class RecordingFileManager : public FileManager {
public:
    // Records the request instead of opening a file manager; reports success so the window goes on
    // as normal.
    bool showFolders(const QStringList &folders) override
    {
        shown += folders;
        return true;
    }
    bool showItems(const QStringList &paths) override
    {
        shown += paths;
        return true;
    }
    QStringList shown;
};

TEST_F(MerklisteWindowTest, SearchListsTheFoldersHoldingTheFileAndShowsOne)
{
    const QString moved = m_home.file(QStringLiteral("Moved/Night 2"));
    QDir().mkpath(moved);
    QFile file(QDir(moved).filePath(QStringLiteral("a.raw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    Merkliste window(&m_ui, listPath(), oldPath());
    // Disabled while the list is empty and enabled once it holds an entry.
    EXPECT_FALSE(window.searchButton()->isEnabled());
    RecordingFileManager files;
    window.setFileManager(&files);
    // Search is limited to the temporary home, where the file was placed under Moved/Night 2.
    window.setSearchRoots({m_home.path()});
    window.addEntryToMerkliste(entry("a.raw"));
    window.closeSheet(1);
    EXPECT_TRUE(window.searchButton()->isEnabled());

    window.searchButton()->click();
    // The hit list is read only after the search has finished and reported at least one hit.
    ASSERT_TRUE(waitUntil([&window] { return !window.fileSearch()->isRunning(); }));
    ASSERT_TRUE(waitUntil([&window] { return window.hitList()->count() > 0; }));
    ASSERT_EQ(window.hitList()->count(), 1);
    // Showing the hit hands the file manager the found file's full path and nothing else.
    window.showHit(0);
    EXPECT_EQ(files.shown, QStringList{QDir(moved).filePath(QStringLiteral("a.raw"))});
}

} // namespace
} // namespace tessivar::test
