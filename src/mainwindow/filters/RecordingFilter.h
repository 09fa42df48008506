#pragma once

#include "store/Predicate.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

// The recordings filter bar as data: the states of its controls, what one click does to
// them, and the predicate on Recording they stand for. The bar's widgets only show a
// RecordingFilterControls and report clicks; every rule lives here, so that it can be
// tested without windows. Plain value types and pure functions, any thread.
namespace RecordingFilter {

// An item of a pull-down: off, on (include) or mixed (exclude).
enum class ItemState { Off, On, Mixed };

struct MenuItem {
    QString title;
    ItemState state = ItemState::Off;
    friend bool operator==(const MenuItem &, const MenuItem &) = default;
};

// A pull-down: item 0 is its title row; items 1 and up are what it filters by.
struct Menu {
    QList<MenuItem> items;
    int selected = 0;
    QString title = QStringLiteral("(no filter)");
    friend bool operator==(const Menu &, const Menu &) = default;
};

// The text that stands for "no filter" in every pull-down.
QString noFilterTitle();
// The prefix of a group item's title in the group menu ("Grp: Myotini").
constexpr int GroupPrefixLength = 5;
bool isGroupItem(const QString &title);

struct Controls {
    bool markedOn = false;
    QString markedTitle = QStringLiteral("Mark.");
    bool oneOn = false, twoOn = false, threeOn = false;
    Menu species;
    Menu groups;
    Menu classes;
    int probIndex = 0;
    QString probTitle = noFilterTitle();
    // Whether the header above the table shows that a filter is set up.
    bool headerShowsFilter = false;
    friend bool operator==(const Controls &, const Controls &) = default;
};

enum class Sender { Clear, Marked, OneSpecies, TwoSpecies, ThreeSpecies, Species, Group,
                    Class, Probability };

// One click. For the pull-downs, `item` is the chosen item (>= 1); for the two-state
// buttons the click has already flipped the button's state in the controls, as the
// toolkit does. `shift` is whether Shift was held.
struct Click {
    Sender sender = Sender::Clear;
    int item = 0;
    bool shift = false;
};

struct Outcome {
    Controls controls;
    // The filter on the recordings; none when nothing narrows them.
    std::optional<Predicate> predicate;
};

// The class pull-down's items: item i stands for recordingType i-1.
Menu classMenu();
// The probability pull-down's item titles, item 0 first.
QStringList probabilityTitles();
// A species or group pull-down over these titles, all off.
Menu menuOf(const QStringList &titles);

// Applies the click to the controls and builds the predicate from all of them.
Outcome filterRecordings(Controls controls, const Click &click);
// The predicate the controls stand for as they are, without any click.
std::optional<Predicate> predicateFor(const Controls &controls);

// After the feeding-buzz check: every control cleared, then the class of feeding buzzes
// (recordingType 3) on and selected, so that the title says so and the next click on any
// control keeps it.
Outcome feedingBuzzFilter(const Controls &controls);
constexpr int FeedingBuzzType = 3;

// How the bar closes the gaps between its controls when the window gets narrow: the
// distance that follows the width, and whether the controls are moved together.
struct BarLayout {
    static constexpr double WideConstant = 59;
    static constexpr double CondenseBelow = 1030;
    static constexpr double FollowBelow = 1050;
    double movingConstant = WideConstant;
    bool condensed = false;
    friend bool operator==(const BarLayout &, const BarLayout &) = default;
};
// The bar at `width` points, coming from `layout`.
BarLayout relayoutBar(const BarLayout &layout, double width);

// Where a control of the bar sits when the bar is condensed, by its tag: hidden (-1),
// moved left by 81 (10002) or 51 (the rest), or left where it is (109, 99, other tags
// above 9999, and boxes).
struct ControlShift {
    bool hidden = false;
    int dx = 0;
};
ControlShift condensedShift(int tag, bool isBox);

} // namespace RecordingFilter
} // namespace tessivar
