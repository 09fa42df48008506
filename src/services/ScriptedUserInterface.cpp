/*
 * Test double that answers alerts and panels from queues filled in advance and records each
 * request in call order. clear() empties both the queues and the records, leaving the suppression
 * setting as it is.
 */
#include "services/ScriptedUserInterface.h"

namespace tessivar {

int ScriptedUserInterface::alert(const Alert &alert)
{
    m_alerts.append(alert);
    // The check box state is written only when the alert carries a pointer for it.
    if (alert.suppressed)
        *alert.suppressed = m_ticksSuppression;
    // An empty queue answers 0, the first and default button.
    return m_alertAnswers.isEmpty() ? 0 : m_alertAnswers.dequeue();
}

QStringList ScriptedUserInterface::openPanel(const PanelRequest &request)
{
    m_openRequests.append(request);
    return m_openAnswers.isEmpty() ? QStringList() : m_openAnswers.dequeue();
}

QString ScriptedUserInterface::savePanel(const PanelRequest &request)
{
    m_saveRequests.append(request);
    return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.dequeue();
}

QStringList ScriptedUserInterface::alertTitles() const
{
    QStringList titles;
    for (const Alert &a : m_alerts)
        titles << a.title;
    return titles;
}

QStringList ScriptedUserInterface::alertTexts() const
{
    QStringList texts;
    for (const Alert &a : m_alerts)
        texts << a.text;
    return texts;
}

void ScriptedUserInterface::clear()
{
    m_alertAnswers.clear();
    m_openAnswers.clear();
    m_saveAnswers.clear();
    m_alerts.clear();
    m_openRequests.clear();
    m_saveRequests.clear();
}

} // namespace tessivar
