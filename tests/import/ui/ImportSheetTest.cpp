// The import sheet over a fixture card: the listed sessions, the refusal without choices,
// the import through the progress page, the version field, and the log-file entry that
// ignores the card. When TESSIVAR_SCREENSHOT_DIR names a folder, pictures of the sheet are
// written there.
#include "import/CardFixture.h"
#include "mainwindow/DocumentFixture.h"

#include "import/EVSDCardHelper.h"
#include "import/ui/ImportSheet.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTableView>

namespace tessivar::test {
namespace {

class ImportSheetTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        m_card = m_dir.filePath(QStringLiteral("ECHOVANE"));
        CardWriter card(m_card, LogGeneration::Gen400);
        card.session(false, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                     QStringLiteral("AB"),
                     {QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")},
                     QStringLiteral("TEST1.raw"));
        card.session(true, QStringLiteral("01.05.19"), QStringLiteral("22:00:00"),
                     QStringLiteral("TI"), {QStringLiteral("TI_001.raw")});
        card.session(false, QStringLiteral("02.05.19"), QStringLiteral("20:15:00"),
                     QStringLiteral("CD"), {QStringLiteral("CD_001.raw")});
        card.writeLog();
        m_mounted = {{QStringLiteral("/dev/sdz1"), m_card, QStringLiteral("ECHOVANE"),
                      31'914'983'424, true}};
        m_cards = std::make_unique<EVSDCardHelper>([this] { return m_mounted; });
        m_cards->rescan();
        m_services.ui = &m_ui;
        m_services.cards = m_cards.get();
        m_services.hasInternet = [] { return false; };
    }

    void shoot(QWidget &widget, const QString &name)
    {
        widget.show();
        QApplication::processEvents();
        const QImage image = widget.grab().toImage();
        EXPECT_GE(image.width(), 600);
        const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(out).filePath(name)));
        }
    }

    QList<Session *> sessions()
    {
        auto all = m_doc->managedObjectContext()->fetch(FetchRequest(Session::EntityName));
        return all.ok() ? recordsOf<Session>(all.value()) : QList<Session *>();
    }

    std::unique_ptr<EVDocument> m_doc;
    QString m_card;
    QList<MountedVolume> m_mounted;
    std::unique_ptr<EVSDCardHelper> m_cards;
    ScriptedUserInterface m_ui;
    ImportSheetServices m_services;
};

TEST_F(ImportSheetTest, ListsTheCardRefusesWithoutChoicesThenImports)
{
    // A project folder with two projects, and a location, for the drop-downs.
    ObjectContext &context = *m_doc->managedObjectContext();
    Group *top = Group::insert(context);
    top->setName(QStringLiteral("Projects"));
    top->setIsProject(true);
    Group *folder = Group::insert(context);
    folder->setName(QStringLiteral("Wind farms"));
    folder->setIsFolder(true);
    folder->setIsProject(true);
    folder->setMyParent(top);
    for (const char *name : {"North ridge", "Valley"}) {
        Group *project = Group::insert(context);
        project->setName(QString::fromUtf8(name));
        project->setIdentifier(QString::fromUtf8(name).toUpper());
        project->setIsProject(true);
        project->setMyParent(folder);
    }
    Location *place = Location::insert(context);
    place->setLocationName(QStringLiteral("Oak Meadow"));
    ASSERT_TRUE(context.save().ok());

    QWidget window;
    ImportSheet *sheet =
        ImportSheet::importSessionsFromLogfile(*m_doc, &window, m_services, false);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(m_ui.openRequests().isEmpty());  // the card's log, no panel
    ImportSessionModel *model = sheet->sessions();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->tickedCount(), 0);
    // The type column shows the session list's images: automatic, then timer.
    auto *table = sheet->findChild<QTableView *>(QStringLiteral("possibleSessions"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(model->index(1, ImportSessionModel::Type).data(ImportSessionModel::TypeImageRole),
              QStringLiteral("AutoTimerSession"));
    EXPECT_FALSE(table->model()
                     ->index(0, ImportSessionModel::Type)
                     .data(Qt::DecorationRole)
                     .value<QIcon>()
                     .isNull());
    // Read from the card: copying cannot be switched off.
    auto *noCopy = sheet->findChild<QCheckBox *>(QStringLiteral("noFileCopy"));
    ASSERT_NE(noCopy, nullptr);
    EXPECT_FALSE(noCopy->isEnabled());

    sheet->closeSheet(1);
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Import settings required")});
    EXPECT_TRUE(sheet->isVisible());

    model->setImport({0, 1}, true);
    sheet->setTargetPath(m_dir.filePath(QStringLiteral("Recordings")));
    // Offline: the version is not known to be current, so it shows red.
    QApplication::processEvents();
    EXPECT_FALSE(sheet->versionShownCurrent());

    auto *projects = sheet->findChild<QComboBox *>(QStringLiteral("projectPopup"));
    ASSERT_NE(projects, nullptr);
    ASSERT_EQ(projects->count(), 4);
    EXPECT_EQ(projects->itemText(1), QStringLiteral("Wind farms "));
    EXPECT_EQ(projects->itemText(2), QStringLiteral("    North ridge"));
    auto *rows = qobject_cast<QStandardItemModel *>(projects->model());
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->item(1)->isEnabled());  // a folder is no project
    EXPECT_TRUE(rows->item(2)->isEnabled());
    sheet->selectProject(QStringLiteral("NORTH RIDGE"));
    EXPECT_EQ(projects->currentIndex(), 2);
    sheet->selectProject(QString());  // a folder or no project changes nothing
    EXPECT_EQ(projects->currentIndex(), 2);
    projects->setCurrentIndex(3);
    sheet->findChild<QComboBox *>(QStringLiteral("locationsPopup"))->setCurrentIndex(1);
    sheet->findChild<QComboBox *>(QStringLiteral("markedPopup"))->setCurrentIndex(2);
    shoot(*sheet, QStringLiteral("import-sheet.png"));

    QSignalSpy finished(sheet, &ImportSheet::importFinished);
    m_ui.clear();
    // A picture of the progress page at the first copied file.
    auto *bar = sheet->findChild<QProgressBar *>(QStringLiteral("progressIndicator"));
    ASSERT_NE(bar, nullptr);
    bool shot = false;
    QObject::connect(bar, &QProgressBar::valueChanged, sheet, [&](int value) {
        if (value == 1 && !shot) {
            shot = true;
            shoot(*sheet, QStringLiteral("import-sheet-progress.png"));
        }
    });
    sheet->closeSheet(1);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << m_ui.alertTitles().join(u'|').toStdString();
    const auto outcome = finished.first().first().value<CardImportOutcome>();
    EXPECT_EQ(outcome.sessions.sessions.size(), 2);
    EXPECT_EQ(sessions().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(
        m_dir.filePath(QStringLiteral("Recordings/190501/MicTest-TEST1.raw"))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Recordings/190501-1/TI_001.raw"))));
    for (Session *s : sessions()) {
        EXPECT_EQ(s->projectID(), QStringLiteral("VALLEY"));
        EXPECT_EQ(s->myLocation(), place);
        EXPECT_EQ(s->flagged(), 1);
    }
}

TEST_F(ImportSheetTest, LogFileEntryAsksForAFolderAndLinksInPlace)
{
    m_ui.queueOpenPaths({m_card});
    ImportSheet *sheet = ImportSheet::importSessionsFromLogfile(*m_doc, nullptr, m_services, true);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(m_ui.openRequests().size(), 1);
    EXPECT_EQ(m_ui.openRequests().first().fileName, QStringLiteral("LOGFILE.TXT"));
    // The panel asks for the log file or its folder, and lets either be chosen.
    EXPECT_EQ(m_ui.openRequests().first().title,
              QStringLiteral("Choose the log file or its folder"));
    EXPECT_TRUE(m_ui.openRequests().first().chooseFilesAndDirectories);
    sheet->sessions()->setAllImport(true);
    QSignalSpy finished(sheet, &ImportSheet::importFinished);
    sheet->closeSheet(1);  // no target needed: the files stay where they are
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(sessions().size(), 3);
    EXPECT_TRUE(QFileInfo(QDir(m_card).filePath(QStringLiteral("20190501-2200/LOGFILE.TXT")))
                    .isSymLink());

    // A folder without a log: a clear message naming the file, and no sheet.
    m_ui.clear();
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    m_ui.queueOpenPaths({empty});
    EXPECT_EQ(ImportSheet::importSessionsFromLogfile(*m_doc, nullptr, m_services, true), nullptr);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alertTexts().first().contains(empty));
    // A file that is no log: named, with its problem, and not taken as a folder.
    m_ui.clear();
    const QString notes = m_dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(notes, "shopping list"));
    m_ui.queueOpenPaths({notes});
    EXPECT_EQ(ImportSheet::importSessionsFromLogfile(*m_doc, nullptr, m_services, true), nullptr);
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Not a log file")});
    ASSERT_EQ(m_ui.alertTexts().size(), 1);
    EXPECT_TRUE(m_ui.alertTexts().first().contains(notes));
    EXPECT_FALSE(m_ui.alertTexts().first().contains(QStringLiteral("Not a directory")));
    // A cancelled panel ends quietly.
    m_ui.clear();
    EXPECT_EQ(ImportSheet::importSessionsFromLogfile(*m_doc, nullptr, m_services, true), nullptr);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

// A card whose log a power cut left with zero bytes, with a damaged timer session in its
// own folder and a session whose header lost its date: the sheet names the log and its
// damage, lists every session, and imports all but the undated one, which it names.
TEST_F(ImportSheetTest, DamagedLogIsListedAndImportedAsFarAsItGoes)
{
    QDir(m_card).removeRecursively();
    CardWriter card(m_card, LogGeneration::Gen400);
    card.session(false, QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                 QStringLiteral("AB"),
                 {QStringLiteral("AB_001.raw"), QStringLiteral("AB_002.raw")});
    // The end line and what followed were lost; the recorder started again after zeros.
    card.lines().last() = QStringLiteral("A\t01.05.19\t21:02:00\tAB_0") + QString(700, QChar(0));
    card.session(true, QStringLiteral("01.05.19"), QStringLiteral("22:00:00"),
                 QStringLiteral("TI"),
                 {QStringLiteral("TI_001.raw"), QStringLiteral("TI_002.raw")});
    card.lines().insert(card.lines().size() - 1, QStringLiteral("Write error"));
    card.session(false, QStringLiteral("02.05.19"), QStringLiteral("20:15:00"),
                 QStringLiteral("CD"), {QStringLiteral("CD_001.raw")});
    card.session(false, QStringLiteral("03.05.19"), QStringLiteral("20:15:00"),
                 QStringLiteral("EF"), {QStringLiteral("EF_001.raw")});
    card.lines()[card.lines().size() - 3] =
        QStringLiteral("Auto on\t03.0") + QString(90, QChar(0));
    const QString log = card.writeLog();

    QWidget window;
    ImportSheet *sheet =
        ImportSheet::importSessionsFromLogfile(*m_doc, &window, m_services, false);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(m_ui.alerts().size(), 1) << m_ui.alertTitles().join(u'|').toStdString();
    EXPECT_EQ(m_ui.alertTitles().first(),
              QStringLiteral("The logfile was partially corrupted. Sessions with problems will be "
                             "indicated."));
    const QString damage = m_ui.alertTexts().first();
    EXPECT_TRUE(damage.contains(QStringLiteral("2 damaged lines of “%1”").arg(log)))
        << damage.toStdString();
    EXPECT_TRUE(damage.contains(QStringLiteral("line 5 is cut off by zero bytes")))
        << damage.toStdString();
    ImportSessionModel *model = sheet->sessions();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(0, ImportSessionModel::Type).data().toString(),
              QStringLiteral("Problem"));
    // The damaged timer session's files were found in its own folder.
    EXPECT_EQ(model->index(1, ImportSessionModel::Recordings).data().toInt(), 2);
    EXPECT_EQ(model->index(3, ImportSessionModel::Recordings).data().toInt(), 1);

    model->setAllImport(true);
    sheet->setTargetPath(m_dir.filePath(QStringLiteral("Recordings")));
    sheet->findChild<QTableView *>(QStringLiteral("possibleSessions"))->selectRow(1);
    shoot(*sheet, QStringLiteral("import-sheet-damaged-log.png"));

    m_ui.clear();
    QSignalSpy finished(sheet, &ImportSheet::importFinished);
    sheet->closeSheet(1);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Sessions not imported")});
    ASSERT_EQ(m_ui.alertTexts().size(), 1);
    EXPECT_TRUE(m_ui.alertTexts().first().contains(
        QStringLiteral("03.0 (its start date \"03.0\" cannot be read")))
        << m_ui.alertTexts().first().toStdString();
    QStringList made;
    for (Session *s : sessions())
        made << QStringLiteral("%1 %2").arg(s->filecode()).arg(s->recordingsCount().value_or(-1));
    made.sort();
    EXPECT_EQ(made, (QStringList{QStringLiteral("AB 2"), QStringLiteral("CD 1"),
                                 QStringLiteral("TI 2")}));
    EXPECT_TRUE(
        QFileInfo::exists(m_dir.filePath(QStringLiteral("Recordings/190501-1/TI_002.raw"))));
}

} // namespace
} // namespace tessivar::test
