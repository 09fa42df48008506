#pragma once

#include "mainwindow/document/UserNotifier.h"

#include <QList>
#include <QStringList>

namespace tessivar {

// A UserNotifier for tests: keeps every notification in delivery order and shows nothing.
// Owned by the test; GUI thread only.
class RecordingUserNotifier : public UserNotifier {
public:
    void deliver(const UserNotification &notification) override
    {
        m_delivered.append(notification);
    }

    const QList<UserNotification> &delivered() const { return m_delivered; }

    QStringList titles() const
    {
        QStringList result;
        for (const auto &n : m_delivered)
            result.append(n.title);
        return result;
    }

    void clear() { m_delivered.clear(); }

private:
    QList<UserNotification> m_delivered;
};

} // namespace tessivar
