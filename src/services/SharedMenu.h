#pragma once

#include <QObject>
#include <QStringList>

namespace tessivar {

// One of the application's menu items that the open documents fill and enable (the Flag,
// the session-type and the "Open with" item): its title, whether it can be chosen and the
// entries of its submenu. Holds no widgets, so logic can own it; a window shows it as a
// menu. Owned by TessivarAppDelegate; GUI thread only.
class SharedMenu : public QObject {
    Q_OBJECT
public:
    explicit SharedMenu(QString title, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Off until a document enables it.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Empty until a document fills it.
    QStringList entries() const { return m_entries; }
    void setEntries(const QStringList &entries);

Q_SIGNALS:
    // After any of the three changed.
    void changed();

private:
    QString m_title;
    QStringList m_entries;
    bool m_enabled = false;
};

} // namespace tessivar
