#pragma once

#include "services/Preferences.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/SessionTableDrop.h"
#include "mainwindow/tables/VolumeLabel.h"
#include "store/FetchRequest.h"
#include "store/ObjectId.h"

#include <QPointer>
#include <QTableView>

#include <functional>

class QAction;
class QDrag;
class QItemSelectionModel;
class QMimeData;

namespace tessivar {

class Session;
class SessionCellDelegate;
class SessionTableHeader;
class SessionTableModel;
class UserInterfaceService;

// What the session table asks of its window. An empty hook does nothing.
struct SessionTableHooks {
    // Delete or forward delete with sessions selected: remove the selected sessions.
    std::function<void()> removeSession;
    // Return with a session selected: show or hide the session inspector.
    std::function<void()> toggleSessionDetails;
    // Files dropped onto a session's row: add them to that session; false when nothing
    // took them (the drop is then refused).
    std::function<bool(const QStringList &paths, const ObjectId &session)> addRecordings;
};

// The middle list of the document window: one drawn cell per session (SessionCellDelegate)
// in normal or condensed rows, the sort pull-down in its header, an empty-state text, keys
// (Delete, forward delete, Return), sessions dragged out under the private session drag
// type and sound files dropped onto a session. Files on a recorder card are refused.
// Owned by the document window; GUI thread only.
class SessionTableView : public QTableView {
    Q_OBJECT
public:
    explicit SessionTableView(QWidget *parent = nullptr);
    ~SessionTableView() override;

    // A SessionTableModel shows as cells; the view shows its first column only.
    void setModel(QAbstractItemModel *model) override;
    SessionTableModel *sessionModel() const;

    // The document keeps the condensed state; optional.
    void setDocument(EVDocument *document);
    void setHooks(SessionTableHooks hooks) { m_hooks = std::move(hooks); }
    // Shows the recorder-card and folder alerts; without one they are only logged.
    void setUserInterface(UserInterfaceService *ui) { m_ui = ui; }
    // Where a chosen sort order is stored ("sessionSortOrder"); optional.
    void setPreferences(Preferences *preferences) { m_preferences = preferences; }
    // The sound of a refused key (QApplication::beep by default).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // The volume names of dropped paths (the mount table by default).
    void setVolumeLabelLookup(VolumeLabel::Lookup lookup);

    SessionTableHeader *sortHeader() const { return m_header; }
    SessionCellDelegate *cellDelegate() const { return m_delegate; }

    // Condensed rows (40 instead of 55 high) without project, location and flag.
    bool isCondensed() const;
    void setCondensed(bool condensed);
    void toggleSessionCondense();
    // "Condense Sessions" / "Expand Sessions", toggling the mode; for menus and buttons.
    QAction *condenseAction() const { return m_condenseAction; }

    QList<int> selectedRows() const;
    QList<ObjectId> selectedSessionIds() const;
    // The drag of the selected sessions; null without a selection. Caller owns it.
    QMimeData *mimeDataForSelection() const;

    // A drop of `paths` at `row`: refused (false, with the alert for recorder-card files
    // and unreadable folders; also without an addRecordings hook or when it declines) or
    // handed to the addRecordings hook, and the row selected.
    bool dropFiles(const QStringList &paths, int row, SessionDropPosition position);
    // Handles Delete, forward delete and Return; false for any other key.
    bool performKeyPress(QKeyEvent *event);

    // The row drawn emphasised among the selected ones (the session of the recording looked
    // at while Alt is held); -1 for none. Any change of the rows clears it.
    int emphasizedRow() const { return m_emphasizedRow; }
    void setEmphasizedRow(int row);
    // Emphasises and scrolls to the row of `session` when it is among the selected
    // sessions; otherwise nothing is emphasised and false comes back.
    bool emphasizeSelectedSession(const Session *session);

    static QString emptyText();
    static QString emptyHint();
    // A drag from `source` carrying the selection's data `mime`; null when the selection
    // carries nothing. Both tables start their drags this way.
    static QDrag *selectionDrag(QWidget *source, QMimeData *mime);
    // The rows selected in `selection` (may be null: none), in ascending order.
    static QList<int> sortedSelectedRows(const QItemSelectionModel *selection);
    // The empty state of a list: a soft gradient, `text` above the middle, `hint` below.
    static void paintEmptyState(QPainter &painter, const QRect &rect, const QString &text,
                                const QString &hint);

Q_SIGNALS:
    // The user chose a sort order in the header; already applied to the model.
    void sortOrderChanged(const QList<SortDescriptor> &descriptors);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applySortOrder(const QList<SortDescriptor> &descriptors);
    void showColumns();
    void beep();
    // Row and position under a drag at `pos`, after the drop rules retargeted it.
    std::pair<int, SessionDropPosition> dropTarget(const QPoint &pos,
                                                   const QStringList &paths) const;
    static QStringList localPaths(const QMimeData *mime);

    QPointer<EVDocument> m_document;
    SessionCellDelegate *m_delegate;
    SessionTableHeader *m_header;
    QAction *m_condenseAction;
    SessionTableHooks m_hooks;
    UserInterfaceService *m_ui = nullptr;
    QPointer<Preferences> m_preferences;
    std::function<void()> m_beep;
    SessionTableDrop m_drop;
    int m_dropRow = -1;
    int m_emphasizedRow = -1;
    SessionDropPosition m_dropPosition = SessionDropPosition::On;
};

} // namespace tessivar
