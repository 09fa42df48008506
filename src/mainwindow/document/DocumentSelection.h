#pragma once

#include "mainwindow/groups/SessionSetBuilder.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>

namespace tessivar {

class ObjectContext;
class Recording;
class Session;

// The results of the main window's selection chain, kept by the document so that every
// window and command starts from "the selected sessions / recordings of this document":
// the session set (which sessions the session list shows, and their ids), the recording
// set (the recordings of the selected sessions) and the selected sessions and recordings,
// all in list order. The selection chain fills it; windows and commands read it and watch
// its signals, each emitted only when its part really changed. Owned by EVDocument; GUI
// thread only.
class DocumentSelection : public QObject {
    Q_OBJECT
public:
    explicit DocumentSelection(ObjectContext *context, QObject *parent = nullptr);

    // Which sessions the session list stands for (the sidebar group's set).
    const SessionSet &sessionSetSource() const { return m_source; }
    QList<ObjectId> sessionSet() const { return m_sessions; }
    // Empty while no session is selected.
    QList<ObjectId> recordingSet() const { return m_recordings; }
    QList<ObjectId> selectedSessions() const { return m_selectedSessions; }
    QList<ObjectId> selectedRecordings() const { return m_selectedRecordings; }

    // The selected records, loaded from the document's context (records that no longer
    // exist are left out).
    QList<Session *> selectedSessionRecords() const;
    QList<Recording *> selectedRecordingRecords() const;
    QList<Recording *> recordingSetRecords() const;

    void setSessionSet(const SessionSet &source, const QList<ObjectId> &sessions);
    void setRecordingSet(const QList<ObjectId> &recordings);
    void setSelectedSessions(const QList<ObjectId> &sessions);
    void setSelectedRecordings(const QList<ObjectId> &recordings);
    // Everything empty (the window closed, the document reverted).
    void clear();

Q_SIGNALS:
    void sessionSetChanged();
    void recordingSetChanged();
    void selectedSessionsChanged();
    void selectedRecordingsChanged();

private:
    template <typename T>
    QList<T *> records(const QList<ObjectId> &ids) const;

    ObjectContext *m_context;
    SessionSet m_source;
    QList<ObjectId> m_sessions;
    QList<ObjectId> m_recordings;
    QList<ObjectId> m_selectedSessions;
    QList<ObjectId> m_selectedRecordings;
};

} // namespace tessivar
