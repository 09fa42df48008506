/*
 * Runs a quit round that asks the registered closers one at a time in ascending id order, each
 * reply moving on to the next id. A refusal or the end of the map ends the round and emits the
 * reply. m_pending blocks overlapping rounds, and m_round changes at start and end, so replies
 * from an earlier round are ignored.
 */
#include "services/TerminationController.h"

#include <QPointer>

#include <memory>

namespace tessivar {

TerminationController::TerminationController(QObject *parent) : QObject(parent) {}

int TerminationController::addCloser(Closer closer)
{
    const int id = m_nextId++;
    m_closers.emplace(id, std::move(closer));
    return id;
}

void TerminationController::removeCloser(int id)
{
    m_closers.erase(id);
}

TerminateReply TerminationController::applicationShouldTerminate()
{
    if (m_pending)
        return TerminateReply::Later;
    if (m_closers.empty())
        return TerminateReply::Now;
    m_pending = true;
    ++m_round;
    askNext(0);
    return TerminateReply::Later;
}

void TerminationController::askNext(int afterId)
{
    // Searching after the last asked id skips closers removed meanwhile and still reaches ones
    // added with higher ids.
    const auto next = m_closers.upper_bound(afterId);
    if (next == m_closers.end()) {
        documentControllerDidCloseAll(true);
        return;
    }
    const int id = next->first;
    const int round = m_round;
    // A copy: the closer may remove itself (its document closed) while it runs.
    const Closer closer = next->second;
    QPointer<TerminationController> self(this);
    // Shared by every copy of the reply, so a second call of the same reply is dropped.
    auto answered = std::make_shared<bool>(false);
    closer([self, id, round, answered](bool closed) {
        // Only a closer's first answer in the running round counts.
        if (*answered || !self || !self->m_pending || self->m_round != round)
            return;
        *answered = true;
        if (closed)
            self->askNext(id);
        else
            self->documentControllerDidCloseAll(false);
    });
}

void TerminationController::documentControllerDidCloseAll(bool allClosed)
{
    m_pending = false;
    ++m_round;
    Q_EMIT replyToApplicationShouldTerminate(allClosed);
}

} // namespace tessivar
