/*
 * Shows a RecordingFilter::Controls as tool buttons and pop-up menus, and turns each widget signal
 * into a Click for RecordingFilter::filterRecordings. Every click follows one path. An Outcome is
 * computed from m_controls, then show copies it back into m_controls and m_predicate, rewrites
 * each button's text, check state and menu actions, and places the controls again. Finally
 * filterChanged carries the predicate out. Controls are placed by hand from m_order and their tags
 * in m_tags. resizeEvent and showEvent recompute m_layout through relayoutBar before placing.
 */
#include "mainwindow/filters/ui/EVFilterBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace tessivar {

namespace {

using namespace RecordingFilter;

// Pixels kept free at the bar's left and right edges.
constexpr int Margin = 8;
constexpr int Gap = 4;
// The tag condensedShift hides, so labels vanish from a condensed bar.
constexpr int LabelTag = -1;
// The tag condensedShift moves by 81.
constexpr int ProbTag = 10002;

// The mark of an item's state: a tick for on, a dash for mixed, nothing for off.
QIcon stateIcon(ItemState state, const QPalette &palette)
{
    // An Off item gets a null icon, so its menu entry shows no mark.
    if (state == ItemState::Off)
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark is drawn in the palette's text colour so that it follows the current theme.
    painter.setPen(QPen(palette.color(QPalette::Text), 2));
    if (state == ItemState::On)
        painter.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    else
        painter.drawLine(QPointF(4, 8), QPointF(12, 8));
    return QIcon(pixmap);
}

} // namespace

EVFilterBar::EVFilterBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("filterBar"));
    setAutoFillBackground(true);
    // Only the class menu has fixed items. Species and groups hold just their title row until
    // setTaxa fills them.
    m_controls.classes = classMenu();
    m_controls.species = menuOf({});
    m_controls.groups = menuOf({});

    const auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        m_order << l;
        m_tags.insert(l, LabelTag);
        return l;
    };
    // Creation order is the left-to-right order placeControls uses. m_clear, made last, is pinned
    // to the right edge instead.
    m_marked = button(QStringLiteral("markedFilter"), QStringLiteral("Mark."), 109, true);
    label(tr("Species:"));
    m_one = button(QStringLiteral("oneFilter"), QStringLiteral("1"), 0, true);
    m_two = button(QStringLiteral("twoFilter"), QStringLiteral("2"), 0, true);
    m_three = button(QStringLiteral("threeFilter"), QStringLiteral("3"), 0, true);
    m_species = pullDown(QStringLiteral("speciesFilter"), Sender::Species, 0);
    label(tr("Taxon:"));
    m_groups = pullDown(QStringLiteral("groupFilter"), Sender::Group, 0);
    label(tr("Class:"));
    m_classes = pullDown(QStringLiteral("classFilter"), Sender::Class, 0);
    label(tr("Probability:"));
    m_prob = pullDown(QStringLiteral("probFilter"), Sender::Probability, ProbTag);
    m_clear = button(QStringLiteral("clearFilter"), tr("Clear"), 99, false);

    // The toolkit has already flipped the check state. It is copied into the controls before the
    // click so that cycleMarked reads the new state.
    connect(m_marked, &QToolButton::clicked, this, [this](bool on) {
        m_controls.markedOn = on;
        filterRecordings({Sender::Marked});
    });
    const QList<std::pair<QToolButton *, Sender>> counts{
        {m_one, Sender::OneSpecies}, {m_two, Sender::TwoSpecies}, {m_three, Sender::ThreeSpecies}};
    for (const auto &[b, sender] : counts)
        connect(b, &QToolButton::clicked, this, [this, b, sender = sender](bool on) {
            (b == m_one ? m_controls.oneOn : b == m_two ? m_controls.twoOn : m_controls.threeOn) =
                on;
            // The ternary picks the field that matches the button that was clicked.
            filterRecordings({sender});
        });
    connect(m_clear, &QToolButton::clicked, this, [this] { filterRecordings({Sender::Clear}); });
    setFixedHeight(m_species->sizeHint().height() + 8);
    // The first show sets texts and layout without emitting filterChanged.
    show({m_controls, std::nullopt});
}

QToolButton *EVFilterBar::button(const QString &name, const QString &text, int tag,
                                 bool checkable)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_order << b;
    m_tags.insert(b, tag);
    return b;
}

QToolButton *EVFilterBar::pullDown(const QString &name, Sender sender, int tag)
{
    QToolButton *b = button(name, noFilterTitle(), tag, false);
    // InstantPopup opens the menu on any click. The chosen action's data is the item index that
    // showMenu stored.
    b->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(b);
    b->setMenu(menu);
    connect(menu, &QMenu::triggered, this, [this, sender](QAction *action) {
        // Shift is read from the keyboard when the action triggers, which decides between on and
        // mixed.
        const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        filterRecordings({sender, action->data().toInt(), shift});
    });
    return b;
}

void EVFilterBar::setTaxa(const QStringList &species, const QStringList &genera,
                          const QStringList &groups)
{
    m_controls.species = menuOf(species);
    // Genera come first and groups after, in one menu. build separates them again with
    // isGroupItem.
    QStringList both = genera;
    for (const QString &group : groups)
        both << group;
    m_controls.groups = menuOf(both);
    // New taxa reset the whole filter, and subscribers are told through the normal click path.
    filterRecordings({Sender::Clear});
}

void EVFilterBar::filterRecordings(const Click &click)
{
    show(RecordingFilter::filterRecordings(m_controls, click));
    // Emitted on every click, even when the predicate did not change.
    Q_EMIT filterChanged(m_predicate);
}

void EVFilterBar::showFeedingBuzzFilter()
{
    show(feedingBuzzFilter(m_controls));
    Q_EMIT filterChanged(m_predicate);
}

void EVFilterBar::show(const Outcome &outcome)
{
    // Stored first, because showMenu and placeControls read the members rather than the outcome.
    m_controls = outcome.controls;
    m_predicate = outcome.predicate;
    m_marked->setChecked(m_controls.markedOn);
    m_marked->setText(m_controls.markedTitle);
    m_one->setChecked(m_controls.oneOn);
    m_two->setChecked(m_controls.twoOn);
    m_three->setChecked(m_controls.threeOn);
    showMenu(m_species, m_controls.species, Sender::Species);
    showMenu(m_groups, m_controls.groups, Sender::Group);
    showMenu(m_classes, m_controls.classes, Sender::Class);
    // Controls hold only probIndex and probTitle, so the probability menu is rebuilt each time.
    // mid(1) drops the no-filter title because menuOf adds its own row 0, which keeps item indexes
    // equal to band indexes.
    Menu bands = menuOf(probabilityTitles().mid(1));
    bands.title = m_controls.probTitle;
    bands.selected = m_controls.probIndex;
    // Only a real band gets a tick, so index 0 shows no item as on.
    if (m_controls.probIndex > 0 && m_controls.probIndex < bands.items.size())
        bands.items[m_controls.probIndex].state = ItemState::On;
    showMenu(m_prob, bands, Sender::Probability);
    // The header tells whether a filter is set up.
    QPalette p = palette();
    p.setColor(QPalette::Window, m_controls.headerShowsFilter
                                     ? QColor(0xf6, 0xe3, 0xb4)
                                     : QApplication::palette().color(QPalette::Window));
    setPalette(p);
    // The same state is also exposed as the dynamic property "filterActive".
    setProperty("filterActive", m_controls.headerShowsFilter);
    placeControls();
}

void EVFilterBar::showMenu(QToolButton *b, const Menu &menu, Sender)
{
    b->setText(menu.title);
    QMenu *popup = b->menu();
    // Actions are rebuilt from scratch on each show. Row 0 is never listed, so no click can carry
    // item 0.
    popup->clear();
    for (int i = 1; i < menu.items.size(); ++i) {
        const MenuItem &item = menu.items.at(i);
        QAction *action = popup->addAction(stateIcon(item.state, palette()), item.title);
        // This index comes back as Click::item through pullDown's triggered handler.
        action->setData(i);
        action->setProperty("itemState", int(item.state));
    }
}

void EVFilterBar::showEvent(QShowEvent *event)
{
    // The bar starts wide whenever it enters a window.
    m_layout.condensed = false;
    m_layout = relayoutBar(m_layout, width());
    placeControls();
    QFrame::showEvent(event);
}

void EVFilterBar::resizeEvent(QResizeEvent *event)
{
    m_layout = relayoutBar(m_layout, width());
    placeControls();
    QFrame::resizeEvent(event);
}

void EVFilterBar::placeControls()
{
    // Left to right; the gap after the marked button follows the moving distance, and a
    // condensed bar hides its labels and closes the gaps that the moved controls leave.
    int x = Margin;
    const int h = height();
    for (QWidget *w : std::as_const(m_order)) {
        // The clear button is placed last at the right edge, outside the left-to-right run.
        if (w == m_clear)
            continue;
        const ControlShift shift =
            m_layout.condensed ? condensedShift(m_tags.value(w), false) : ControlShift{};
        // A hidden control does not advance x, so the controls after it close up.
        w->setVisible(!shift.hidden);
        if (shift.hidden)
            continue;
        const QSize hint = w->sizeHint();
        // Each control keeps its size hint and is centred vertically in the bar.
        w->setGeometry(x, (h - hint.height()) / 2, hint.width(), hint.height());
        int gap = Gap;
        // The gap after the marked button follows movingConstant, clamped to 8..59: 29 stays 29
        // and 9 becomes 8. In a wide bar other non-label controls get 12 and labels 4. A condensed
        // bar uses 4 throughout.
        if (w == m_marked)
            gap = std::clamp(int(m_layout.movingConstant), Gap * 2, int(BarLayout::WideConstant));
        else if (!m_layout.condensed && m_tags.value(w) != LabelTag)
            gap = Gap * 3;
        x += hint.width() + gap;
    }
    const QSize hint = m_clear->sizeHint();
    m_clear->setGeometry(width() - Margin - hint.width(), (h - hint.height()) / 2,
                         hint.width(), hint.height());
}

} // namespace tessivar
