/*
 * Holds a menu's title, enabled flag, entries with image names and per-entry states, plus a route
 * tied to a QObject. Setters compare before storing, so changed() and statesChanged() fire only on
 * a real change. States are kept at the length of the entries, and trigger() forwards an index
 * only while the route's owner lives.
 */
#include "services/SharedMenu.h"

namespace tessivar {

SharedMenu::SharedMenu(QString title, QObject *parent)
    : QObject(parent), m_title(std::move(title))
{
}

void SharedMenu::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void SharedMenu::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

void SharedMenu::setEntries(const QStringList &entries)
{
    setEntries(entries, QStringList());
}

void SharedMenu::setEntries(const QStringList &entries, const QStringList &images)
{
    // 3 entries with 1 image give [img, "", ""]; comparing after padding means a repeated equal
    // call emits nothing.
    QStringList padded = images.mid(0, entries.size());
    while (padded.size() < entries.size())
        padded.append(QString());
    if (m_entries == entries && m_images == padded)
        return;
    m_entries = entries;
    m_images = padded;
    // New entries start off; the owner sets their states afresh.
    m_states = QList<State>(entries.size(), State::Off);
    Q_EMIT changed();
}

SharedMenu::State SharedMenu::state(int index) const
{
    return index >= 0 && index < m_states.size() ? m_states.at(index) : State::Off;
}

void SharedMenu::setStates(const QList<State> &states)
{
    // Fitted the same way: 2 entries with states [On] give [On, Off].
    QList<State> fitted = states.mid(0, m_entries.size());
    while (fitted.size() < m_entries.size())
        fitted.append(State::Off);
    if (fitted == m_states)
        return;
    m_states = fitted;
    Q_EMIT statesChanged();
}

void SharedMenu::setRoute(QObject *owner, Route route)
{
    m_routeOwner = owner;
    // A null owner stores no route.
    m_route = owner ? std::move(route) : Route();
}

void SharedMenu::clearRoute(QObject *owner)
{
    if (m_routeOwner == owner) {
        m_routeOwner = nullptr;
        m_route = Route();
    }
}

bool SharedMenu::trigger(int index)
{
    // m_routeOwner is a QPointer, so a deleted owner reads null here and the route is not called.
    if (!m_routeOwner || !m_route || index < 0 || index >= m_entries.size())
        return false;
    // The route may replace itself (a document closing); call a copy.
    const Route route = m_route;
    route(index);
    return true;
}

} // namespace tessivar
