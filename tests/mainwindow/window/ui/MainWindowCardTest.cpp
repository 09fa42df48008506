// The recorder-card button and menu of the document window: they follow the card hooks,
// hand their commands to the card hook, and stay disabled while no hook is filled.
#include "MainWindowTestFixture.h"

#include <QMenu>
#include <QToolButton>

namespace tessivar::test {
namespace {

// Adds lookups for the card button's menu items and the log-import action found by object name.
class MainWindowCardTest : public MainWindowFixture {
protected:
    QList<QAction *> cardItems() const
    {
        // If the button has no menu, an empty list comes back, so the size check fails instead of
        // crashing.
        QMenu *menu = m_window->indicateSDAvailable()->menu();
        return menu ? menu->actions() : QList<QAction *>();
    }
    QAction *importLogAction() const
    {
        return m_window->findChild<QAction *>(QStringLiteral("importSessionsFromLogfile"));
    }
};

TEST_F(MainWindowCardTest, WithoutHooksTheCardControlsStayDisabled)
{
    QToolButton *button = m_window->indicateSDAvailable();
    // The default fixture fills no hooks: the button shows the "---" placeholder, and all four
    // menu items stay disabled.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("---"));
    ASSERT_EQ(cardItems().size(), 4);
    for (QAction *item : cardItems())
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    ASSERT_NE(importLogAction(), nullptr);
    EXPECT_FALSE(importLogAction()->isEnabled());
}

TEST_F(MainWindowCardTest, ButtonFollowsTheCardAndMenuSendsItsCommands)
{
    bool mounted = false;
    std::function<void()> changed;
    // Hooks are set before the window is closed and reopened at the calls below, so the new window
    // is built with them.
    m_neighbours.hasSDCard = [&mounted] { return mounted; };
    m_neighbours.sdCardSizeText = [] { return QStringLiteral("31 GB"); };
    // Keeps the callback the window hands in, so the test can report card changes itself. An empty
    // connection is returned.
    m_neighbours.observeCards = [&changed](QObject *, std::function<void()> f) {
        changed = std::move(f);
        return QMetaObject::Connection();
    };
    using Command = NeighbourServices::CardCommand;
    QList<Command> sent;
    // Checks that each command carries this fixture's document, and records the commands in the
    // order they arrive.
    m_neighbours.cardCommand = [&sent, this](Command command, EVDocument &document, QObject *) {
        EXPECT_EQ(&document, m_document.get());
        sent << command;
    };
    closeWindow();
    openWindow();

    QToolButton *button = m_window->indicateSDAvailable();
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(changed);
    // Flipping mounted and then calling changed() acts as a mount and an unmount. The button
    // follows hasSDCard and shows sdCardSizeText while mounted.
    mounted = true;
    changed();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("31 GB"));
    mounted = false;
    changed();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("---"));

    // The items are triggered in menu order, which fixes the order of the four card commands
    // expected before ImportFromLogFile.
    for (QAction *item : cardItems()) {
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
    }
    ASSERT_NE(importLogAction(), nullptr);
    EXPECT_TRUE(importLogAction()->isEnabled());
    importLogAction()->trigger();
    EXPECT_EQ(sent, (QList<Command>{Command::ImportFromCard, Command::ShowCard,
                                    Command::FormatCard, Command::EjectCard,
                                    Command::ImportFromLogFile}));
    closeWindow();
}

} // namespace
} // namespace tessivar::test
