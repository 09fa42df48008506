#pragma once

#include "mainwindow/groups/SessionSetBuilder.h"
#include "store/ObjectContext.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

class QItemSelectionModel;
class QUndoCommand;
class QUndoStack;

namespace tessivar {

class DocumentSelection;
class Group;
class RecordingTableModel;
class SessionTableModel;
class SidebarTreeModel;

// Links the main window's three lists: the sidebar selection becomes the session set, the
// session selection the recording set. Each selection change is answered later on the
// event loop, once the change has completed; a newer change makes older pending work
// obsolete (generation numbers). Derived updates run with undo registration off. Undo and
// redo rebuild the session set 0.2 s later. Owned by the document's window side (which
// also owns the models and selection models); main thread only.
class SelectionChain : public QObject {
    Q_OBJECT
public:
    struct Models {
        SidebarTreeModel *sidebar = nullptr;
        QItemSelectionModel *sidebarSelection = nullptr;
        SessionTableModel *sessions = nullptr;
        QItemSelectionModel *sessionSelection = nullptr;
        RecordingTableModel *recordings = nullptr;
        // Optional: the recordings list's selection, and the document's record of the
        // chain's results, kept up to date with the lists and selections.
        QItemSelectionModel *recordingSelection = nullptr;
        DocumentSelection *published = nullptr;
    };

    // Delays of the deferred work, ms.
    static constexpr int UndoRebuildDelay = 200;
    static constexpr int DefaultSelectionDelay = 100;
    static constexpr int GroupRestoreDelay = 300;
    static constexpr int SessionRestoreDelay = 500;
    static constexpr int LocationRebuildDelay = 1000;

    // Store metadata keys of the saved selections (archived lists of rows).
    static inline const QString SidebarSelectionKey = QStringLiteral("selectionIndexOutlineView");
    static inline const QString SessionSelectionKey = QStringLiteral("selectionIndexSessionTable");

    SelectionChain(ObjectContext *context, const Models &models, QObject *parent = nullptr);
    ~SelectionChain() override;

    SessionSetBuilder &builder() { return m_builder; }
    // The undo stack whose undo and redo rebuild the session set (the context's when
    // unset at construction).
    void setUndoStack(QUndoStack *stack);

    // The first selected group and whether it is the first top-level row.
    Group *selectedGroup() const;
    QList<ObjectId> selectedSessionIds() const;
    // Whether deferred work is waiting on the event loop.
    bool hasPendingWork() const
    {
        return m_setPending || m_recordingsPending || m_rebuildTimer.isActive();
    }
    // Whether a delayed rebuild of the session set (after undo or redo) is waiting.
    bool isRebuildScheduled() const { return m_rebuildTimer.isActive(); }

    // Saves both selections under the metadata keys (sidebar index path, session rows).
    void writeSelection(QVariantMap &metadata) const;
    // With both keys present: selects the saved group after 0.3 s and its sessions 0.5 s
    // later, each clamped to the rows that exist; returns true. Otherwise selects the first
    // top-level group after 0.1 s and returns false. Unreadable keys count as missing.
    bool restoreSelection(const QVariantMap &metadata);

public Q_SLOTS:
    // Recomputes the session set from the sidebar selection now; keeps the selected
    // sessions that are still listed.
    void generateSet();
    // Recomputes the recording set from the session selection now.
    void refreshRecordingSet();
    // Asks for a rebuild of the session set after `delayMs` (coalesced).
    void requestGenerateSet(int delayMs = 0);
    void selectFirstGroup();

Q_SIGNALS:
    void sessionSetChanged();
    void recordingSetChanged();
    // After the recording set followed a session selection: time to update the flag and
    // session-type menus.
    void sessionSelectionHandled();
    // The selected location group names a location that no longer exists; emitted 1 s
    // later so that the location groups are rebuilt.
    void locationGroupsNeedUpdate();
    // True while a saved filter's sessions are fetched ("Loading Sessions ...").
    void sessionSetLoading(bool loading);
    // Fetching the recordings of several sessions failed; the window shows the message.
    void recordingFetchFailed(const QString &message);

private:
    void sidebarSelectionChanged();
    void sessionSelectionChanged();
    void sidebarAboutToReset();
    void sidebarReset();
    void undoIndexChanged(int index);
    void snapshotUndoStack();
    void scheduleRecordingSet();
    void selectSessionRows(const QList<int> &rows);

    QModelIndex firstSelectedGroupIndex() const;
    void publishSessions();
    void publishRecordings();
    void publishSelectedSessions();
    void publishSelectedRecordings();

    QPointer<ObjectContext> m_context;
    QPointer<SidebarTreeModel> m_sidebar;
    QPointer<QItemSelectionModel> m_sidebarSelection;
    QPointer<SessionTableModel> m_sessions;
    QPointer<QItemSelectionModel> m_sessionSelection;
    QPointer<RecordingTableModel> m_recordings;
    QPointer<QItemSelectionModel> m_recordingSelection;
    QPointer<DocumentSelection> m_published;
    SessionSetBuilder m_builder;
    QPointer<QUndoStack> m_undoStack;
    QList<const QUndoCommand *> m_undoSnapshot;
    int m_undoIndex = 0;

    QTimer m_rebuildTimer;
    quint64 m_setGeneration = 0;
    quint64 m_recordingGeneration = 0;
    bool m_setPending = false;
    bool m_recordingsPending = false;
    QPointer<Group> m_groupBeforeReset;
};

} // namespace tessivar
