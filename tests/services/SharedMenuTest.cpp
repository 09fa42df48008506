/*
 * Tests a menu whose per-entry states are always fitted to the entry count and whose choices go to
 * the callback of a route. Triggering needs a route whose owner object is still alive, and only
 * that owner can clear the route.
 */
#include "services/SharedMenu.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tessivar;

namespace {

using State = SharedMenu::State;

TEST(SharedMenuTest, StatesFitTheEntriesAndNewEntriesStartOff)
{
    SharedMenu menu(QStringLiteral("Flag"));
    menu.setEntries({"A", "B", "C"}, {"0", "1"});
    // Images are padded with empty strings up to the three entries.
    EXPECT_EQ(menu.images(), (QStringList{"0", "1", ""}));
    QSignalSpy states(&menu, &SharedMenu::statesChanged);
    // Too many states are cut, too few padded off.
    menu.setStates({State::On, State::Mixed, State::Off, State::On});
    EXPECT_EQ(menu.states(), (QList<State>{State::On, State::Mixed, State::Off}));
    menu.setStates({State::Mixed});
    EXPECT_EQ(menu.states(), (QList<State>{State::Mixed, State::Off, State::Off}));
    // Each call to setStates emits the signal once, so there are two emissions.
    EXPECT_EQ(states.size(), 2);
    // An index past the entries reads as Off.
    EXPECT_EQ(menu.state(7), State::Off);
    // Other entries (another document's flag names) drop the old marks.
    menu.setEntries({"X", "Y"});
    EXPECT_EQ(menu.states(), (QList<State>{State::Off, State::Off}));
}

TEST(SharedMenuTest, ChoicesGoToTheRouteOwnerWhileItLives)
{
    SharedMenu menu(QStringLiteral("Session Type"));
    menu.setEntries({"A", "B"});
    // With no route set, triggering fails.
    EXPECT_FALSE(menu.trigger(0));

    auto first = std::make_unique<QObject>();
    QObject second;
    QList<int> toFirst, toSecond;
    menu.setRoute(first.get(), [&toFirst](int i) { toFirst << i; });
    EXPECT_TRUE(menu.trigger(1));
    // Index 2 is past the two entries and -1 is below them, so neither reaches the callback.
    EXPECT_FALSE(menu.trigger(2));
    EXPECT_FALSE(menu.trigger(-1));
    EXPECT_EQ(toFirst, QList<int>{1});

    menu.setRoute(&second, [&toSecond](int i) { toSecond << i; });
    // Only the owner of the route may drop it.
    menu.clearRoute(first.get());
    EXPECT_TRUE(menu.trigger(0));
    EXPECT_EQ(toSecond, QList<int>{0});

    menu.setRoute(first.get(), [&toFirst](int i) { toFirst << i; });
    // Destroying the owner drops its route, so the callback is not called afterwards.
    first.reset();
    EXPECT_EQ(menu.routeOwner(), nullptr);
    EXPECT_FALSE(menu.trigger(0));
    EXPECT_EQ(toFirst, QList<int>{1});
}

} // namespace
