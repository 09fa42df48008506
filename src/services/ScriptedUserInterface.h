#pragma once

#include "services/UserInterfaceService.h"

#include <QList>
#include <QQueue>

namespace tessivar {

// A UserInterfaceService for tests: records every alert and panel request and answers
// with what the test queued (alerts: the default button when nothing is queued; panels:
// cancel). Owned by the test; GUI thread only.
class ScriptedUserInterface : public UserInterfaceService {
public:
    int alert(const Alert &alert) override;
    QStringList openPanel(const PanelRequest &request) override;
    QString savePanel(const PanelRequest &request) override;

    // Answers of the next alerts, by button index, in order.
    void queueAlertAnswer(int button) { m_alertAnswers.enqueue(button); }
    void queueOpenPaths(const QStringList &paths) { m_openAnswers.enqueue(paths); }
    void queueSavePath(const QString &path) { m_saveAnswers.enqueue(path); }
    // Whether alerts with a suppression check box come back with it ticked.
    void setTicksSuppression(bool on) { m_ticksSuppression = on; }

    const QList<Alert> &alerts() const { return m_alerts; }
    QStringList alertTitles() const;
    QStringList alertTexts() const;
    const QList<PanelRequest> &openRequests() const { return m_openRequests; }
    const QList<PanelRequest> &saveRequests() const { return m_saveRequests; }
    void clear();

private:
    bool m_ticksSuppression = false;
    QQueue<int> m_alertAnswers;
    QQueue<QStringList> m_openAnswers;
    QQueue<QString> m_saveAnswers;
    QList<Alert> m_alerts;
    QList<PanelRequest> m_openRequests;
    QList<PanelRequest> m_saveRequests;
};

} // namespace tessivar
