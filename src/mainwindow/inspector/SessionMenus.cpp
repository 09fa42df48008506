/*
 * Keeps the shared session-type and flag menus in step with one document's selected sessions.
 * install() fills both menus, routes their choices to toggleType() and toggleFlagged(), and sets
 * their check marks. uninstall() undoes this only while this object still owns a menu's route.
 * Marks come from selectedValues(), which reads the distinct values of one key; the static
 * typeStates() and flagStates() turn those values into per-item states. A toggle rewrites every
 * selected session in one undo group and saves. It then restarts a single-shot timer whose timeout
 * recomputes that menu's marks, so quick repeated toggles are followed by one update.
 */
#include "mainwindow/inspector/SessionMenus.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "model/Group.h"
#include "model/Session.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace tessivar {

namespace {

// Each mode covers three consecutive sessionType values: mode m spans 3m to 3m + 2, so 0 to 11 in
// all.
constexpr int ModeCount = 4;
// Flags 0 to 6 have menu items; any other flagged value counts as no flag.
constexpr int FlagCount = 7;

// A group without sortBy sorts as the largest qint64, so it comes after every numbered group;
// stable_sort keeps the incoming order among equal keys.
QList<Group *> sortedBySortBy(QList<Group *> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const Group *a, const Group *b) {
        return a->sortBy().value_or(std::numeric_limits<qint64>::max())
               < b->sortBy().value_or(std::numeric_limits<qint64>::max());
    });
    return groups;
}

// Invalid, null or non-numeric values give none. For example, a null column gives nullopt, while
// the string "12" gives 12.
std::optional<qint64> integerOf(const QVariant &value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return value.isValid() && !value.isNull() && ok ? std::optional<qint64>(number)
                                                    : std::nullopt;
}

} // namespace

// Both timers are single-shot with UpdateDelay, and each timeout runs the matching update. The
// document is asserted non-null here, although the QPointer may become null later.
SessionMenus::SessionMenus(EVDocument *document, SharedMenu *typeMenu, SharedMenu *flagMenu,
                           QObject *parent)
    : QObject(parent), m_document(document), m_typeMenu(typeMenu), m_flagMenu(flagMenu)
{
    Q_ASSERT(document);
    for (QTimer *timer : {&m_typeTimer, &m_flagTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(UpdateDelay);
    }
    connect(&m_typeTimer, &QTimer::timeout, this, &SessionMenus::updateTypeMenu);
    connect(&m_flagTimer, &QTimer::timeout, this, &SessionMenus::updateFlagMenu);
}

SessionMenus::~SessionMenus()
{
    uninstall();
}

QStringList SessionMenus::typeTitles()
{
    return {QStringLiteral("AutoSession"), QStringLiteral("AutoTimerSession"),
            QStringLiteral("ROZSession"), QStringLiteral("BoxSession")};
}

// The mode is sessionType / 3: 7 gives 2 and 11 gives 3. NoType (-1), 12 or a missing value give
// none.
std::optional<int> SessionMenus::modeOf(std::optional<qint64> sessionType)
{
    if (!sessionType || *sessionType < 0 || *sessionType >= 3 * ModeCount)
        return std::nullopt;
    return int(*sessionType / 3);
}

// One state per mode, and absent modes stay Off. For example, {5} or {5, 4} mark mode 1 On. {0, 4}
// marks modes 0 and 1 Mixed. {5, none} marks mode 1 Mixed.
QList<SharedMenu::State> SessionMenus::typeStates(const QList<std::optional<qint64>> &types)
{
    QList<SharedMenu::State> states(ModeCount, SharedMenu::State::Off);
    QSet<int> modes;
    bool withoutMode = false;
    for (const auto &type : types) {
        if (const auto mode = modeOf(type))
            modes.insert(*mode);
        else
            withoutMode = true;
    }
    // One mode alone is on; several, or one beside sessions without a mode, are mixed.
    const auto state = modes.size() == 1 && !withoutMode ? SharedMenu::State::On
                                                         : SharedMenu::State::Mixed;
    for (int mode : std::as_const(modes))
        states[mode] = state;
    return states;
}

// Same rule as typeStates() over flags 0 to 6: {2} marks item 2 On, and {2, 7} marks it Mixed. A
// negative itemCount gives an empty list, and flags at or past the item count are dropped rather
// than indexed.
QList<SharedMenu::State> SessionMenus::flagStates(const QList<std::optional<qint64>> &flags,
                                                  int itemCount)
{
    QList<SharedMenu::State> states(std::max(itemCount, 0), SharedMenu::State::Off);
    QSet<qint64> carried;
    bool withoutFlag = false;
    for (const auto &flag : flags) {
        if (flag && *flag >= 0 && *flag < FlagCount)
            carried.insert(*flag);
        else
            withoutFlag = true;
    }
    // Flag 0 is a flag like any other: only "no flag" (7, above, none) has no item.
    const auto state = carried.size() == 1 && !withoutFlag ? SharedMenu::State::On
                                                           : SharedMenu::State::Mixed;
    for (qint64 flag : std::as_const(carried)) {
        if (flag < states.size())
            states[int(flag)] = state;
    }
    return states;
}

void SessionMenus::typeMenu(SharedMenu &menu)
{
    menu.setEntries(typeTitles(), typeTitles());
}

QList<Group *> SessionMenus::flagGroups() const
{
    return flagGroups(m_document);
}

// Fetches every Group and keeps the undeleted ones without a parent. After sorting, it takes the
// one at position SidebarGroups::Flagged; that group's sorted children are the flag groups. A null
// document, a failed fetch (logged) or too few top-level groups give an empty list.
QList<Group *> SessionMenus::flagGroups(EVDocument *document)
{
    if (!document)
        return {};
    ObjectContext *context = document->managedObjectContext();
    auto fetched = context->fetch(FetchRequest(Group::EntityName));
    if (!fetched) {
        qCWarning(lcApp).noquote() << fetched.errorMessage();
        return {};
    }
    QList<Group *> topLevel;
    for (ManagedObject *object : std::as_const(*fetched)) {
        auto *group = dynamic_cast<Group *>(object);
        if (group && !group->isDeleted() && !group->myParent())
            topLevel.append(group);
    }
    if (topLevel.size() <= SidebarGroups::Flagged)
        return {};
    topLevel = sortedBySortBy(topLevel);
    return sortedBySortBy(topLevel.at(SidebarGroups::Flagged)->children());
}

// Image names are positions, "0" for the first group and so on, in the same order as the indexes
// the route passes to toggleFlagged().
bool SessionMenus::flaggedMenu(SharedMenu &menu) const
{
    const QList<Group *> groups = flagGroups();
    QStringList titles;
    QStringList images;
    for (int i = 0; i < groups.size(); ++i) {
        titles.append(groups.at(i)->name());
        images.append(QString::number(i));
    }
    menu.setEntries(titles, images);
    return !groups.isEmpty();
}

void SessionMenus::install()
{
    // The type menu is always enabled, but the flag menu only when it received at least one entry.
    // Each update runs at once, so the marks are right from the start.
    if (m_typeMenu) {
        typeMenu(*m_typeMenu);
        m_typeMenu->setRoute(this, [this](int index) { (void)toggleType(index); });
        m_typeMenu->setEnabled(true);
        updateTypeMenu();
    }
    if (m_flagMenu) {
        const bool filled = flaggedMenu(*m_flagMenu);
        m_flagMenu->setRoute(this, [this](int index) { (void)toggleFlagged(index); });
        m_flagMenu->setEnabled(filled);
        updateFlagMenu();
    }
}

void SessionMenus::uninstall()
{
    // Only a menu still routed here is cleared; a menu that another install() has taken over is
    // left as it is.
    for (SharedMenu *menu : {m_typeMenu.data(), m_flagMenu.data()}) {
        if (menu && menu->routeOwner() == this) {
            menu->clearRoute(this);
            menu->setStates({});
            menu->setEnabled(false);
        }
    }
}

bool SessionMenus::isInstalled() const
{
    return (m_typeMenu && m_typeMenu->routeOwner() == this)
           || (m_flagMenu && m_flagMenu->routeOwner() == this);
}

// Distinct values are returned in first-seen order, and a missing value counts once, as none. No
// document or an empty selection gives an empty list.
Result<QList<std::optional<qint64>>> SessionMenus::selectedValues(const QString &key) const
{
    QList<std::optional<qint64>> values;
    if (!m_document)
        return values;
    const QList<ObjectId> ids = m_document->selectedSessions();
    if (ids.isEmpty())
        return values;
    const bool anyTemporary =
        std::any_of(ids.cbegin(), ids.cend(), [](const ObjectId &id) { return id.isTemporary(); });
    if (anyTemporary) {
        // A session never saved has no row to read from: take the records themselves.
        for (Session *session : m_document->selection()->selectedSessionRecords()) {
            const auto value = integerOf(session->value(key));
            if (!values.contains(value))
                values.append(value);
        }
        return values;
    }
    // Primary keys are integers, so the IN list holds only digits and commas; ids 3 and 8 give
    // t0."Z_PK" IN (3,8). The same key set is also passed as a predicate on objects.
    QStringList keys;
    QSet<qint64> primaryKeys;
    keys.reserve(ids.size());
    for (const ObjectId &id : ids) {
        keys.append(QString::number(id.primaryKey()));
        primaryKeys.insert(id.primaryKey());
    }
    FetchRequest request(Session::EntityName);
    request.whereSql = QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(keys.join(QLatin1Char(',')));
    request.matches = [primaryKeys](const ManagedObject &object) {
        return primaryKeys.contains(object.objectId().primaryKey());
    };
    auto rows = m_document->managedObjectContext()->fetchValues(request, {key}, true);
    if (!rows)
        return rows.error();
    for (const QVariantList &row : std::as_const(*rows)) {
        const auto value = integerOf(row.value(0));
        if (!values.contains(value))
            values.append(value);
    }
    return values;
}

void SessionMenus::updateTypeMenu()
{
    // Does nothing while another document holds the menu. On a read error the marks are cleared,
    // so the menu never shows a stale selection.
    if (!m_typeMenu || m_typeMenu->routeOwner() != this)
        return;
    const auto types = selectedValues(QStringLiteral("sessionType"));
    if (!types) {
        qCWarning(lcApp).noquote() << types.errorMessage();
        m_typeMenu->setStates({});
        return;
    }
    m_typeMenu->setStates(typeStates(*types));
}

void SessionMenus::updateFlagMenu()
{
    if (!m_flagMenu || m_flagMenu->routeOwner() != this)
        return;
    const auto flags = selectedValues(QStringLiteral("flagged"));
    if (!flags) {
        qCWarning(lcApp).noquote() << flags.errorMessage();
        m_flagMenu->setStates({});
        return;
    }
    // The menu's entry count bounds the states, so a menu with fewer groups than seven flags is
    // never indexed past its end.
    m_flagMenu->setStates(flagStates(*flags, int(m_flagMenu->entries().size())));
}

// A session whose current value equals value gets off, and every other session gets value. For
// types the match must be exact: tag 1 writes 3, so sessionType 3 becomes NoType but 4 becomes 3.
// All changes share one undo group. A failed save is logged and returned, and the edits stay in
// place.
Status SessionMenus::toggle(const QString &actionName, const QString &key, qint64 value,
                            qint64 off)
{
    if (!m_document)
        return Status();
    const QList<Session *> sessions = m_document->selection()->selectedSessionRecords();
    // With no document or no selection nothing changes, no undo group is opened and a default
    // Status is returned.
    if (sessions.isEmpty())
        return Status();
    ObjectContext *context = m_document->managedObjectContext();
    context->beginUndoGroup(actionName);
    const bool isType = key == QStringLiteral("sessionType");
    for (Session *session : sessions) {
        const std::optional<qint64> current = isType ? session->sessionType()
                                                     : session->flagged();
        const qint64 next = current == value ? off : value;
        if (isType)
            session->setSessionType(next);
        else
            session->setFlagged(next);
    }
    context->endUndoGroup();
    const Status saved = m_document->save();
    if (!saved)
        qCWarning(lcApp).noquote() << saved.errorMessage();
    return saved;
}

Status SessionMenus::toggleType(int tag)
{
    // Tags outside 0 to 3 are ignored. typesChanged is emitted and the timer restarted even when
    // the save failed.
    if (tag < 0 || tag >= ModeCount)
        return Status();
    const Status saved = toggle(tr("Set Session Type"), QStringLiteral("sessionType"),
                                3 * qint64(tag), NoType);
    Q_EMIT typesChanged();
    m_typeTimer.start();
    return saved;
}

Status SessionMenus::toggleFlagged(int tag)
{
    if (tag < 0 || tag >= FlagCount)
        return Status();
    const Status saved = toggle(tr("Set Flag"), QStringLiteral("flagged"), tag, NoFlag);
    if (m_document && m_document->windowSide())
        m_document->windowSide()->redrawSidebar();
    Q_EMIT flagsChanged();
    m_flagTimer.start();
    return saved;
}

// Groups and names are paired by position up to the shorter list, and names that already match are
// not written. Undo registration is restored to its earlier setting, not forced on.
void SessionMenus::updateFlagLabels(const std::optional<QStringList> &labelNames)
{
    const QList<Group *> groups = flagGroups();
    const QStringList names = SidebarGroups::flagLabelNames(labelNames);
    if (!m_document)
        return;
    ObjectContext *context = m_document->managedObjectContext();
    // A renamed label is a preference, not an edit of the database the user could undo.
    const bool registering = context->isUndoRegistrationEnabled();
    context->setUndoRegistrationEnabled(false);
    for (int i = 0; i < groups.size() && i < names.size(); ++i) {
        if (groups.at(i)->name() != names.at(i))
            groups.at(i)->setName(names.at(i));
    }
    context->setUndoRegistrationEnabled(registering);
    if (m_document->windowSide())
        m_document->windowSide()->redrawSidebar();
    // While installed, the flag menu's titles are rebuilt from the renamed groups and its marks
    // recomputed.
    if (m_flagMenu && m_flagMenu->routeOwner() == this) {
        flaggedMenu(*m_flagMenu);
        updateFlagMenu();
    }
}

} // namespace tessivar
