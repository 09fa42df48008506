#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace tessivar {

// One of the application's menu items that the open documents fill and enable (the Flag,
// the session-type and the "Open with" item): its title, whether it can be chosen and the
// entries of its submenu, each with an image name and an off/on/mixed state, and a route
// that carries a chosen entry to the front document. Holds no widgets, so logic can own it;
// a window shows it as a menu. Owned by TessivarAppDelegate; GUI thread only.
class SharedMenu : public QObject {
    Q_OBJECT
public:
    // Mixed: some of the selected objects carry the entry's value, not all.
    enum class State { Off, On, Mixed };
    // Receives the index of the chosen entry.
    using Route = std::function<void(int index)>;

    explicit SharedMenu(QString title, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Off until a document enables it.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Empty until a document fills it. New entries have no image and are off.
    QStringList entries() const { return m_entries; }
    void setEntries(const QStringList &entries);
    // Image names by entry (empty: none); a list of another length than entries() is padded
    // or cut.
    QStringList images() const { return m_images; }
    void setEntries(const QStringList &entries, const QStringList &images);

    // One state per entry; states of entries that do not exist are ignored, missing ones
    // are off.
    QList<State> states() const { return m_states; }
    State state(int index) const;
    void setStates(const QList<State> &states);

    // Sends the chosen entry to `route` while `owner` lives; replaces the previous route.
    void setRoute(QObject *owner, Route route);
    // The route's owner; null when none (or it is gone).
    QObject *routeOwner() const { return m_routeOwner; }
    // Drops the route when `owner` holds it.
    void clearRoute(QObject *owner);
    // Hands `index` on to the route; false when there is none or the index is out of range.
    bool trigger(int index);

Q_SIGNALS:
    // After the title, the enabled state or the entries changed.
    void changed();
    // After only the states changed.
    void statesChanged();

private:
    QString m_title;
    QStringList m_entries;
    QStringList m_images;
    QList<State> m_states;
    QPointer<QObject> m_routeOwner;
    Route m_route;
    bool m_enabled = false;
};

} // namespace tessivar
