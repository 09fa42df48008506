#pragma once

#include "mainwindow/document/EVDocument.h"

#include <QMainWindow>
#include <QPointer>

class QMenu;

namespace tessivar {


// Base of a document's analysis and editor windows. It adds one fact to a window: whether
// it has agreed to close. From then on the document treats it as absent and makes a new
// window of its kind when asked again. Closing always succeeds. Made by a neighbour
// service's window factory, owned by the document's main window; GUI thread only.
class ChildWindowController : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool controllerIsClosing READ controllerIsClosing)
public:
    // `document` is the window's delegate, the hub it reads its lists through.
    explicit ChildWindowController(EVDocument *document, QWidget *parent = nullptr);

    EVDocument *document() const { return m_document; }
    // false until the window agreed to close; then true for the rest of its life.
    bool controllerIsClosing() const { return m_closing; }

    // The document brought this window to the front again instead of making a new one;
    // windows that show the current selection re-read it here. By default: the document's
    // selected recordings become the source recordings, then the graph is redrawn.
    virtual void broughtToFront();

    // The recordings a plot draws; the document hands it its selected recordings.
    virtual void setSourceRecordings(const QList<ObjectId> &recordings)
    {
        Q_UNUSED(recordings)
    }
    // Steps the document runs right after showing windows of some kinds.
    virtual void showPlot() {}
    virtual void updateGraph(QObject *sender) { Q_UNUSED(sender) }
    virtual void testLocations() {}
    // The microphone-test evaluation is handed the document's selected sessions.
    virtual void evaluateTSLForSessions(const QList<ObjectId> &sessions) { Q_UNUSED(sessions) }

Q_SIGNALS:
    // The window agreed to close.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Adds the "Edit" menu with Undo and Redo of the document's undo stack (none without a
    // document) and answers it, for editor windows to extend.
    QMenu *addUndoEditMenu();

private:
    QPointer<EVDocument> m_document;
    bool m_closing = false;
};

} // namespace tessivar
