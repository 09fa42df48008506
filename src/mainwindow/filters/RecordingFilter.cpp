/*
 * Turns the filter bar's control states into a predicate on recordings, and applies each click to
 * those states as pure value transforms. filterRecordings is the entry point. A Clear click resets
 * everything. Any other click marks the header as filtered, changes the one control it came from,
 * and then calls build. build reads every control and ANDs the terms it finds. It rewrites a
 * pull-down's title only when that pull-down sent the click, though it rewrites the probability
 * title on every call. predicateFor and feedingBuzzFilter reuse the same path on copies, while
 * relayoutBar and condensedShift work out the narrow-window layout from width and tag.
 */
#include "mainwindow/filters/RecordingFilter.h"

#include <QCoreApplication>

namespace tessivar::RecordingFilter {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingFilter", text);
}

// When fromFormat gives nothing, the term becomes a false predicate. Under build's AND, that makes
// the whole filter match no recordings.
Predicate parsed(const QString &format, const QVariantList &arguments = {})
{
    // Every format here is fixed and known to parse; a title only ever fills a %@.
    auto predicate = Predicate::fromFormat(format, arguments);
    return predicate ? *predicate : Predicate::falsePredicate();
}

// The toggle a click on a species or group item makes.
ItemState toggled(ItemState state, bool shift)
{
    // Shift toggles between Off and Mixed (exclude), and a plain click toggles between Off and On.
    // Any non-Off item goes back to Off, so a plain click on a Mixed item turns it Off, not On.
    if (shift)
        return state == ItemState::Off ? ItemState::Mixed : ItemState::Off;
    return state == ItemState::Off ? ItemState::On : ItemState::Off;
}

// The pull-down's title after a click: none, the one item's label, or `multiple`.
void retitle(Menu &menu, int chosen, const QString &label, const QString &multiple)
{
    // Callers cap chosen at 2, so 0 gives the no-filter text, 1 gives the single item's label and
    // 2 gives `multiple`.
    menu.title = chosen == 0 ? noFilterTitle() : chosen == 1 ? label : multiple;
}

QString labelOf(const MenuItem &item)
{
    // An excluded item shows with a leading "!", so a Mixed "Myotis" titles the pull-down as
    // "!Myotis".
    return item.state == ItemState::Mixed ? QLatin1Char('!') + item.title : item.title;
}

void clearMenu(Menu &menu)
{
    for (MenuItem &item : menu.items)
        item.state = ItemState::Off;
    menu.selected = 0;
    menu.title = noFilterTitle();
}

// Takes the controls by value and resets only states and titles. The menus keep their item lists,
// so the pull-downs keep their taxa after a clear.
Controls cleared(Controls controls)
{
    controls.markedOn = false;
    controls.markedTitle = QStringLiteral("Mark.");
    controls.oneOn = controls.twoOn = controls.threeOn = false;
    clearMenu(controls.species);
    clearMenu(controls.groups);
    clearMenu(controls.classes);
    controls.probIndex = 0;
    controls.probTitle = noFilterTitle();
    controls.headerShowsFilter = false;
    return controls;
}

// The widget has already stored the button's new check state in markedOn. A click that checks it
// filters on "Mark.". A click that unchecks it moves to the next title and turns the filter back
// on. From off, successive clicks therefore give Mark., Aud., Uns., !Mark and then off with
// "Mark." again.
void cycleMarked(Controls &c)
{
    if (c.markedOn) {
        c.markedTitle = QStringLiteral("Mark.");
        return;
    }
    static const QStringList cycle{QStringLiteral("Mark."), QStringLiteral("Aud."),
                                   QStringLiteral("Uns."), QStringLiteral("!Mark")};
    // An unknown title gives -1 and falls to the reset branch, just as the last entry does.
    const qsizetype at = cycle.indexOf(c.markedTitle);
    if (at >= 0 && at + 1 < cycle.size()) {
        c.markedTitle = cycle.at(at + 1);
        c.markedOn = true;
    } else {
        c.markedTitle = QStringLiteral("Mark.");
    }
}

void clickMenu(Menu &menu, int item, bool shift)
{
    // Item 0 is the title row and cannot be chosen. Other items keep their states, so several
    // species or groups can be on or mixed at once.
    if (item < 1 || item >= menu.items.size())
        return;
    menu.selected = item;
    menu.items[item].state = toggled(menu.items[item].state, shift);
}

// Class is a single choice: turning one item on turns every other On item off. This function sets
// the title itself, and clicking the On item again turns it off and restores the no-filter title.
void clickClass(Menu &menu, int item)
{
    if (item < 1 || item >= menu.items.size())
        return;
    menu.selected = item;
    for (int i = 0; i < menu.items.size(); ++i)
        if (i != item && menu.items[i].state == ItemState::On)
            menu.items[i].state = ItemState::Off;
    MenuItem &chosen = menu.items[item];
    chosen.state = chosen.state == ItemState::Off ? ItemState::On : ItemState::Off;
    menu.title = chosen.state == ItemState::On ? chosen.title : noFilterTitle();
}

struct Band {
    const char *title;
    const char *format;
};
// Indexed like the probability pull-down. Row 0 has no format, so build adds no term for it.
const Band bands[] = {
    {"(no filter)", nullptr},
    {"Manual ID", "mySpecies.@max.prob == 0.0"},
    {"60 - 70%", "mySpecies.@max.prob BETWEEN { 0.6 , 0.7 }"},
    {"70 - 80%", "mySpecies.@max.prob BETWEEN { 0.7 , 0.8 }"},
    {"80 - 90%", "mySpecies.@max.prob BETWEEN { 0.8 , 0.9 }"},
    {"90 - 100%", "mySpecies.@max.prob BETWEEN { 0.9 , 1.0 }"},
};
constexpr int BandCount = int(std::size(bands));

// Builds the terms from all controls; `sender` only decides which pull-down titles are
// rewritten (the one clicked), as a click on one control leaves the others' titles alone.
std::optional<Predicate> build(Controls &c, Sender sender)
{
    QList<Predicate> terms;
    if (c.markedOn) {
        if (c.markedTitle == QLatin1String("Mark."))
            terms << parsed(QStringLiteral("marked == YES"));
        else if (c.markedTitle == QLatin1String("Aud."))
            terms << parsed(QStringLiteral("audited == YES"));
        else if (c.markedTitle == QLatin1String("Uns."))
            terms << parsed(QStringLiteral("unsafe == YES"));
        else if (c.markedTitle == QLatin1String("!Mark"))
            terms << parsed(QStringLiteral("marked == NO AND audited = NO"));
    }
    // The three count buttons share one IN term: with 1 and 3 on, the term is speciesCount IN {1,
    // 3}.
    QVariantList counts;
    if (c.oneOn)
        counts << qint64(1);
    if (c.twoOn)
        counts << qint64(2);
    if (c.threeOn)
        counts << qint64(3);

    // Species.
    {
        QList<Predicate> species;
        QString label;
        for (int i = 1; i < c.species.items.size(); ++i) {
            const MenuItem &item = c.species.items.at(i);
            if (item.state == ItemState::Off)
                continue;
            // The label comes from the first item that is not Off, and it is used only when
            // exactly one item counts.
            if (species.isEmpty())
                label = labelOf(item);
            species << parsed(item.state == ItemState::On
                                  ? QStringLiteral("speciesCache CONTAINS %@")
                                  : QStringLiteral("NOT (speciesCache CONTAINS %@)"),
                              {item.title});
        }
        if (sender == Sender::Species)
            retitle(c.species, std::min<int>(int(species.size()), 2), label,
                    tr("Multiple species"));
        // Species terms are ORed, so one included species and one excluded species give "contains
        // A OR NOT contains B".
        if (!species.isEmpty())
            terms << Predicate::orPredicate(species);
    }
    // Taxon groups and genera: a group and a genus must both hold.
    {
        QList<Predicate> groups, genera;
        QString label;
        for (int i = 1; i < c.groups.items.size(); ++i) {
            const MenuItem &item = c.groups.items.at(i);
            if (item.state == ItemState::Off)
                continue;
            if (groups.isEmpty() && genera.isEmpty())
                label = labelOf(item);
            const bool on = item.state == ItemState::On;
            // Group titles lose their prefix before matching, so "Grp: Myotini" matches the group
            // "Myotini". Genus titles are used whole.
            if (isGroupItem(item.title))
                groups << parsed(on ? QStringLiteral("ANY mySpecies.myTaxon.group == %@")
                                    : QStringLiteral("ANY mySpecies.myTaxon.group != %@"),
                                 {item.title.mid(GroupPrefixLength)});
            else
                genera << parsed(on ? QStringLiteral("genusCache CONTAINS %@")
                                    : QStringLiteral("NOT (genusCache CONTAINS %@)"),
                                 {item.title});
        }
        if (sender == Sender::Group)
            retitle(c.groups, std::min<int>(int(groups.size() + genera.size()), 2), label,
                    tr("Multiple groups"));
        // Groups are ORed among themselves and genera among themselves. The two ORs then join the
        // overall AND, so a recording must match both lists.
        if (!groups.isEmpty())
            terms << Predicate::orPredicate(groups);
        if (!genera.isEmpty())
            terms << Predicate::orPredicate(genera);
    }
    // Class: at most one item is on.
    for (int i = 1; i < c.classes.items.size(); ++i)
        if (c.classes.items.at(i).state == ItemState::On)
            terms << parsed(QStringLiteral("recordingType == %@"), {qint64(i - 1)});
    // Probability band.
    if (c.probIndex >= 1 && c.probIndex < BandCount) {
        // Any probIndex outside 1..BandCount-1, 0 included, adds no term and resets the title.
        c.probTitle = tr(bands[c.probIndex].title);
        terms << parsed(QString::fromLatin1(bands[c.probIndex].format));
    } else {
        c.probTitle = noFilterTitle();
    }
    if (!counts.isEmpty())
        terms << parsed(QStringLiteral("speciesCount IN %@"), {QVariant(counts)});

    // A click that turns off the last filter ends here, which undoes the headerShowsFilter flag
    // that filterRecordings set.
    if (terms.isEmpty()) {
        c.headerShowsFilter = false;
        return std::nullopt;
    }
    // A single term is returned on its own rather than wrapped in an AND of one.
    return terms.size() == 1 ? terms.first() : Predicate::andPredicate(terms);
}

} // namespace

QString noFilterTitle()
{
    return tr("(no filter)");
}

bool isGroupItem(const QString &title)
{
    return title.startsWith(QLatin1String("Grp"));
}

// Row 0 is the title row, so item i stands for recordingType i-1. "Feeding buzz" is item 4, which
// is type 3.
Menu classMenu()
{
    return menuOf({tr("Not typed"), tr("Echolocation"), tr("Social call"), tr("Feeding buzz")});
}

// The no-filter title comes first, matching bands[0].
QStringList probabilityTitles()
{
    QStringList titles;
    for (const Band &band : bands)
        titles << tr(band.title);
    return titles;
}

Menu menuOf(const QStringList &titles)
{
    Menu menu;
    menu.items << MenuItem{noFilterTitle(), ItemState::Off};
    for (const QString &title : titles)
        menu.items << MenuItem{title, ItemState::Off};
    return menu;
}

Outcome filterRecordings(Controls c, const Click &click)
{
    // A clear builds no predicate and leaves headerShowsFilter false.
    if (click.sender == Sender::Clear)
        return {cleared(std::move(c)), std::nullopt};
    // Set before build, which turns it off again when no term results.
    c.headerShowsFilter = true;
    // The count buttons reach the default case, because their new state is already in the
    // controls.
    switch (click.sender) {
    case Sender::Marked:
        cycleMarked(c);
        break;
    case Sender::Species:
        clickMenu(c.species, click.item, click.shift);
        break;
    case Sender::Group:
        clickMenu(c.groups, click.item, click.shift);
        break;
    case Sender::Class:
        clickClass(c.classes, click.item);
        break;
    case Sender::Probability:
        // Stored unchecked; build bounds it against BandCount.
        c.probIndex = click.item;
        break;
    default:
        break;
    }
    std::optional<Predicate> predicate = build(c, click.sender);
    return {std::move(c), std::move(predicate)};
}

// Works on a copy with Sender::Clear, so no pull-down title is rewritten and the caller's
// probTitle is left alone.
std::optional<Predicate> predicateFor(const Controls &controls)
{
    Controls copy = controls;
    return build(copy, Sender::Clear);
}

Outcome feedingBuzzFilter(const Controls &controls)
{
    Controls c = cleared(controls);
    // FeedingBuzzType + 1 is item 4 of the class menu. clickClass turns it on and sets the title,
    // so a later click keeps this class in the rebuilt controls.
    return filterRecordings(std::move(c), {Sender::Class, FeedingBuzzType + 1, false});
}

BarLayout relayoutBar(const BarLayout &layout, double width)
{
    BarLayout next = layout;
    // Below 1050 the distance shrinks one point per point of width: width 1040 gives 59 - 10 = 49.
    // Once it falls to 10 or less it stops following, so width 1000 leaves 9 and narrower widths
    // keep it there.
    if (width < BarLayout::FollowBelow && next.movingConstant > 10)
        next.movingConstant = BarLayout::WideConstant - (BarLayout::FollowBelow - width);
    // Below 1030 the bar condenses. Going back to 1030 or more restores the wide distance, even if
    // the first branch just lowered it: condensed at width 1040 ends at 59, not condensed.
    if (width < BarLayout::CondenseBelow) {
        next.condensed = true;
    } else if (next.condensed) {
        next.movingConstant = BarLayout::WideConstant;
        next.condensed = false;
    }
    return next;
}

ControlShift condensedShift(int tag, bool isBox)
{
    // The order of checks matters. Tag 10002 must be tested before the catch-all for tags above
    // 9999, and tag 0 falls through to the last case.
    if (isBox || tag == 109 || tag == 99)
        return {};
    if (tag == -1)
        return {true, 0};
    if (tag == 10002)
        return {false, -81};
    if (tag > 9999)
        return {};
    return {false, -51};
}

} // namespace tessivar::RecordingFilter
