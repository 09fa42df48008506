// The session tools in a document window over the fixture survey: the quick filter, the
// Session menu's commands, the log viewer, the database check and the folder repair.
// When TESSIVAR_SCREENSHOT_DIR names a folder, each writes its picture there.
#include "mainwindow/window/ui/MainWindowTestFixture.h"
#include "operations/FakeFileManager.h"

#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "operations/FilelocRepair.h"
#include "operations/ui/EVDBConsistencyAssistant.h"
#include "operations/ui/EVLogfileViewer.h"
#include "operations/ui/EVSetupFilelocationFix.h"
#include "operations/ui/FilelocRepairWorker.h"
#include "operations/ui/SessionFilterButton.h"
#include "operations/ui/SessionOperations.h"
#include "operations/ui/SessionToolsController.h"
#include "store/ObjectContext.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextBlock>

namespace tessivar::test {
namespace {

class SessionToolsWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        m_services.ui = &m_ui;
        m_services.files = &m_files;
        m_services.repairSettings = [this](FilelocRepair::Settings &s) {
            s.autoFix = m_autoFix;
            s.roots = FileNameSearch::Roots{{m_home.file(QStringLiteral("disk"))}, {}};
            s.searchDelayMs = 0;
            s.autoNextDelayMs = 0;
            s.finishDelayMs = 0;
        };
        installSessionOperations(m_neighbours, m_services);
        MainWindowFixture::SetUp();
        attachSessionOperations(*m_window, m_services);
        m_tools = SessionToolsController::of(m_window.get());
        ASSERT_NE(m_tools, nullptr);
    }

    Session *session(const QString &filecode) const
    {
        const FixtureSession *fact = m_contents.sessionWithFilecode(filecode);
        return fact ? dynamic_cast<Session *>(
                   m_document->managedObjectContext()->objectWithId(fact->id))
                    : nullptr;
    }

    QSet<QString> listedCodes() const
    {
        QSet<QString> codes;
        const SessionTableModel *model = m_window->sessionController();
        for (int row = 0; row < model->rowCount(); ++row)
            codes.insert(model->sessionAt(row)->filecode());
        return codes;
    }

    OperationsServices m_services;
    FakeFileManager m_files;
    SessionToolsController *m_tools = nullptr;
    bool m_autoFix = false;
};

TEST_F(SessionToolsWindowTest, TheFilterNarrowsEverySetUntilCleared)
{
    SessionFilterButton *button = m_tools->filterButton();
    ASSERT_NE(button, nullptr);
    QWidget *bar = m_window->sessionPaneHeader();
    EXPECT_TRUE(bar->isAncestorOf(button));
    EXPECT_EQ(button->text(), QStringLiteral("Filter Sessions"));
    EXPECT_EQ(bar->property("titleBarImage").toString(), QStringLiteral("TitleBarBackground"));
    const QList<QAction *> items = button->sessionFilterMenu()->actions();
    const auto item = [&items](int tag) {
        for (QAction *a : items)
            if (!a->isSeparator() && a->data().toInt() == tag)
                return a;
        return static_cast<QAction *>(nullptr);
    };

    // The fixture's types: 0, 4, 7, 10, 1, 2, 6, 99.
    item(1)->trigger();
    ASSERT_TRUE(settle());
    EXPECT_EQ(listedCodes(), (QSet<QString>{QStringLiteral("KOT-01"), QStringLiteral("MUE-01"),
                                            QStringLiteral("MUE-02")}));
    EXPECT_EQ(button->text(), QStringLiteral("Auto-Mode"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(bar->property("titleBarImage").toString(),
              QStringLiteral("TitleBarBackgroundFilter"));
    EXPECT_EQ(QSet<ObjectId>(m_document->sessionSet().cbegin(), m_document->sessionSet().cend()),
              listedSessions());

    // Another group keeps the filter: the first project's Auto sessions.
    ASSERT_TRUE(selectGroup(groupWithIdentifier(m_contents.projectIdentifiers.first())));
    EXPECT_EQ(listedCodes(), (QSet<QString>{QStringLiteral("KOT-01"), QStringLiteral("MUE-01")}));

    item(5)->trigger();
    ASSERT_TRUE(settle());
    EXPECT_EQ(listedCodes(), QSet<QString>{QStringLiteral("MUE-01")});
    EXPECT_EQ(button->text(), QStringLiteral("Inv. fileloc."));

    button->showFilterSessionsMenu();
    ASSERT_TRUE(waitUntil([button] { return button->sessionFilterMenu()->isVisible(); }));
    if (!qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR").isEmpty()) {
        // The window with its menu open, as the user sees it.
        QPixmap shot = m_window->grab();
        QPainter painter(&shot);
        QMenu *menu = button->sessionFilterMenu();
        painter.drawPixmap(m_window->mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        shot.save(QDir(qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR"))
                      .filePath(QStringLiteral("session-filter-menu.png")));
    }
    button->sessionFilterMenu()->hide();

    item(0)->trigger();
    ASSERT_TRUE(settle());
    EXPECT_EQ(listedCodes().size(), 3);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->text(), QStringLiteral("Filter Sessions"));
    EXPECT_EQ(bar->property("titleBarImage").toString(), QStringLiteral("TitleBarBackground"));
}

TEST_F(SessionToolsWindowTest, SessionMenuShowsFoldersAndTellsTheLostOnes)
{
    QAction *finder = m_window->documentAction(QStringLiteral("showSessionInFinder"));
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(m_window->sessionMenu()->actions().contains(finder));
    for (const char *name : {"removeLocationFromSession", "removeProjectFromSession",
                             "resetSessionUpload", "showLogfile", "repairFilelocations"})
        EXPECT_NE(m_window->documentAction(QString::fromLatin1(name)), nullptr) << name;
    Session *kot = session(QStringLiteral("KOT-01"));
    Session *mue = session(QStringLiteral("MUE-01"));
    ASSERT_TRUE(selectSessions({kot->objectId(), mue->objectId()}));
    ASSERT_TRUE(finder->isEnabled());
    finder->trigger();
    EXPECT_EQ(m_files.shownFolders, QStringList{kot->filelocation()});
    EXPECT_EQ(m_ui.alertTexts(), QStringList{QStringLiteral("Filelocation of 1 session(s) "
                                                            "was invalid.")});
}

TEST_F(SessionToolsWindowTest, RemovingTheProjectKeepsTheProjectSelectedAndListsTheRest)
{
    const QModelIndex project = groupWithIdentifier(m_contents.projectIdentifiers.first());
    ASSERT_TRUE(selectGroup(project));
    const IndexPath path = m_window->groupSelectionIndexPath();
    Session *kot = session(QStringLiteral("KOT-01"));
    Session *mue = session(QStringLiteral("MUE-01"));
    ASSERT_TRUE(selectSessions({kot->objectId(), mue->objectId()}));
    m_window->documentAction(QStringLiteral("removeProjectFromSession"))->trigger();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_window->groupSelectionIndexPath(), path);
    EXPECT_TRUE(waitUntil([this] {
        return listedCodes() == QSet<QString>{QStringLiteral("KOT-02")};
    })) << listedCodes().size();
    EXPECT_TRUE(kot->project().isEmpty());

    m_document->undoManager()->undo();
    EXPECT_EQ(kot->projectID(), m_contents.projectIdentifiers.first());
    EXPECT_EQ(mue->projectID(), m_contents.projectIdentifiers.first());
    EXPECT_TRUE(waitUntil([this] { return listedCodes().size() == 3; }));
}

TEST_F(SessionToolsWindowTest, TheInspectorsRevealButtonShowsTheFolders)
{
    Session *kot = session(QStringLiteral("KOT-01"));
    ASSERT_TRUE(selectSessions({kot->objectId()}));
    m_window->toggleSessionDetails();
    QPushButton *reveal = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QPushButton *b : m_window->findChildren<QPushButton *>(
                 QStringLiteral("revealInFinder")))
            if (b->isVisible())
                reveal = b;
        return reveal != nullptr;
    }));
    ASSERT_TRUE(reveal->isEnabled());
    reveal->click();
    EXPECT_EQ(m_files.shownFolders, QStringList{kot->filelocation()});
}

TEST_F(SessionToolsWindowTest, TheLogViewerOpensAtTheSessionsFirstRecording)
{
    Session *kot = session(QStringLiteral("KOT-01"));
    QByteArray log;
    for (int i = 0; i < 400; ++i)
        log += "2024-05-01\t20:" + QByteArray::number(10 + i % 50) + "\tTemp 14.5\xA1" "C\n";
    QStringList names;
    for (const Recording *r : kot->myRecordings())
        names << r->filename();
    std::sort(names.begin(), names.end());
    const qsizetype at = log.size();
    log += "2024-05-01\t20:30:00\tRec " + names.first().toLatin1() + "\t-27 dB\n";
    for (int i = 0; i < 300; ++i)
        log += "2024-05-01\t21:00:00\tRec later.raw\t\xB5 " + QByteArray::number(i) + "\n";
    {
        QFile file(QDir(kot->filelocation()).filePath(QStringLiteral("LOGFILE.TXT")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(log);
    }
    ASSERT_TRUE(selectSessions({kot->objectId(), session(QStringLiteral("MUE-01"))->objectId()}));
    m_window->resize(1300, 800);
    const QList<EVLogfileViewer *> viewers = m_tools->showLogfile();
    ASSERT_EQ(viewers.size(), 2);
    EVLogfileViewer *viewer = viewers.first();
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Session KOT-01"));
    EXPECT_EQ(m_window->childWindows()->windowsOfKind(EVLogfileViewer::Layout).size(), 2);
    // The line of the match is at the top (the scroll position lies 10 characters before
    // the file name, inside that line).
    EXPECT_EQ(viewer->firstVisiblePosition(), int(at));
    const QString text = viewer->logfileTextView()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("14.5°C")));
    EXPECT_TRUE(text.contains(QStringLiteral("µ 12")));
    EXPECT_EQ(viewers.at(1)->logfileTextView()->toPlainText(), QStringLiteral("Logfile not found"));
    saveScreenshot(viewer, QStringLiteral("log-viewer.png"));
}

TEST_F(SessionToolsWindowTest, TheDatabaseCheckListsAndGoesToSessions)
{
    // Start in a project: the check shows All Sessions first.
    ASSERT_TRUE(selectGroup(groupWithIdentifier(m_contents.projectIdentifiers.first())));
    QObject *opened = m_window->showChildWindow(QStringLiteral("consistencyCheck"));
    auto *check = qobject_cast<EVDBConsistencyAssistant *>(opened);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->windowTitle().endsWith(QStringLiteral(" - DB Check")));
    QSignalSpy shown(check, &EVDBConsistencyAssistant::diagnosisShown);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(m_window->groupSelectionIndexPath(), IndexPath{0});
    // The two GRD sessions have no location.
    QStringList codes;
    for (const auto &row : check->results())
        codes << row.filecode;
    EXPECT_EQ(codes, (QStringList{QStringLiteral("GRD-01"), QStringLiteral("GRD-02")}));
    EXPECT_FALSE(check->resultTable()->item(1, 0)->icon().isNull());
    check->resultTable()->selectRow(1);
    check->resize(760, 320);
    saveScreenshot(check, QStringLiteral("db-check.png"));

    check->runDiagnosis();
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(check->resultTable()->rowCount(), 2);

    check->resultTable()->selectRow(1);
    check->gotoSession();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_document->selectedSessions(),
              QList<ObjectId>{m_contents.sessionWithFilecode(QStringLiteral("GRD-02"))->id});

    // Asked again, the same window comes to the front.
    EXPECT_EQ(m_window->showChildWindow(QStringLiteral("consistencyCheck")), opened);

    check->ignoreMissingLocation()->setChecked(true);
    check->runDiagnosis();
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 3; }));
    EXPECT_EQ(check->resultTable()->rowCount(), 0);
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No errors")});
    check->showHelp();
    ASSERT_NE(check->helpPopover(), nullptr);
    EXPECT_TRUE(check->helpPopover()->isVisible());
    check->close();
}

TEST_F(SessionToolsWindowTest, TheFolderRepairOffersWhatItFoundBesideTheRow)
{
    Session *mue = session(QStringLiteral("MUE-01"));
    const QString found = m_home.file(QStringLiteral("disk/Backup/MUE-01"));
    const QString other = m_home.file(QStringLiteral("disk/Old card/MUE-01"));
    ASSERT_TRUE(QDir().mkpath(found));
    ASSERT_TRUE(QDir().mkpath(other));
    QAction *repair = m_window->documentAction(QStringLiteral("repairFilelocations"));
    ASSERT_TRUE(selectSessions({mue->objectId()}));
    ASSERT_TRUE(repair->isEnabled());
    repair->trigger();
    auto *sheet = m_window->findChild<EVSetupFilelocationFix *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([sheet] { return sheet->isVisible(); }));
    saveScreenshot(sheet, QStringLiteral("repair-start-sheet.png"));
    sheet->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    ASSERT_TRUE(waitUntil([this] { return m_tools->repairPopover() != nullptr; }));
    FilelocRepairWorker *popover = m_tools->repairPopover();
    ASSERT_TRUE(waitUntil([popover] { return popover->setFilelocation()->count() == 2; }));
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->nextButton()->isEnabled());
    EXPECT_EQ(m_document->selectedSessions(), QList<ObjectId>{mue->objectId()});
    EXPECT_EQ(popover->lastFilelocation()->text(), mue->filelocation());
    if (!qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR").isEmpty()) {
        QPixmap shot = m_window->grab();
        QPainter painter(&shot);
        painter.drawPixmap(m_window->mapFromGlobal(popover->pos()), popover->grab());
        painter.end();
        shot.save(QDir(qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR"))
                      .filePath(QStringLiteral("repair-popover.png")));
    }
    popover->setFilelocation()->setCurrentIndex(0);
    QSignalSpy finished(m_tools, &SessionToolsController::repairFinished);
    popover->nextButton()->click();
    EXPECT_EQ(mue->filelocation(), found);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(m_tools->repairWorker(), nullptr);

    // Nothing lost among the listed sessions: the sheet goes and nothing follows.
    repair->trigger();
    sheet = m_window->findChild<EVSetupFilelocationFix *>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    ASSERT_TRUE(waitUntil([this] {
        return m_window->findChild<EVSetupFilelocationFix *>() == nullptr;
    }));
    EXPECT_EQ(m_tools->repairWorker(), nullptr);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

} // namespace
} // namespace tessivar::test
