// The "Session" menu of the document window: the application's shared type and flag menus,
// marked from the selected sessions and applied to them, also from the table's context menu.
#include "MainWindowTestFixture.h"

#include "app/TessivarAppDelegate.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "mainwindow/inspector/ui/SharedMenuView.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/SharedMenu.h"
#include "store/ObjectContext.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace tessivar::test {
namespace {

using State = SharedMenu::State;

class SessionMenusWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_store = std::make_unique<QSettings>(m_home.file(QStringLiteral("prefs.ini")),
                                              QSettings::IniFormat);
        m_preferences = std::make_unique<Preferences>(m_store.get(), m_home.path());
        m_delegate = std::make_unique<TessivarAppDelegate>(m_preferences.get(), &m_ui);
        closeWindow();
        m_document = openDocument();
        ASSERT_TRUE(m_document);
        EVDocumentWindow::Services s = services();
        s.application = m_delegate.get();
        s.preferences = m_preferences.get();
        m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);
        m_window->show();
        ASSERT_TRUE(waitUntil([this] {
            return m_window->groupSelection()->hasSelection()
                   && !m_window->selectionChain()->hasPendingWork();
        }));
    }
    void TearDown() override
    {
        closeWindow();
        m_delegate.reset();
    }

    Session *session(const QString &filecode) const
    {
        for (const ObjectId &id : m_document->sessionSet()) {
            auto *s = dynamic_cast<Session *>(
                m_document->managedObjectContext()->objectWithId(id));
            if (s && s->filecode() == filecode)
                return s;
        }
        return nullptr;
    }

    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<TessivarAppDelegate> m_delegate;
};

TEST_F(SessionMenusWindowTest, SessionMenuMarksAndSetsTheSelectedSessions)
{
    QMenu *sessionMenu = m_window->sessionMenu();
    ASSERT_NE(sessionMenu, nullptr);
    SharedMenuView *types = m_window->typeMenuView();
    SharedMenuView *flags = m_window->flagMenuView();
    // The window shows the application's menus, filled by its document.
    EXPECT_EQ(types->sharedMenu(), m_delegate->typeMenu());
    EXPECT_EQ(flags->sharedMenu(), m_delegate->flaggedMenu());
    // "Session Details…", a separator, then the type and flag menus.
    EXPECT_EQ(sessionMenu->actions().size(), 4);
    EXPECT_EQ(sessionMenu->actions().at(2)->menu(), types);
    EXPECT_EQ(sessionMenu->actions().at(3)->menu(), flags);
    EXPECT_EQ(types->actions().size(), 4);
    EXPECT_EQ(flags->actions().size(), 7);
    EXPECT_FALSE(flags->actions().first()->icon().isNull());

    // Auto (flag 0) and Auto on battery (flag 3): Auto on, both flags mixed.
    Session *first = session(QStringLiteral("KOT-01"));
    Session *second = session(QStringLiteral("MUE-01"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(selectSessions({first->objectId(), second->objectId()}));
    EXPECT_EQ(types->shownState(0), State::On);
    EXPECT_TRUE(types->actions().at(0)->isChecked());
    EXPECT_EQ(types->shownState(1), State::Off);
    EXPECT_EQ(flags->shownState(0), State::Mixed);
    EXPECT_FALSE(flags->actions().at(0)->isChecked());
    EXPECT_EQ(flags->shownState(3), State::Mixed);
    EXPECT_EQ(flags->shownState(1), State::Off);
    // To look at: TESSIVAR_SCREENSHOT_DIR gets the flag menu with its mixed marks.
    if (const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR"); !out.isEmpty()) {
        flags->popup(QPoint(40, 40));
        ASSERT_TRUE(waitUntil([flags] { return flags->isVisible(); }));
        const QString path = QDir(out).filePath(QStringLiteral("flag-menu.png"));
        EXPECT_TRUE(flags->grab().save(path)) << path.toStdString();
        flags->hide();
    }

    // Flag item 0 with mixed flags: each session is toggled by itself, so the one that
    // carried flag 0 loses it and the other takes it; saved, and the marks follow.
    flags->actions().at(0)->trigger();
    EXPECT_EQ(first->flagged(), SessionMenus::NoFlag);
    EXPECT_EQ(second->flagged(), 0);
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_TRUE(waitUntil([flags] { return flags->shownState(3) == State::Off; }));
    EXPECT_EQ(flags->shownState(0), State::Mixed);

    // The same sessions with one flag: choosing it takes it away.
    ASSERT_TRUE(selectSessions({second->objectId()}));
    EXPECT_EQ(flags->shownState(0), State::On);
    flags->actions().at(0)->trigger();
    EXPECT_EQ(second->flagged(), SessionMenus::NoFlag);
    EXPECT_TRUE(waitUntil([flags] { return flags->shownState(0) == State::Off; }));

    // The type menu reaches the sessions as well: Timer on an Auto session.
    types->actions().at(1)->trigger();
    EXPECT_EQ(second->sessionType(), 3);
    EXPECT_TRUE(waitUntil([types] { return types->shownState(1) == State::On; }));
}

TEST_F(SessionMenusWindowTest, LabelNamesRenameTheMenuEntries)
{
    m_preferences->setValue(QStringLiteral("uiLabelNames"),
                            QStringList{"Done", "Check", "Bats", "Noise", "Later", "Grey",
                                        "Other"});
    const QList<QAction *> entries = m_window->flagMenuView()->actions();
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries.at(2)->text(), QStringLiteral("Bats"));
}

TEST_F(SessionMenusWindowTest, ClosingTheWindowLeavesTheMenusDisabled)
{
    EXPECT_TRUE(m_delegate->flaggedMenu()->isEnabled());
    closeWindow();
    EXPECT_FALSE(m_delegate->flaggedMenu()->isEnabled());
    EXPECT_FALSE(m_delegate->typeMenu()->isEnabled());
    EXPECT_FALSE(m_delegate->typeMenu()->trigger(0));
}

} // namespace
} // namespace tessivar::test
