/*
 * Holds the selection chain's id lists and hands out records for them. Each setter compares the
 * new list with the stored one and emits its signal only on a real change. The record getters
 * resolve ids through the context given at construction.
 */
#include "mainwindow/document/DocumentSelection.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

namespace tessivar {

DocumentSelection::DocumentSelection(ObjectContext *context, QObject *parent)
    : QObject(parent), m_context(context)
{
}

// Ids with no existing object, or whose object is not a T, are skipped; with no context the result
// is empty.
template <typename T>
QList<T *> DocumentSelection::records(const QList<ObjectId> &ids) const
{
    QList<T *> found;
    if (!m_context)
        return found;
    found.reserve(ids.size());
    for (const ObjectId &id : ids) {
        auto object = m_context->existingObject(id);
        if (object)
            if (auto *record = dynamic_cast<T *>(object.value()))
                found << record;
    }
    return found;
}

QList<Session *> DocumentSelection::selectedSessionRecords() const
{
    return records<Session>(m_selectedSessions);
}

QList<Recording *> DocumentSelection::selectedRecordingRecords() const
{
    return records<Recording>(m_selectedRecordings);
}

QList<Recording *> DocumentSelection::recordingSetRecords() const
{
    return records<Recording>(m_recordings);
}

void DocumentSelection::setSessionSet(const SessionSet &source, const QList<ObjectId> &sessions)
{
    // Only source and location are compared. A source that differs in any other field is still
    // stored, but without a signal unless the ids changed.
    const bool sameSource = m_source.source == source.source
                            && m_source.location == source.location;
    m_source = source;
    if (sameSource && m_sessions == sessions)
        return;
    m_sessions = sessions;
    Q_EMIT sessionSetChanged();
}

void DocumentSelection::setRecordingSet(const QList<ObjectId> &recordings)
{
    if (m_recordings == recordings)
        return;
    m_recordings = recordings;
    Q_EMIT recordingSetChanged();
}

void DocumentSelection::setSelectedSessions(const QList<ObjectId> &sessions)
{
    if (m_selectedSessions == sessions)
        return;
    m_selectedSessions = sessions;
    Q_EMIT selectedSessionsChanged();
}

void DocumentSelection::setSelectedRecordings(const QList<ObjectId> &recordings)
{
    if (m_selectedRecordings == recordings)
        return;
    m_selectedRecordings = recordings;
    Q_EMIT selectedRecordingsChanged();
}

// Parts are emptied from the selected recordings up to the session set, and signals come in that
// order. A part that was already empty emits nothing.
void DocumentSelection::clear()
{
    setSelectedRecordings({});
    setRecordingSet({});
    setSelectedSessions({});
    setSessionSet(SessionSet(), {});
}

} // namespace tessivar
