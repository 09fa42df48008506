/*
 * Tests how EVDocument creates, opens, saves, reverts and closes a database, driving it through
 * the DocumentFixture helpers (create, open, settings, docPath, folderSnapshot, m_now) and the
 * small helpers defined here. The helpers read state back from the managed object context: every
 * object of a type, a group by identifier, a group's unarchived filter predicate, and how many
 * days a history filter lies before a given time. Each test builds or reopens a document file,
 * acts on it, then checks the stored groups, taxa, files on disk, backups, log lines or close
 * callbacks. Scoped blocks destroy one document before the same file is reopened.
 */
#include "mainwindow/DocumentFixture.h"
#include "support/WaitUntil.h"

#include "services/ScriptedUserInterface.h"
#include "base/CancellationToken.h"
#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "model/Group.h"
#include "model/InitialSpeciesList.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "support/MessageLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <algorithm>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Fetches every object of T's entity through the document's context and keeps those that
// dynamic_cast to T. A failed fetch records a test failure and yields an empty list, so later size
// checks fail too.
template <typename T>
QList<T *> all(EVDocument &document)
{
    QList<T *> records;
    auto objects = document.managedObjectContext()->fetch(FetchRequest(T::EntityName));
    EXPECT_TRUE(objects.ok()) << objects.errorMessage().toStdString();
    if (objects.ok())
        for (ManagedObject *object : objects.value())
            if (auto *record = dynamic_cast<T *>(object))
                records.append(record);
    return records;
}

// Linear search over all groups; returns the first with the identifier, or nullptr when none
// matches.
Group *groupNamed(EVDocument &document, const QString &identifier)
{
    for (Group *group : all<Group>(document))
        if (group->identifier() == identifier)
            return group;
    return nullptr;
}

// An empty archive means the group has no filter and gives nullopt. An archive that cannot be
// unarchived records a failure and also gives nullopt.
std::optional<Predicate> filterOf(const Group &group)
{
    if (group.filterPredicate().isEmpty())
        return std::nullopt;
    auto predicate = unarchivePredicate(group.filterPredicate());
    EXPECT_TRUE(predicate.ok()) << predicate.errorMessage().toStdString();
    return predicate.ok() ? std::optional<Predicate>(predicate.value()) : std::nullopt;
}

// How far before `now` a history group's fixed date lies, in days.
double historyDays(const Group &group, const QDateTime &now)
{
    // A missing or non-comparison predicate returns 0, which fails the callers' -7 and -30
    // expectations.
    const std::optional<Predicate> predicate = filterOf(group);
    if (!predicate || predicate->kind() != Predicate::Kind::Comparison)
        return 0;
    EXPECT_EQ(predicate->left().keyPath(), QStringLiteral("changedate"));
    EXPECT_EQ(predicate->op(), PredicateOperator::Greater);
    const QVariant constant = predicate->right().constantValue();
    EXPECT_EQ(constant.typeId(), QMetaType::QDateTime);
    // secsTo is negative when the stored date lies before now: a date seven days back gives
    // -604800 / 86400 = -7.0.
    return now.secsTo(constant.toDateTime()) / 86400.0;
}

// Builds an XML property list holding one array of dicts, with every value written as a string
// element. Keys and values are inserted as given, so the entries used here are plain text.
QString speciesList(const QList<QVariantMap> &entries)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<plist version=\"1.0\">\n<array>\n");
    for (const QVariantMap &entry : entries) {
        xml += QStringLiteral("<dict>\n");
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                       .arg(it.key(), it.value().toString());
        xml += QStringLiteral("</dict>\n");
    }
    return xml + QStringLiteral("</array>\n</plist>\n");
}

// For taxon("Mmyo", {"Myotis", "Mmyo"}) the entry holds abbrev Mmyo, name "Mmyo name", IDStep1
// Myotis and IDStep2 Mmyo.
QVariantMap taxon(const QString &abbrev, const QStringList &steps)
{
    QVariantMap entry;
    entry.insert(QStringLiteral("abbrev"), abbrev);
    entry.insert(QStringLiteral("name"), QString(abbrev + QStringLiteral(" name")));
    for (int i = 0; i < steps.size(); ++i)
        entry.insert(QStringLiteral("IDStep%1").arg(i + 1), steps.at(i));
    return entry;
}

} // namespace

// ---- A new database ------------------------------------------------------------------

TEST_F(DocumentFixture, NewDatabaseHoldsTheFixedSidebarTree)
{
    // Created with the fixture's default settings and its default file name.
    auto document = create();
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->sessionSet().isEmpty());
    // Built beside the chosen file and moved into place: nothing else is left behind.
    EXPECT_EQ(folderSnapshot(documentsFolder()).keys(), QStringList{"Survey.tvr3sql"});

    // One expected sidebar group. isFolder is optional because the two history leaves are expected
    // to leave it unset.
    struct Row {
        const char *identifier;
        const char *name;
        const char *parent;  // identifier, or "" for a top-level group
        qint64 sortBy;
        bool isLeaf;
        std::optional<bool> isFolder;
        bool isProject, isFilter, allowFolders, canDD;
    };
    // Seventeen rows: six top-level groups, two history children, two under Last Changed and seven
    // flags numbered 0 to 6.
    const Row rows[] = {
        {"allsessions", "ALL SESSIONS", "", -1, false, false, false, false, false, false},
        {"projects", "PROJECTS", "", 0, false, true, true, false, true, true},
        {"locations", "LOCATIONS", "", 1, false, true, false, false, false, false},
        {"history", "HISTORY", "", 2, false, true, false, false, false, false},
        {"lastImport", "Last Import", "history", 0, true, false, false, false, false, false},
        {"lastChanged", "Last Changed", "history", 1, false, true, false, false, false, false},
        {"lastWeek", "Last Week", "lastChanged", 0, true, std::nullopt, false, false, false,
         false},
        {"lastMonth", "Last Month", "lastChanged", 0, true, std::nullopt, false, false, false,
         false},
        {"filters", "FILTER", "", 3, false, true, false, true, true, false},
        {"flagged", "FLAGGED", "", 4, false, true, false, false, false, true},
        {"0", "Done", "flagged", 0, true, false, false, false, false, true},
        {"1", "Check!", "flagged", 1, true, false, false, false, false, true},
        {"2", "New", "flagged", 2, true, false, false, false, false, true},
        {"3", "Half ways", "flagged", 3, true, false, false, false, false, true},
        {"4", "Difficult", "flagged", 4, true, false, false, false, false, true},
        {"5", "Check in winter", "flagged", 5, true, false, false, false, false, true},
        {"6", "Marked", "flagged", 6, true, false, false, false, false, true},
    };
    const QList<Group *> groups = all<Group>(*document);
    // Equal counts plus one lookup per row mean there are no groups beyond these.
    ASSERT_EQ(groups.size(), int(std::size(rows)));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.identifier);
        Group *group = groupNamed(*document, QString::fromLatin1(row.identifier));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->name(), QString::fromUtf8(row.name));
        // The parent is compared by identifier; a top-level group gives an empty string, matching
        // the "" rows.
        EXPECT_EQ(group->myParent() ? group->myParent()->identifier() : QString(),
                  QString::fromLatin1(row.parent));
        EXPECT_EQ(group->sortBy(), row.sortBy);
        EXPECT_EQ(group->isLeaf(), row.isLeaf);
        EXPECT_EQ(group->isFolder(), row.isFolder);
        EXPECT_EQ(group->isProject(), row.isProject);
        EXPECT_EQ(group->isFilter(), row.isFilter);
        EXPECT_EQ(group->allowFolders(), row.allowFolders);
        EXPECT_EQ(group->canDD(), row.canDD);
        // None of the fixed groups may be deleted.
        EXPECT_EQ(group->canDelete(), false);
    }

    // The top-level order other code relies on.
    QList<Group *> top;
    for (Group *group : groups)
        if (!group->myParent())
            top.append(group);
    // Sorting top-level groups by sortBy puts allsessions first, since its -1 is below the others'
    // 0 to 4.
    std::sort(top.begin(), top.end(),
              [](Group *a, Group *b) { return a->sortBy() < b->sortBy(); });
    QStringList order;
    for (Group *group : top)
        order << group->identifier();
    EXPECT_EQ(order, (QStringList{"allsessions", "projects", "locations", "history", "filters",
                                  "flagged"}));

    // Filters: all sessions, the flags by number, the history by a date; the rest none.
    EXPECT_EQ(filterOf(*groupNamed(*document, "allsessions")), Predicate::truePredicate());
    // A flag group filters on the flag number equal to its identifier: group "3" matches flagged
    // == 3.
    EXPECT_EQ(filterOf(*groupNamed(*document, "3")),
              Predicate::fromFormat("flagged == %d", {3}).value());
    for (const char *none : {"projects", "locations", "history", "lastImport", "lastChanged",
                             "filters", "flagged"})
        EXPECT_FALSE(filterOf(*groupNamed(*document, none))) << none;
    // The tolerance of 1e-3 days is about 86 seconds.
    EXPECT_NEAR(historyDays(*groupNamed(*document, "lastWeek"), m_now), -7.0, 1e-3);
    EXPECT_NEAR(historyDays(*groupNamed(*document, "lastMonth"), m_now), -30.0, 1e-3);

    // The document resolves its lastImport pointer to the group with that identifier.
    ASSERT_NE(document->lastImport(), nullptr);
    EXPECT_EQ(document->lastImport()->identifier(), QStringLiteral("lastImport"));
}

TEST_F(DocumentFixture, FlagNamesComeFromTheLabelPreferenceWhereItHasThem)
{
    // With two names, only flags 0 and 1 are renamed; flags 2 to 6 keep their default names.
    DocumentSettings s = settings();
    s.labelNames = QStringList{"Red", "Orange"};  // shorter than seven
    auto document = create(QStringLiteral("Labels.tvr3sql"), s);
    ASSERT_TRUE(document);
    EXPECT_EQ(groupNamed(*document, "0")->name(), QStringLiteral("Red"));
    EXPECT_EQ(groupNamed(*document, "1")->name(), QStringLiteral("Orange"));
    EXPECT_EQ(groupNamed(*document, "2")->name(), QStringLiteral("New"));
    EXPECT_EQ(groupNamed(*document, "6")->name(), QStringLiteral("Marked"));
}

TEST_F(DocumentFixture, NewDatabaseSeedsTheTaxaWithTheirParents)
{
    // The list is written into the fixture's temporary folder and passed through the settings.
    const QString listPath = m_dir.filePath(QStringLiteral("list.plist"));
    // The first entry also carries genus and speciesColor, which the test reads back from the
    // created taxon.
    QVariantMap colored = taxon("Myotis", {"Myotis"});
    colored.insert(QStringLiteral("genus"), QStringLiteral("Myotis"));
    colored.insert(QStringLiteral("speciesColor"), QStringLiteral("#336699"));
    ASSERT_TRUE(writeBytes(listPath, speciesList({
        colored,
        taxon("Mmyo", {"Myotis", "Mmyo"}),
        taxon("Mbart", {"Myotis", "Mmyo", "Mbart"}),         // IDStep4 empty: parent IDStep2
        taxon("Mbra", {"Myotis", "Mmyo", "Mbart", "Mbra"}),   // parent IDStep3
        taxon("Lost", {"Nowhere", "Lost"}),                   // no such parent: a root
        taxon("Twin", {"Twin"}),
        taxon("Twin", {"Twin"}),
        taxon("Kid", {"Twin", "Kid"}),                        // two candidates: a root
    }).toUtf8()));
    DocumentSettings s = settings();
    s.initialSpeciesListPath = listPath;
    auto document = create(QStringLiteral("Taxa.tvr3sql"), s);
    ASSERT_TRUE(document);

    // Maps each abbreviation to its parent's, or "-" for a root. The two "Twin" entries share one
    // key, so Twin itself is not checked below.
    QMap<QString, QString> parentOf;
    for (Taxon *t : all<Taxon>(*document)) {
        parentOf.insert(t->abbrev(), t->parent() ? t->parent()->abbrev() : QStringLiteral("-"));
        EXPECT_EQ(t->canDelete(), false);
        if (t->abbrev() == QLatin1String("Myotis")) {
            EXPECT_EQ(t->name(), QStringLiteral("Myotis name"));
            EXPECT_EQ(t->genus(), QStringLiteral("Myotis"));
            EXPECT_EQ(t->speciesColor(), QByteArray("#336699"));
            EXPECT_TRUE(t->groupColor().isNull());  // absent in the list: left empty
        }
    }
    // Every entry becomes a taxon, both duplicates included: eight in all.
    EXPECT_EQ(all<Taxon>(*document).size(), 8);
    EXPECT_EQ(parentOf.value("Myotis"), "-");
    EXPECT_EQ(parentOf.value("Mmyo"), "Myotis");
    EXPECT_EQ(parentOf.value("Mbart"), "Mmyo");
    EXPECT_EQ(parentOf.value("Mbra"), "Mbart");
    // Lost's first step names no taxon in the list, so it gets no parent.
    EXPECT_EQ(parentOf.value("Lost"), "-");
    // Kid's step "Twin" matches two taxa, so no parent is chosen.
    EXPECT_EQ(parentOf.value("Kid"), "-");
}

TEST_F(DocumentFixture, UnusableSpeciesListFallsBackToTheBuiltInOne)
{
    // The built-in list is read directly so its entry count can be compared with what the fallback
    // seeds.
    auto builtIn = InitialSpeciesList::readFile(InitialSpeciesList::builtInPath());
    ASSERT_TRUE(builtIn.ok()) << builtIn.errorMessage().toStdString();
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.plist"));
    ASSERT_TRUE(writeBytes(garbage, "not a property list"));
    const QString notAnArray = m_dir.filePath(QStringLiteral("dict.plist"));
    ASSERT_TRUE(writeBytes(notAnArray, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                       "</dict></plist>"));
    struct Case {
        const char *name;
        QString path;
    };
    // Four unusable paths: absent, not a property list, a property list whose root is a dict, and
    // a directory.
    const Case cases[] = {
        {"missing", m_dir.filePath(QStringLiteral("nowhere.plist"))},
        {"garbage", garbage},
        {"not an array", notAnArray},
        {"a folder", m_dir.path()},
    };
    const QString fallbackNote = QStringLiteral("built-in list is used instead");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSettings s = settings();
        s.initialSpeciesListPath = c.path;
        // A new log for each case, so the count below covers only that case's document.
        MessageLog log("tessivar.model");
        // A numbered name per case, so each case creates its own file.
        auto document = create(QStringLiteral("Fallback%1.tvr3sql").arg(n++), s);
        ASSERT_TRUE(document);
        // One line tells the user which file was passed over.
        const QStringList notes = log.messages().filter(fallbackNote);
        ASSERT_EQ(notes.size(), 1) << log.messages().join(u'\n').toStdString();
        // The note names the passed-over path inside curly quotes.
        EXPECT_TRUE(notes.first().contains(QStringLiteral("“%1”").arg(c.path)))
            << notes.first().toStdString();
        const QList<Taxon *> taxa = all<Taxon>(*document);
        EXPECT_EQ(taxa.size(), builtIn->entries().size());
        int roots = 0;
        for (Taxon *t : taxa)
            roots += t->parent() ? 0 : 1;
        // At least one seeded taxon has a parent.
        EXPECT_LT(roots, taxa.size());  // the built-in list is a tree
    }

    // Without a list of the user's there is nothing to warn about.
    MessageLog log("tessivar.model");
    ASSERT_TRUE(create(QStringLiteral("Plain.tvr3sql")));
    EXPECT_TRUE(log.messages().filter(fallbackNote).isEmpty())
        << log.messages().join(u'\n').toStdString();
}

TEST_F(DocumentFixture, NewDatabaseGoesThroughTheSavePanelOrNotAtAll)
{
    // The scripted interface answers save panels from queued paths. With nothing queued, the first
    // request ends in cancellation.
    ScriptedUserInterface ui;
    DocumentSettings s = settings();
    // With first start not done, the panel carries the first-database title checked below.
    s.firstStartDone = false;
    auto cancelled = EVDocument::newDocument(ui, s);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().code, EVDocument::CancelledCode);
    ASSERT_EQ(ui.saveRequests().size(), 1);
    EXPECT_EQ(ui.saveRequests().first().fileName, QStringLiteral("Tessivar3"));
    EXPECT_EQ(ui.saveRequests().first().title,
              QStringLiteral("You are going to create your first Tessivar 3 database!"));
    EXPECT_EQ(ui.saveRequests().first().directory, documentsFolder());
    // A cancelled panel leaves the documents folder empty.
    EXPECT_TRUE(folderSnapshot(documentsFolder()).isEmpty());

    // A name without the extension gets it; a file chosen for replacement is replaced.
    ASSERT_TRUE(writeBytes(docPath("First.tvr3sql"), "old contents"));
    // The chosen path lacks the extension, and a file with the extended name already exists.
    ui.queueSavePath(docPath("First"));
    auto made = EVDocument::newDocument(ui, s);
    ASSERT_TRUE(made.ok()) << made.errorMessage().toStdString();
    EXPECT_EQ(made.value()->filePath(), docPath("First.tvr3sql"));
    EXPECT_EQ(made.value()->displayName(), QStringLiteral("First.tvr3sql"));
    // Seventeen is the full fixed sidebar tree.
    EXPECT_EQ(all<Group>(*made.value()).size(), 17);

    // A folder that does not exist: an error naming the file, nothing made.
    const QString lost = m_dir.filePath(QStringLiteral("missing/Lost.tvr3sql"));
    // createNew takes a path directly, without a panel. The parent folder "missing" does not
    // exist.
    auto failed = EVDocument::createNew(lost, settings());
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorMessage().contains(lost)) << failed.errorMessage().toStdString();
}

// ---- Saving, reopening, refreshing -----------------------------------------------------

TEST_F(DocumentFixture, SavedSelectionsComeBackAfterReopening)
{
    {
        // The inner scope destroys this document before the file is reopened below.
        auto document = create();
        ASSERT_TRUE(document);
        // Saved without a window: nothing to keep.
        ASSERT_TRUE(document->save().ok());
        EXPECT_FALSE(document->savedSelections());

        FakeWindowSide window;
        // The fake window side supplies the outline index path and the selected session rows that
        // the save stores.
        window.outline = IndexPath{5, 3};
        window.sessionRows = {7, 0, 2};
        document->setWindowSide(&window);
        ASSERT_TRUE(document->save().ok());
    }
    auto reopened = open();
    ASSERT_TRUE(reopened);
    const auto selections = reopened->savedSelections();
    ASSERT_TRUE(selections);
    EXPECT_EQ(selections->outline, (IndexPath{5, 3}));
    // The rows come back sorted: {7, 0, 2} is stored and read as {0, 2, 7}.
    EXPECT_EQ(selections->sessionRows, (QList<int>{0, 2, 7}));
}

TEST_F(DocumentFixture, OpeningRenewsTheHistoryGroupsAndFindsLastImport)
{
    {
        auto document = create();
        ASSERT_TRUE(document);
        // Stale filters, as a database opened long ago would hold.
        groupNamed(*document, "lastWeek")->setFilterPredicate(
            archivePredicate(SidebarGroups::historyPredicate(1, m_now)).value());
        groupNamed(*document, "lastMonth")->setFilterPredicate(QByteArray());
        ASSERT_TRUE(document->save().ok());
    }
    // Forty days later, both history filters must be rebuilt from the new m_now to read -7 and -30
    // days.
    m_now = m_now.addDays(40);
    auto document = open();
    ASSERT_TRUE(document);
    EXPECT_NEAR(historyDays(*groupNamed(*document, "lastWeek"), m_now), -7.0, 1e-3);
    EXPECT_NEAR(historyDays(*groupNamed(*document, "lastMonth"), m_now), -30.0, 1e-3);
    ASSERT_NE(document->lastImport(), nullptr);
    EXPECT_EQ(document->lastImport(), groupNamed(*document, "lastImport"));
    // Renewed and saved: the document opens clean.
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->undoManager()->count(), 0);
}

TEST_F(DocumentFixture, RefreshWhileBrowsingVersionsRenewsButDoesNotSave)
{
    {
        auto document = create();
        ASSERT_TRUE(document);
        groupNamed(*document, "lastWeek")->setFilterPredicate(QByteArray());
        ASSERT_TRUE(document->save().ok());
    }
    DocumentSettings s = settings();
    // In versions mode the renewal happens but is not saved. The document stays edited while the
    // undo stack stays empty.
    s.isInVersionsMode = [] { return true; };
    auto document = open(QStringLiteral("Survey.tvr3sql"), s);
    ASSERT_TRUE(document);
    EXPECT_NEAR(historyDays(*groupNamed(*document, "lastWeek"), m_now), -7.0, 1e-3);
    EXPECT_NE(document->lastImport(), nullptr);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->undoManager()->count(), 0);  // derived update, not an edit
}

TEST_F(DocumentFixture, RevertDropsUnsavedChangesAndResetsTheDocumentState)
{
    bool leftVersions = false;
    DocumentSettings s = settings();
    s.leaveVersionsMode = [&leftVersions] { leftVersions = true; };
    auto document = create(QStringLiteral("Revert.tvr3sql"), s);
    ASSERT_TRUE(document);
    // One model edit and one document setting, so revert is checked on both kinds of state.
    groupNamed(*document, "3")->setName(QStringLiteral("Renamed"));
    document->setUseSmallRowHeight(true);
    ASSERT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(document->revert().ok());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(groupNamed(*document, "3")->name(), QStringLiteral("Half ways"));
    EXPECT_FALSE(document->useSmallRowHeight());
    EXPECT_FALSE(document->isClosing());
    // Revert calls the leaveVersionsMode callback from the settings.
    EXPECT_TRUE(leftVersions);
}

// ---- Files that are not databases --------------------------------------------------------

TEST_F(DocumentFixture, NotADatabaseOrDamagedLeavesFileAndBackupsAlone)
{
    // A valid database to damage, and one that merely lacks the store's metadata.
    ASSERT_TRUE(create(QStringLiteral("Good.tvr3sql")));
    // More than four 4096-byte pages, so the damage and truncation below stay inside the file.
    const QByteArray good = fileBytes(docPath("Good.tvr3sql"));
    ASSERT_GT(good.size(), 4 * 4096);
    QByteArray damaged = good;
    // Bytes 4096 to 12287, the second and third pages, are overwritten with a fixed filler byte.
    for (int i = 4096; i < 3 * 4096; ++i)
        damaged[i] = char(0xA5);
    // Drops the last page plus 100 bytes, so the length is no longer a multiple of the page size.
    QByteArray truncated = good.left(good.size() - 4096 - 100);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"text", "This is a note, not a database.\n"},
        {"empty", QByteArray()},
        {"damaged pages", damaged},
        {"truncated", truncated},
        {"header only", good.left(100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Bad.tvr3sql");
        const QString path = docPath(name);
        ASSERT_TRUE(writeBytes(path, c.bytes));
        // Today's good copy and a very old copy of some database, both at stake.
        const QString todays = QDir(backupFolder()).filePath(
            BackupManager::backupFileName(name, m_now.date()));
        ASSERT_TRUE(writeBytes(todays, good));
        QFile todaysFile(todays);  // due for renewal
        ASSERT_TRUE(todaysFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(todaysFile.setFileTime(m_now.addDays(-2), QFileDevice::FileModificationTime));
        todaysFile.close();
        const QString old = QDir(backupFolder()).filePath("20200101-Old.tvr3sql");
        ASSERT_TRUE(writeBytes(old, "old"));
        QFile oldFile(old);
        ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(oldFile.setFileTime(m_now.addYears(-3), QFileDevice::FileModificationTime));
        oldFile.close();
        const auto backupsBefore = folderSnapshot(backupFolder());
        const auto documentsBefore = folderSnapshot(documentsFolder());

        // Opening must fail with the path in the message. The file bytes, both folders and the
        // trash record must all stay as they were.
        auto document = EVDocument::open(path, settings());
        ASSERT_FALSE(document.ok());
        EXPECT_TRUE(document.errorMessage().contains(path))
            << document.errorMessage().toStdString();
        EXPECT_EQ(fileBytes(path), c.bytes);
        EXPECT_EQ(folderSnapshot(documentsFolder()), documentsBefore);
        EXPECT_EQ(folderSnapshot(backupFolder()), backupsBefore);
        EXPECT_TRUE(m_trashed.isEmpty());
    }

    // A good database does get its copy of the day (and old copies are pruned).
    auto opened = open(QStringLiteral("Good.tvr3sql"));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->backupCheck());
    EXPECT_FALSE(opened->backupCheck()->backupPath.isEmpty());
    EXPECT_EQ(databaseContent(fileBytes(opened->backupCheck()->backupPath)),
              databaseContent(good));
}

// ---- Closing ------------------------------------------------------------------------------

TEST_F(DocumentFixture, ClosingIsRefusedWhileAQueueHoldsWork)
{
    auto document = create();
    ASSERT_TRUE(document);
    ScriptedUserInterface ui;
    // The semaphore starts at zero, so the queued operation blocks in acquire and the import queue
    // stays busy.
    QSemaphore release;
    document->workQueues()->importQueue()->addOperation(
        [&release](const CancellationToken &) { release.acquire(); });

    std::optional<bool> answer;
    // The answer is set before canCloseDocument returns, as the next assertion requires.
    document->canCloseDocument(ui, [&answer](bool closed) { answer = closed; });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(ui.alertTitles(), QStringList{"Tasks running"});
    EXPECT_FALSE(document->isClosing());

    // One release lets the operation finish; waitUntil polls until no queue reports running tasks.
    release.release();
    ASSERT_TRUE(waitUntil([&] { return !document->workQueues()->hasRunningTasks(); }));
    answer.reset();
    document->canCloseDocument(ui, [&answer](bool closed) { answer = closed; });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(document->isClosing());
    // An accepted close clears the lastImport pointer.
    EXPECT_EQ(document->lastImport(), nullptr);
}

TEST_F(DocumentFixture, ClosingWithUnsavedChanges)
{
    struct Case {
        const char *name;
        bool autosave;
        // Button index as the cases use it: 0 saves, 1 cancels, 2 closes without saving.
        int button;          // answer to the save question; -1: not asked
        bool closes;
        const char *stored;  // the flag name found on reopening
    };
    const Case cases[] = {
        {"autosave saves", true, -1, true, "Edited"},
        {"save", false, 0, true, "Edited"},
        {"cancel keeps it open", false, 1, false, "Half ways"},
        {"don't save", false, 2, true, "Half ways"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Close%1.tvr3sql").arg(n++);
        DocumentSettings s = settings();
        s.autosavesInPlace = c.autosave;
        {
            auto document = create(name, s);
            ASSERT_TRUE(document);
            FakeWindowSide window;
            // An open pop-over makes the close request wait before asking anything.
            window.popoverShown = true;
            document->setWindowSide(&window);
            groupNamed(*document, "3")->setName(QStringLiteral("Edited"));
            ScriptedUserInterface ui;
            if (c.button >= 0)
                ui.queueAlertAnswer(c.button);
            std::optional<bool> answer;
            document->canCloseDocument(ui, [&answer](bool closed) { answer = closed; });
            // The open pop-over is given time to go before anything is asked.
            EXPECT_FALSE(answer);
            EXPECT_TRUE(document->isClosing());
            // The answer arrives later, so the test waits for it.
            ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
            EXPECT_EQ(*answer, c.closes);
            EXPECT_EQ(ui.alerts().size(), c.button >= 0 ? 1 : 0);
            EXPECT_EQ(document->isClosing(), c.closes);
            // The window side is relieved once, and only when the document closes.
            EXPECT_EQ(window.relieved, c.closes ? 1 : 0);
            if (!c.closes) {
                // In the cancelled case the edit is dropped here, so reopening finds the original
                // name.
                ASSERT_TRUE(document->revert().ok());
            }
            // The window is declared after the document and is destroyed first, so it is detached
            // before leaving the scope.
            document->setWindowSide(nullptr);
        }
        // The stored flag name shows whether the close saved the edit.
        auto reopened = open(name, s);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(groupNamed(*reopened, "3")->name(), QString::fromLatin1(c.stored));
    }
}
