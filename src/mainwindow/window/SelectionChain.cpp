/*
 * Keeps the sidebar, session and recording lists in step. A change of the sidebar selection, a
 * sidebar reset or an undo or redo schedules a rebuild of the session set, and each rebuild then
 * schedules the recording set for the sessions still selected. Deferred work runs from single-shot
 * timers tagged with generation counters, so only the newest queued request acts, and a direct
 * call to generateSet or refreshRecordingSet answers anything still queued. When a
 * DocumentSelection is given, every row or selection change of the two tables is copied into it.
 * Selections are saved to store metadata as archived row lists and restored in timed steps.
 */
#include "mainwindow/window/SelectionChain.h"

#include "base/Archive.h"
#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "model/Group.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QItemSelectionModel>
#include <QUndoStack>

#include <algorithm>
#include <optional>

namespace tessivar {

namespace {

// Derived updates are not the user's edits: keep them out of the undo stack.
class UndoRegistrationPause {
public:
    // The previous setting is remembered so that nested pauses restore it instead of switching
    // registration back on; a null context makes the pause do nothing.
    explicit UndoRegistrationPause(ObjectContext *context) : m_context(context)
    {
        if (m_context) {
            m_wasEnabled = m_context->isUndoRegistrationEnabled();
            m_context->setUndoRegistrationEnabled(false);
        }
    }
    ~UndoRegistrationPause()
    {
        if (m_context)
            m_context->setUndoRegistrationEnabled(m_wasEnabled);
    }
    UndoRegistrationPause(const UndoRegistrationPause &) = delete;
    UndoRegistrationPause &operator=(const UndoRegistrationPause &) = delete;

private:
    ObjectContext *m_context;
    bool m_wasEnabled = true;
};

// Each range contributes every row it spans, and a row selected in several columns appears in
// several ranges, hence the sort and unique: ranges 3–5 and 4–6 give 3, 4, 5, 6. A null selection
// model gives an empty list.
QList<int> selectedRows(const QItemSelectionModel *selection)
{
    QList<int> rows;
    if (!selection)
        return rows;
    for (const QItemSelectionRange &range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Returns nullopt both when the key is absent and when its value does not unarchive to a list, but
// only the second case is logged. Elements go through toInt, so a non-numeric element becomes 0.
std::optional<QList<int>> unarchiveRows(const QVariantMap &metadata, const QString &key)
{
    if (!metadata.contains(key))
        return std::nullopt;
    auto value = Archive::unarchive(metadata.value(key).toByteArray(), key);
    if (!value || value->typeId() != QMetaType::QVariantList) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("The saved selection “%1” cannot be read.").arg(key);
        return std::nullopt;
    }
    QList<int> rows;
    for (const QVariant &v : value->toList())
        rows << v.toInt();
    return rows;
}

// If archiving fails, an empty QByteArray is stored under the key.
QByteArray archiveRows(const QList<int> &rows, const QString &key)
{
    QVariantList list;
    for (int row : rows)
        list << row;
    auto bytes = Archive::archive(list, key);
    return bytes ? bytes.value() : QByteArray();
}

} // namespace

// The recording selection and the published record may be null; every other model is required, as
// the assertion states.
SelectionChain::SelectionChain(ObjectContext *context, const Models &models, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_sidebar(models.sidebar),
      m_sidebarSelection(models.sidebarSelection),
      m_sessions(models.sessions),
      m_sessionSelection(models.sessionSelection),
      m_recordings(models.recordings),
      m_recordingSelection(models.recordingSelection),
      m_published(models.published),
      m_builder(*context)
{
    Q_ASSERT(context && models.sidebar && models.sidebarSelection && models.sessions
             && models.sessionSelection && models.recordings);
    connect(m_sidebarSelection, &QItemSelectionModel::selectionChanged, this,
            &SelectionChain::sidebarSelectionChanged);
    connect(m_sessionSelection, &QItemSelectionModel::selectionChanged, this,
            &SelectionChain::sessionSelectionChanged);
    connect(m_sidebar, &QAbstractItemModel::modelAboutToBeReset, this,
            &SelectionChain::sidebarAboutToReset);
    connect(m_sidebar, &QAbstractItemModel::modelReset, this, &SelectionChain::sidebarReset);
    // Single-shot, and start() restarts a running timer, so several undos within 200 ms give one
    // rebuild after the last.
    m_rebuildTimer.setSingleShot(true);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &SelectionChain::generateSet);
    // Also takes the stack's current commands as the baseline that undoIndexChanged compares
    // against.
    setUndoStack(context->undoStack());

    if (m_published) {
        // The lists change by themselves too (records deleted, sorted, merged in): the
        // document's record follows every change of their rows and selections.
        for (auto *model : {static_cast<QAbstractItemModel *>(m_sessions.data()),
                            static_cast<QAbstractItemModel *>(m_recordings.data())}) {
            // Each model's slots republish only its own list and selection, so a change in one
            // table does not touch the other's record.
            const bool sessions = model == m_sessions.data();
            const auto publish = [this, sessions] {
                if (sessions) {
                    publishSessions();
                    publishSelectedSessions();
                } else {
                    publishRecordings();
                    publishSelectedRecordings();
                }
            };
            connect(model, &QAbstractItemModel::modelReset, this, publish);
            connect(model, &QAbstractItemModel::rowsInserted, this, publish);
            connect(model, &QAbstractItemModel::rowsRemoved, this, publish);
            connect(model, &QAbstractItemModel::layoutChanged, this, publish);
        }
        connect(m_sessionSelection, &QItemSelectionModel::selectionChanged, this,
                &SelectionChain::publishSelectedSessions);
        // The recording selection is optional, so its changes are published only when it was
        // given.
        if (m_recordingSelection)
            connect(m_recordingSelection, &QItemSelectionModel::selectionChanged, this,
                    &SelectionChain::publishSelectedRecordings);
        // Seeds the record with the current sets; the selections are published on their first
        // change.
        publishSessions();
        publishRecordings();
    }
}

void SelectionChain::publishSessions()
{
    if (m_published && m_sessions)
        m_published->setSessionSet(m_sessions->sessionSet(), m_sessions->ids());
}

void SelectionChain::publishRecordings()
{
    // With no session behind the recordings list, an empty recording set is published whatever
    // ids() holds.
    if (m_published && m_recordings)
        m_published->setRecordingSet(m_recordings->sessions().isEmpty()
                                         ? QList<ObjectId>()
                                         : m_recordings->ids());
}

void SelectionChain::publishSelectedSessions()
{
    if (m_published)
        m_published->setSelectedSessions(selectedSessionIds());
}

void SelectionChain::publishSelectedRecordings()
{
    if (!m_published || !m_recordings)
        return;
    QList<ObjectId> ids;
    // Rows without a valid id are left out, so the published list can be shorter than the
    // selection.
    for (int row : selectedRows(m_recordingSelection))
        if (const ObjectId id = m_recordings->idAt(row); id.isValid())
            ids << id;
    m_published->setSelectedRecordings(ids);
}

SelectionChain::~SelectionChain() = default;

void SelectionChain::setUndoStack(QUndoStack *stack)
{
    // Drops every connection from the old stack to this object before following the new one.
    if (m_undoStack)
        disconnect(m_undoStack, nullptr, this, nullptr);
    m_undoStack = stack;
    if (stack)
        connect(stack, &QUndoStack::indexChanged, this, &SelectionChain::undoIndexChanged);
    snapshotUndoStack();
}

void SelectionChain::snapshotUndoStack()
{
    m_undoSnapshot.clear();
    m_undoIndex = 0;
    if (!m_undoStack)
        return;
    for (int i = 0; i < m_undoStack->count(); ++i)
        m_undoSnapshot << m_undoStack->command(i);
    m_undoIndex = m_undoStack->index();
}

void SelectionChain::undoIndexChanged(int index)
{
    // The stack only says that its index moved. An undo or redo moves it over the same
    // commands; a push replaces or adds commands (a new command is made before the ones it
    // replaces are deleted, so it never takes their address).
    bool sameCommands = m_undoStack && m_undoStack->count() == m_undoSnapshot.size();
    // Example: snapshot A, B at index 2; an undo leaves A, B and moves to 1, so the set is
    // rebuilt. Pushing C after that undo leaves two commands but the second is C, not B, so
    // nothing is rebuilt; pushing onto the end gives three commands against two, also no rebuild.
    for (int i = 0; sameCommands && i < m_undoSnapshot.size(); ++i)
        sameCommands = m_undoStack->command(i) == m_undoSnapshot.at(i);
    const bool undoOrRedo = sameCommands && index != m_undoIndex;
    snapshotUndoStack();
    if (undoOrRedo)
        requestGenerateSet(UndoRebuildDelay);
}

// Picks the selected index whose index path compares lowest, element by element: path [0, 2] wins
// over [1] because 0 < 1, so this is the topmost selected group in tree order. With nothing
// selected the index is invalid.
QModelIndex SelectionChain::firstSelectedGroupIndex() const
{
    if (!m_sidebarSelection || !m_sidebar)
        return {};
    QModelIndex first;
    QList<int> firstPath;
    for (const QModelIndex &index : m_sidebarSelection->selectedIndexes()) {
        const QList<int> path = m_sidebar->indexPath(index);
        if (!first.isValid() || path < firstPath) {
            first = index;
            firstPath = path;
        }
    }
    return first;
}

Group *SelectionChain::selectedGroup() const
{
    return m_sidebar ? m_sidebar->groupAt(firstSelectedGroupIndex()) : nullptr;
}

QList<ObjectId> SelectionChain::selectedSessionIds() const
{
    QList<ObjectId> ids;
    if (!m_sessions)
        return ids;
    for (int row : selectedRows(m_sessionSelection))
        if (const ObjectId id = m_sessions->idAt(row); id.isValid())
            ids << id;
    return ids;
}

void SelectionChain::sidebarSelectionChanged()
{
    // With an empty sidebar the change is only logged and the session set stays as it is.
    if (m_sidebar && m_sidebar->isEmpty()) {
        qCInfo(lcApp) << "No group selection";
        return;
    }
    requestGenerateSet(0);
}

void SelectionChain::requestGenerateSet(int delayMs)
{
    // A positive delay goes through the shared timer, where a later request replaces an earlier
    // one. A zero delay bumps the generation so that callbacks already queued do nothing; it does
    // not stop a running delayed timer, which still fires later.
    if (delayMs > 0) {
        m_rebuildTimer.start(delayMs);
        return;
    }
    // m_setPending stays true until generateSet runs; the session step of restoreSelection checks
    // it.
    const quint64 generation = ++m_setGeneration;
    m_setPending = true;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_setGeneration)
            generateSet();
    });
}

void SelectionChain::sessionSelectionChanged()
{
    // Rows coming or moving around the selection move it without changing what it holds:
    // the recordings list then stays as it is, scrolled and selected.
    if (m_recordings && !m_recordingsPending && m_recordings->sessions() == selectedSessionIds())
        return;
    scheduleRecordingSet();
}

void SelectionChain::scheduleRecordingSet()
{
    // Same scheme as requestGenerateSet: only the newest queued refresh runs.
    const quint64 generation = ++m_recordingGeneration;
    m_recordingsPending = true;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_recordingGeneration)
            refreshRecordingSet();
    });
}

void SelectionChain::generateSet()
{
    ++m_setGeneration; // whatever was still pending is answered by this run
    m_setPending = false;
    if (!m_sessions || !m_context)
        return;
    UndoRegistrationPause pause(m_context);

    // True only when the first selected group is row 0 of the top level; that flag is handed to
    // the builder as given.
    const QModelIndex groupIndex = firstSelectedGroupIndex();
    const bool firstTopLevel = groupIndex.isValid() && !groupIndex.parent().isValid()
        && groupIndex.row() == 0;
    const SessionSet set = m_builder.generateSet(m_sidebar ? m_sidebar->groupAt(groupIndex)
                                                           : nullptr,
                                                 firstTopLevel);
    if (set.locationMissing)
        QTimer::singleShot(LocationRebuildDelay, this,
                           [this] { Q_EMIT locationGroupsNeedUpdate(); });

    // Sessions still listed stay selected, as they would in any list whose content changes.
    const QList<ObjectId> kept = selectedSessionIds();
    // The loading signals bracket setSessionSet synchronously, so listeners see true and then
    // false within this call.
    const bool loading = set.source == SessionSet::Source::Filter;
    if (loading)
        Q_EMIT sessionSetLoading(true);
    m_sessions->setSessionSet(set);
    if (loading)
        Q_EMIT sessionSetLoading(false);
    // Kept sessions no longer in the new set (rowOf below 0) are dropped; the sort lets
    // selectSessionRows merge neighbouring rows.
    QList<int> rows;
    for (const ObjectId &id : kept)
        if (const int row = m_sessions->rowOf(id); row >= 0)
            rows << row;
    std::sort(rows.begin(), rows.end());
    selectSessionRows(rows);
    // A model reset clears the selection without telling anyone: follow it explicitly.
    scheduleRecordingSet();
    Q_EMIT sessionSetChanged();
}

// Expects rows in ascending order and merges runs into ranges across all columns: rows 2, 3, 4, 7
// become 2–4 and 7–7. An empty list clears the selection.
void SelectionChain::selectSessionRows(const QList<int> &rows)
{
    if (!m_sessionSelection || !m_sessions)
        return;
    QItemSelection selection;
    const int lastColumn = m_sessions->columnCount() - 1;
    int i = 0;
    while (i < rows.size()) {
        const int first = rows.at(i);
        int last = first;
        while (i + 1 < rows.size() && rows.at(i + 1) == last + 1)
            last = rows.at(++i);
        ++i;
        selection.select(m_sessions->index(first, 0), m_sessions->index(last, lastColumn));
    }
    if (selection.isEmpty())
        m_sessionSelection->clearSelection();
    else
        m_sessionSelection->select(selection, QItemSelectionModel::ClearAndSelect);
}

void SelectionChain::refreshRecordingSet()
{
    // Makes any refresh still queued a no-op; with no recordings model or context nothing is
    // emitted at all.
    ++m_recordingGeneration;
    m_recordingsPending = false;
    if (!m_recordings || !m_context)
        return;
    UndoRegistrationPause pause(m_context);
    const QList<ObjectId> sessions = selectedSessionIds();
    m_recordings->setSessions(sessions);
    if (sessions.size() == 1) {
        // The stored count is a cache of the relationship; repair it quietly. It counts
        // every recording of the session, not the rows the recordings filter lets through.
        auto *session = dynamic_cast<Session *>(m_context->objectWithId(sessions.front()));
        // A failed request becomes an error result, so total is false and no repair is tried; a
        // null session, when the object is not a Session, also skips it.
        const auto request = RecordingTableModel::requestFor(sessions, std::nullopt,
                                                             m_context->store()->schema());
        const Result<qint64> total =
            request ? m_context->count(*request) : Result<qint64>(request.error());
        if (session && total && session->recordingsCount() != std::optional<qint64>(*total)) {
            // A repaired cache is no edit of the user's: a document without changes is
            // saved again at once, so it stays without them.
            const bool wasSaved = !m_context->hasChanges();
            session->setRecordingsCount(*total);
            // If the save fails it is only logged and the repaired count stays as an unsaved
            // change.
            if (wasSaved)
                if (Status s = m_context->save(); !s)
                    qCWarning(lcApp).noquote() << s.errorMessage();
        }
    } else if (sessions.size() > 1 && !m_recordings->lastError().isEmpty()) {
        Q_EMIT recordingFetchFailed(m_recordings->lastError());
    }
    // recordingSetChanged comes first, so listeners of sessionSelectionHandled see the new
    // recordings.
    Q_EMIT recordingSetChanged();
    Q_EMIT sessionSelectionHandled();
}

void SelectionChain::sidebarAboutToReset()
{
    // Held in a QPointer, so a group deleted during the rebuild reads as null in sidebarReset.
    m_groupBeforeReset = selectedGroup();
}

void SelectionChain::sidebarReset()
{
    // The tree was rebuilt: keep the same group selected when it still exists.
    const QModelIndex again = m_sidebar->indexOf(m_groupBeforeReset);
    m_groupBeforeReset.clear();
    // Selecting emits selectionChanged, which requests the rebuild through
    // sidebarSelectionChanged; when the group is gone nothing is selected, so the rebuild is
    // requested here directly.
    if (again.isValid())
        m_sidebarSelection->select(again, QItemSelectionModel::ClearAndSelect);
    else
        requestGenerateSet(0);
}

void SelectionChain::selectFirstGroup()
{
    if (!m_sidebar || !m_sidebarSelection)
        return;
    const QModelIndex first = m_sidebar->index(0, 0);
    if (!first.isValid())
        return;
    // Moves the current index and selects it, which drives the chain through
    // sidebarSelectionChanged.
    m_sidebarSelection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

// Without a sidebar neither key is written, so a later restoreSelection falls back to the first
// group. Sessions are saved as row numbers, not ids, so the restore selects by position in the
// list as it is then.
void SelectionChain::writeSelection(QVariantMap &metadata) const
{
    if (!m_sidebar)
        return;
    metadata.insert(SidebarSelectionKey,
                    archiveRows(m_sidebar->indexPath(firstSelectedGroupIndex()),
                                SidebarSelectionKey));
    metadata.insert(SessionSelectionKey,
                    archiveRows(selectedRows(m_sessionSelection), SessionSelectionKey));
}

bool SelectionChain::restoreSelection(const QVariantMap &metadata)
{
    const auto path = unarchiveRows(metadata, SidebarSelectionKey);
    const auto rows = unarchiveRows(metadata, SessionSelectionKey);
    // A missing or unreadable key for either selection drops both, and the first top-level group
    // is selected instead.
    if (!path || !rows) {
        QTimer::singleShot(DefaultSelectionDelay, this, &SelectionChain::selectFirstGroup);
        return false;
    }
    // The optionals are unwrapped into captured copies, since the timers outlive this call.
    QTimer::singleShot(GroupRestoreDelay, this, [this, path = *path, rows = *rows] {
        if (!m_sidebar || !m_sidebarSelection)
            return;
        const QModelIndex group = m_sidebar->indexForPath(path);
        // An index path that no longer leads to a group restores nothing, and no fallback
        // selection is made.
        if (!group.isValid())
            return;
        m_sidebarSelection->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect);
        QTimer::singleShot(SessionRestoreDelay, this, [this, rows] {
            // If the rebuild requested by selecting the group is still queued, it runs now so that
            // the rows below refer to the new session set.
            if (m_setPending)
                generateSet();
            if (!m_sessions)
                return;
            // The store may have fewer sessions than when the selection was saved.
            QList<int> existing;
            // Example: saved rows 1, 5, 9 with six sessions listed select rows 1 and 5.
            for (int row : rows)
                if (row >= 0 && row < m_sessions->rowCount())
                    existing << row;
            selectSessionRows(existing);
        });
    });
    return true;
}

} // namespace tessivar
