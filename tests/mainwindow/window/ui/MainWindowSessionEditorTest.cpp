// The session inspector in the running window: the pop-over beside the first selected
// session, detaching it into "Session-Details", saving on close, the enabling of commands
// from the selection, Edit ▸ Delete and the split views' limits. When
// TESSIVAR_SCREENSHOT_DIR names a folder, pictures of the pop-over and the detached window
// are written there.
#include "MainWindowTestFixture.h"

#include "mainwindow/document/DocumentActions.h"
#include "mainwindow/inspector/SplitLimits.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "mainwindow/inspector/ui/EVSessionEditor.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/ObjectContext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSplitter>

namespace tessivar::test {
namespace {

// Moves a divider as a drag does (QSplitter keeps moveSplitter for its handles).
struct DividerMover : QSplitter {
    using QSplitter::moveSplitter;
};

class MainWindowSessionEditorTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The session tools' command that shows the folders, as the operations provide it.
        NeighbourServices::DocumentAction reveal;
        reveal.action = QStringLiteral("showSessionInFinder");
        reveal.title = QStringLiteral("Show in File Browser");
        reveal.handler = [this](EVDocument &document, QObject *) {
            EXPECT_EQ(&document, m_document.get());
            m_revealed << document.selectedSessions();
        };
        m_neighbours.documentActions << reveal;
        MainWindowFixture::SetUp();
        ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
        m_out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
    }

    ObjectId sessionId(const char *filecode) const
    {
        const FixtureSession *session =
            m_contents.sessionWithFilecode(QString::fromLatin1(filecode));
        return session ? session->id : ObjectId();
    }
    Session *session(const char *filecode) const
    {
        return dynamic_cast<Session *>(
            m_document->managedObjectContext()->objectWithId(sessionId(filecode)));
    }

    SessionDetailsController *details() const { return m_window->sessionDetailsController(); }
    SessionDetailsPopover *popover() const { return details()->sessionDetails(); }

    void picture(QWidget *widget, const QString &name)
    {
        if (m_out.isEmpty())
            return;
        QApplication::processEvents();
        const QString path = QDir(m_out).filePath(name);
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    // The window with `top` (the pop-over) drawn where it stands over it.
    void pictureOverWindow(QWidget *top, const QString &name)
    {
        if (m_out.isEmpty())
            return;
        QApplication::processEvents();
        QPixmap shot = m_window->grab();
        {
            QPainter painter(&shot);
            painter.drawPixmap(top->geometry().topLeft() - m_window->geometry().topLeft(),
                               top->grab());
        }
        const QString path = QDir(m_out).filePath(name);
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    }

    // Types into a field of the inspector as the user does.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        field->setModified(true);
        Q_EMIT field->editingFinished();
    }

    QString m_out;
    QList<QList<ObjectId>> m_revealed;
};

TEST_F(MainWindowSessionEditorTest, ReturnShowsThePopoverBesideTheSelectionAndClosingSaves)
{
    ASSERT_TRUE(selectSessions({sessionId("KOT-01"), sessionId("KOT-02")}));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(m_window->sessionTable(), &enter);
    ASSERT_TRUE(popover()->isVisible());
    EVSessionEditor *editor = details()->sessionEditor();
    ASSERT_TRUE(editor);
    // At the right edge of the session list, as far as the screen allows.
    QWidget *viewport = m_window->sessionTable()->viewport();
    const QRect screen = popover()->screen()->availableGeometry();
    const int rightEdge = viewport->mapToGlobal(QPoint(viewport->width(), 0)).x();
    EXPECT_EQ(popover()->x(),
              std::min(rightEdge, std::max(screen.left(), screen.right() - popover()->width())));
    // Two sessions: their common folder, editable only after "Edit".
    EXPECT_TRUE(editor->multipleFilelocationTextField()->isVisibleTo(editor));
    EXPECT_FALSE(editor->singleFilelocationBrowser()->isVisibleTo(editor));
    EXPECT_TRUE(editor->multipleFilelocationTextField()->text().endsWith(
        QStringLiteral("Survey Recordings")));
    EXPECT_TRUE(editor->multipleFilelocationTextField()->isReadOnly());
    // KOT-01 carries flag 0, KOT-02 flag 1: item 0.
    EXPECT_EQ(editor->markedPopup()->currentIndex(), 0);
    EXPECT_EQ(editor->markedPopup()->count(), 8);
    EXPECT_EQ(editor->projectPopup()->currentIndex(), 1);
    pictureOverWindow(popover(), QStringLiteral("session-details-popover-several.png"));

    // One edit for both, then Escape: saved.
    type(editor->field(QStringLiteral("comment")), QStringLiteral("Thunderstorm at 2 am"));
    EXPECT_EQ(session("KOT-01")->comment(), QStringLiteral("Thunderstorm at 2 am"));
    EXPECT_EQ(session("KOT-02")->comment(), QStringLiteral("Thunderstorm at 2 am"));
    EXPECT_TRUE(m_document->isDocumentEdited());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popover(), &escape);
    EXPECT_FALSE(popover()->isVisible());
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_TRUE(waitUntil([this] { return details()->sessionEditor() == nullptr; }));

    // One session: its folder, and the command always shows (never hides); operations
    // reach it through the document.
    ASSERT_TRUE(selectSessions({sessionId("AUE-01")}));
    m_window->toggleSessionDetails();
    m_document->windowSide()->toggleSessionDetails();
    ASSERT_TRUE(popover()->isVisible());
    editor = details()->sessionEditor();
    EXPECT_TRUE(editor->singleFilelocationBrowser()->isVisibleTo(editor));
    EXPECT_TRUE(editor->singleFilelocationBrowser()->text().endsWith(QStringLiteral("AUE-01")));
    EXPECT_EQ(editor->markedPopup()->currentIndex(), 3);
    pictureOverWindow(popover(), QStringLiteral("session-details-popover.png"));
    // "Reveal" hands the selection to the session tools' command.
    ASSERT_TRUE(editor->revealButton()->isEnabled());
    editor->revealButton()->click();
    EXPECT_EQ(m_revealed, (QList<QList<ObjectId>>{{sessionId("AUE-01")}}));
    EXPECT_TRUE(popover()->isVisible());

    // Closing the document closes the pop-over first.
    bool answered = false;
    m_document->canCloseDocument(m_ui, [&answered](bool) { answered = true; });
    EXPECT_FALSE(popover()->isVisible());
    EXPECT_TRUE(waitUntil([&answered] { return answered; }));
}

TEST_F(MainWindowSessionEditorTest, SunTimesWithoutALocationSaySoAndTheGraphIsOff)
{
    // No part of the program provides the temperature graph here: its button is off.
    ASSERT_TRUE(selectSessions({sessionId("GRD-01"), sessionId("KOT-01")}));
    m_window->toggleSessionDetails();
    ASSERT_TRUE(popover()->isVisible());
    EVSessionEditor *editor = details()->sessionEditor();
    EXPECT_FALSE(editor->temperatureGraphButton()->isEnabled());
    ASSERT_TRUE(editor->sunTimesButton()->isEnabled());

    const QDateTime before = session("GRD-01")->myDetails()->sunset();
    session("KOT-01")->myDetails()->setSunset(QDateTime());
    editor->sunTimesButton()->click();
    ASSERT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No location")});
    EXPECT_TRUE(m_ui.alertTexts().value(0).contains(
        QStringLiteral("The session \"GRD-01\" has no location.")))
        << m_ui.alertTexts().value(0).toStdString();
    // The one with a location got its times; the pop-over stayed while the alert was up.
    EXPECT_EQ(session("GRD-01")->myDetails()->sunset(), before);
    EXPECT_TRUE(session("KOT-01")->myDetails()->sunset().isValid());
    EXPECT_TRUE(popover()->isVisible());
    pictureOverWindow(popover(), QStringLiteral("session-inspector-no-location.png"));

    // With a location, nothing to say.
    ASSERT_TRUE(selectSessions({sessionId("KOT-02")}));
    m_window->toggleSessionDetails();
    details()->sessionEditor()->sunTimesButton()->click();
    EXPECT_EQ(m_ui.alertTitles().size(), 1);
}

// The temperature graph as a later part of the program provides it.
class TemperatureGraphWindow : public ChildWindowController {
public:
    using ChildWindowController::ChildWindowController;
    void showPlot() override { ++plots; }
    int plots = 0;
};

class SessionEditorWithTemperatureGraphTest : public MainWindowSessionEditorTest {
protected:
    void SetUp() override
    {
        m_neighbours.windowFactories.insert(
            QStringLiteral("EVTemperatureGraph"), [this](EVDocument &document) {
                m_graph = new TemperatureGraphWindow(&document);
                return m_graph.data();
            });
        MainWindowSessionEditorTest::SetUp();
    }
    QPointer<TemperatureGraphWindow> m_graph;
};

TEST_F(SessionEditorWithTemperatureGraphTest, TheGraphButtonOpensIt)
{
    ASSERT_TRUE(selectSessions({sessionId("KOT-01")}));
    m_window->toggleSessionDetails();
    ASSERT_TRUE(popover()->isVisible());
    QPushButton *graph = details()->sessionEditor()->temperatureGraphButton();
    ASSERT_TRUE(graph->isEnabled());
    graph->click();
    ASSERT_TRUE(waitUntil([this] { return m_graph && m_graph->isVisible(); }));
    EXPECT_TRUE(waitUntil([this] { return m_graph->plots == 1; }));
}

TEST_F(MainWindowSessionEditorTest, ClicksOutsideCloseUnlessKeptOpen)
{
    ASSERT_TRUE(selectSessions({sessionId("KOT-01")}));
    m_window->toggleSessionDetails();
    ASSERT_TRUE(popover()->isVisible());
    const auto clickList = [this] {
        QWidget *viewport = m_window->sessionTable()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                          viewport->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
    };
    // Inside: stays.
    QMouseEvent inside(QEvent::MouseButtonPress, QPointF(20, 40),
                       popover()->mapToGlobal(QPointF(20, 40)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(details()->sessionEditor(), &inside);
    EXPECT_TRUE(popover()->isVisible());
    // While its panel or alert is up: stays.
    popover()->setKeepOpen(true);
    clickList();
    EXPECT_TRUE(popover()->isVisible());
    popover()->setKeepOpen(false);
    clickList();
    EXPECT_FALSE(popover()->isVisible());
}

TEST_F(MainWindowSessionEditorTest, DetachingReusesTheWindowUntilItClosesAndSaves)
{
    ASSERT_TRUE(selectSessions({sessionId("KOT-01")}));
    m_window->toggleSessionDetails();
    ASSERT_TRUE(popover()->isVisible());
    Q_EMIT popover()->detachRequested(QPoint(10, 10));
    QWidget *panel = details()->localSessionPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Session-Details"));
    EXPECT_FALSE(popover()->isVisible());
    // Detaching again while it is open: the same window.
    EXPECT_EQ(details()->detachableWindowForPopover(), panel);
    EXPECT_EQ(details()->panelsBuilt(), 1);

    // It follows the selection.
    EVSessionEditor *editor = details()->localSessionEditor();
    ASSERT_TRUE(selectSessions({sessionId("GRD-01")}));
    EXPECT_TRUE(waitUntil([editor] {
        return editor->singleFilelocationBrowser()->text().endsWith(QStringLiteral("GRD-01"));
    }));
    picture(panel, QStringLiteral("session-details-window.png"));
    type(editor->field(QStringLiteral("myDetails.clouds")), QStringLiteral("3/8"));
    EXPECT_EQ(session("GRD-01")->myDetails()->clouds(), QStringLiteral("3/8"));
    EXPECT_TRUE(m_document->isDocumentEdited());

    // Closing saves and lets both go; the next detach builds a new window.
    panel->close();
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_EQ(details()->localSessionPanel(), nullptr);
    m_window->toggleSessionDetails();
    Q_EMIT popover()->detachRequested(QPoint(10, 10));
    EXPECT_EQ(details()->panelsBuilt(), 2);
    EXPECT_TRUE(details()->localSessionPanel()->isVisible());
    details()->localSessionPanel()->close();
}

// Closing saves; when that save fails the edits stay and the document stays edited, so the
// next save (or closing the document) still has them.
TEST_F(MainWindowSessionEditorTest, AFailedSaveOnClosingKeepsTheEdits)
{
    ASSERT_TRUE(selectSessions({sessionId("MUE-02")}));
    m_window->toggleSessionDetails();
    type(details()->sessionEditor()->field(QStringLiteral("editor")), QStringLiteral("Ada"));
    // A folder where the rollback journal must go: the save cannot start.
    const QString journal = m_path + QStringLiteral("-journal");
    ASSERT_TRUE(QDir().mkpath(journal));
    popover()->close();
    EXPECT_TRUE(m_document->isDocumentEdited());
    EXPECT_EQ(session("MUE-02")->editor(), QStringLiteral("Ada"));

    ASSERT_TRUE(QDir(journal).removeRecursively());
    ASSERT_TRUE(m_document->save().ok());
    EXPECT_FALSE(m_document->isDocumentEdited());
}

TEST_F(MainWindowSessionEditorTest, CommandsFollowTheEnablingTable)
{
    QAction compare(QStringLiteral("Compare"));
    QAction map(QStringLiteral("Map"));
    m_window->registerDocumentAction(QStringLiteral("compareSessions"), &compare);
    m_window->registerDocumentAction(QStringLiteral("showRecordingsInMap"), &map);
    QAction *inspect = m_window->documentAction(QStringLiteral("toggleSessionDetails"));
    ASSERT_TRUE(inspect);

    ASSERT_TRUE(selectSessions({}));
    EXPECT_FALSE(inspect->isEnabled());
    EXPECT_FALSE(compare.isEnabled());
    ASSERT_TRUE(selectSessions({sessionId("KOT-01")}));
    EXPECT_TRUE(inspect->isEnabled());
    EXPECT_FALSE(compare.isEnabled());
    ASSERT_TRUE(selectSessions({sessionId("KOT-01"), sessionId("AUE-01")}));
    EXPECT_TRUE(compare.isEnabled());

    // Recordings at 0/0 beside one far south-west: the map is on (absolute values).
    ASSERT_TRUE(selectSessions({sessionId("AUE-01")}));
    m_window->recordingTable()->selectAll();
    QList<Recording *> recordings = m_document->selectedRecordingRecords();
    ASSERT_GE(recordings.size(), 2);
    for (Recording *recording : recordings) {
        recording->setLatitude(QStringLiteral("0"));
        recording->setLongitude(QStringLiteral("0"));
    }
    m_window->updateActions();
    EXPECT_FALSE(map.isEnabled()) << "all at zero";
    recordings.first()->setLatitude(QStringLiteral("-33.92"));
    recordings.first()->setLongitude(QStringLiteral("-18.42"));
    m_window->updateActions();
    EXPECT_TRUE(map.isEnabled()) << "southern and western coordinates count";
}

TEST_F(MainWindowSessionEditorTest, DeleteGoesToTheFocusedTable)
{
    QStringList handed;
    m_neighbours.removeSession = [&handed](EVDocument &, const QList<ObjectId> &) {
        handed << QStringLiteral("removeSession");
    };
    m_neighbours.deleteRecordings = [&handed](EVDocument &, const QList<ObjectId> &) {
        handed << QStringLiteral("deleteRecordings");
    };
    ASSERT_TRUE(selectSessions({sessionId("KOT-01")}));
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    m_window->sessionTable()->setFocus();
    if (QApplication::focusWidget() != m_window->sessionTable())
        GTEST_SKIP() << "no keyboard focus on this platform";
    m_window->genericDelete();
    m_window->recordingTable()->setFocus();
    m_window->genericDelete();
    m_window->groupView()->setFocus();
    m_window->genericDelete();
    EXPECT_EQ(handed, (QStringList{"removeSession", "deleteRecordings"}));
}

TEST_F(MainWindowSessionEditorTest, SplitViewsKeepTheirLimits)
{
    m_window->resize(1500, 860);
    QApplication::processEvents();
    QSplitter *main = m_window->mainSplitter();
    QSplitter *list = m_window->listSplitter();
    const int handle = main->handleWidth();
    static_cast<DividerMover *>(main)->moveSplitter(200, 1);
    QApplication::processEvents();
    const int sessions = list->widget(0)->width();
    const int recordings = list->widget(1)->width();
    // Divider 0 from 200 to 300: the session pane keeps its width.
    static_cast<DividerMover *>(main)->moveSplitter(300, 1);
    QApplication::processEvents();
    EXPECT_EQ(main->widget(0)->width(), 300);
    EXPECT_EQ(list->widget(0)->width(), sessions);
    EXPECT_EQ(list->widget(1)->width(), recordings - 100);
    // The sidebar stays between 140 and 350.
    static_cast<DividerMover *>(main)->moveSplitter(60, 1);
    EXPECT_EQ(main->widget(0)->width(), 140);
    static_cast<DividerMover *>(main)->moveSplitter(600, 1);
    EXPECT_EQ(main->widget(0)->width(), 350);
    static_cast<DividerMover *>(main)->moveSplitter(300, 1);
    QApplication::processEvents();
    // A wider window: only the recordings pane grows.
    const int sidebar = main->widget(0)->width();
    const int middle = list->widget(0)->width();
    m_window->resize(1700, 860);
    QApplication::processEvents();
    EXPECT_EQ(main->widget(0)->width(), sidebar);
    EXPECT_EQ(list->widget(0)->width(), middle);
    // Divider 1 between sidebar + 180 and sidebar + 450, counted from the left edge, so
    // the session pane is that less the divider before it.
    static_cast<DividerMover *>(list)->moveSplitter(50, 1);
    EXPECT_EQ(list->widget(0)->width(), 180 - handle);
    static_cast<DividerMover *>(list)->moveSplitter(900, 1);
    EXPECT_EQ(list->widget(0)->width(), 450 - handle);

    // The activity pane is fixed: 180 high, or a 24 high strip.
    ASSERT_TRUE(m_window->activityPane());
    EXPECT_EQ(m_window->activityPane()->height(), 180);
    m_window->toggleActivityPane(false);
    QApplication::processEvents();
    EXPECT_EQ(m_window->activityPane()->height(), 24);
    m_window->toggleActivityPane(true);
    QApplication::processEvents();
    EXPECT_EQ(m_window->activityPane()->height(), 180);
    // The recordings have a details pane that starts collapsed and cannot be dragged.
    ASSERT_TRUE(m_window->recordingSplitter());
    EXPECT_EQ(m_window->recordingSplitter()->sizes().value(1), 0);
    EXPECT_FALSE(m_window->recordingSplitter()->handle(1)->isEnabled());
}

TEST_F(MainWindowSessionEditorTest, TitleBarBoxOnlyWhileActive)
{
    QLabel *box = m_window->titleBarBox();
    ASSERT_TRUE(box);
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    if (!waitUntil([this] { return m_window->isActiveWindow(); }))
        GTEST_SKIP() << "windows are not activated on this platform";
    EXPECT_TRUE(waitUntil([box] { return box->isVisible(); }));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(waitUntil([box] { return !box->isVisible(); }));
}

} // namespace
} // namespace tessivar::test
