/*
 * Tracks one document's child windows as a list of entries, in registration order. Each entry
 * holds a guarded pointer, the raw address, the kind, and closing and kept flags. Registering
 * connects the window's destroyed signal, so a window that dies leaves the list by itself; every
 * addition and removal is announced through windowAdded and windowRemoved. Lookups skip entries
 * whose guard has gone null. Kept windows are excluded from the bring-to-front lookup and are
 * replaced per kind through keep and release.
 */
#include "mainwindow/document/ChildWindowRegistry.h"

#include <QVariant>

namespace tessivar {

ChildWindowRegistry::ChildWindowRegistry(QObject *parent) : QObject(parent) {}

ChildWindowRegistry::~ChildWindowRegistry()
{
    // Cuts the destroyed connections of windows still alive, so a window outliving the registry no
    // longer reports to it.
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.window)
            disconnect(entry.window, nullptr, this, nullptr);
}

void ChildWindowRegistry::addWindowController(const QString &kind, QObject *window)
{
    // A null or already registered window is ignored, so a window keeps the kind it was first
    // given.
    if (!window || find(window) >= 0)
        return;
    // Drops entries whose window vanished without passing through windowDestroyed, before the new
    // entry is appended at the end.
    purge();
    m_entries.append(Entry{kind, window, window, false, false});
    connect(window, &QObject::destroyed, this, &ChildWindowRegistry::windowDestroyed);
    Q_EMIT windowAdded(window);
}

void ChildWindowRegistry::removeWindowController(QObject *window)
{
    const int at = find(window);
    if (at < 0)
        return;
    m_entries.removeAt(at);
    // Removes every connection from the window to the registry, not only destroyed.
    disconnect(window, nullptr, this, nullptr);
    Q_EMIT windowRemoved(window);
}

QObject *ChildWindowRegistry::checkIfWCIsLoaded(const QString &kind) const
{
    for (const Entry &entry : m_entries) {
        // Kept windows never answer here, so the editors are only found through kept().
        if (!entry.window || entry.kind != kind || entry.kept)
            continue;
        // Only the first live entry of the kind decides: if it is closing, the result is null even
        // when a later window of the same kind is open.
        return isClosing(entry.window) ? nullptr : entry.window.data();
    }
    return nullptr;
}

QList<QObject *> ChildWindowRegistry::windowsOfKind(const QString &kind) const
{
    QList<QObject *> windows;
    for (const Entry &entry : m_entries)
        if (entry.window && entry.kind == kind)
            windows << entry.window.data();
    return windows;
}

QList<QObject *> ChildWindowRegistry::windowControllers() const
{
    QList<QObject *> windows;
    for (const Entry &entry : m_entries)
        if (entry.window)
            windows << entry.window.data();
    return windows;
}

QString ChildWindowRegistry::kindOf(const QObject *window) const
{
    const int at = find(window);
    return at < 0 ? QString() : m_entries.at(at).kind;
}

void ChildWindowRegistry::markClosing(QObject *window)
{
    const int at = find(window);
    if (at >= 0)
        m_entries[at].closing = true;
}

bool ChildWindowRegistry::isClosing(const QObject *window) const
{
    // A null window counts as closing, so callers treat it like a window that is going away.
    if (!window)
        return true;
    const int at = find(window);
    if (at >= 0 && m_entries.at(at).closing)
        return true;
    // Only windows that have the property are asked; others are never closing.
    return window->property(ClosingProperty).toBool();
}

void ChildWindowRegistry::keep(const QString &kind, QObject *window)
{
    if (!window)
        return;
    // Any window kept earlier under this kind is dropped first, without being closed. Re-keeping
    // the same window therefore removes it and adds it again, emitting windowRemoved then
    // windowAdded.
    release(kind);
    const int at = find(window);
    if (at >= 0) {
        // Unlike addWindowController, this retags an already registered window with the new kind.
        m_entries[at].kind = kind;
        m_entries[at].kept = true;
        return;
    }
    addWindowController(kind, window);
    // addWindowController appended the new entry after purging, so last() is the window just
    // added.
    m_entries.last().kept = true;
}

QObject *ChildWindowRegistry::kept(const QString &kind) const
{
    for (const Entry &entry : m_entries)
        if (entry.window && entry.kept && entry.kind == kind)
            return entry.window.data();
    return nullptr;
}

void ChildWindowRegistry::release(const QString &kind)
{
    if (QObject *window = kept(kind))
        removeWindowController(window);
}

void ChildWindowRegistry::windowDestroyed(QObject *window)
{
    // The object is half gone and its guard already cleared: compare addresses only.
    for (int i = 0; i < m_entries.size(); ++i) {
        // Only the first entry with this address is removed; find stops duplicates from being
        // registered, so there is at most one.
        if (m_entries.at(i).address == window) {
            m_entries.removeAt(i);
            Q_EMIT windowRemoved(window);
            return;
        }
    }
}

int ChildWindowRegistry::find(const QObject *window) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (window && m_entries.at(i).window.data() == window)
            return i;
    return -1;
}

void ChildWindowRegistry::purge()
{
    m_entries.removeIf([](const Entry &entry) { return entry.window.isNull(); });
}

} // namespace tessivar
