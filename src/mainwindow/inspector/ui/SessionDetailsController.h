#pragma once

#include "mainwindow/inspector/ui/EVSessionEditor.h"
#include "mainwindow/inspector/ui/SessionDetailsPopover.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

namespace tessivar {

class EVDocument;
class EVSunTimes;
class UserInterfaceService;

// The session inspector of a document window: shown in the pop-over beside the first
// selected session, or detached into the "Session-Details" window, which follows the
// session selection. Closing either saves the document (a failed save leaves the changes
// unsaved and the document edited) and redraws the lists. The document window owns it;
// GUI thread only.
class SessionDetailsController : public QObject {
    Q_OBJECT
public:
    struct Services {
        UserInterfaceService *ui = nullptr;  // required
        const EVSunTimes *sunTimes = nullptr;
        bool restrictLocations = false;
        QList<SortDescriptor> locationSortOrder;
        std::function<void(int step)> stepSelection;
        // The selected sessions' folders in the file browser; null: not available.
        std::function<void()> revealInFinder;
        // Opens the temperature graph; null: that window is not available.
        std::function<void()> showTemperaturePlot;
        // After a close saved: redraw the sidebar and the selected session rows.
        std::function<void()> redraw;
    };

    // Delay between the pop-over closing and its inspector going, ms.
    static constexpr int ReleaseDelay = 100;

    SessionDetailsController(EVDocument *document, QWidget *window, Services services,
                             QObject *parent = nullptr);
    ~SessionDetailsController() override;

    // Shows the pop-over with a new inspector, its left edge at `anchor` (global); shows
    // it again when it is open, never hides it.
    void toggleSessionDetails(const QPoint &anchor);
    // Closes the pop-over; true when it was shown.
    bool closeInspectorPopover();
    // The detached window, made with its inspector when there is none.
    QWidget *detachableWindowForPopover();
    // Moves the inspector from the pop-over into the detached window at `globalPos`.
    void detach(const QPoint &globalPos);
    // Closes the pop-over and the detached window (the document is closing).
    void relieveMemory();

    SessionDetailsPopover *sessionDetails() const { return m_popover; }
    EVSessionEditor *sessionEditor() const { return m_sessionEditor; }
    EVSessionEditor *localSessionEditor() const { return m_localSessionEditor; }
    QWidget *localSessionPanel() const { return m_localSessionPanel; }
    // How many detached windows were built (tests).
    int panelsBuilt() const { return m_panelsBuilt; }

Q_SIGNALS:
    void popoverClosed();
    void panelClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EVSessionEditor *makeEditor(QWidget *parent);
    void popoverDidClose();
    void panelWillClose();
    void saveAfterClose();

    QPointer<EVDocument> m_document;
    QPointer<QWidget> m_window;
    Services m_services;
    // A child of the window too: whichever goes first takes it along.
    QPointer<SessionDetailsPopover> m_popover;
    QPointer<EVSessionEditor> m_sessionEditor;
    QPointer<EVSessionEditor> m_localSessionEditor;
    QPointer<QWidget> m_localSessionPanel;
    int m_panelsBuilt = 0;
};

} // namespace tessivar
