#pragma once

#include "services/WindowMenuArrangement.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tessivar {

// The "Window" menu of every menu bar: the start window, the watch list and the recorder
// firmware update, then one entry per open window, each analysis window indented under its
// database's window. The entries are arranged again 0.1 s after windows come, go, show,
// hide or change their titles. Owned by the program entry; GUI thread only.
class WindowMenu : public QObject {
    Q_OBJECT
public:
    explicit WindowMenu(QObject *parent = nullptr);

    // The commands at the top of the menu; an empty one leaves its entry disabled.
    void setShowStartWindow(std::function<void()> show) { m_showStart = std::move(show); }
    void setShowMerkliste(std::function<void()> show) { m_showMerkliste = std::move(show); }
    void setEchovaneUpdate(std::function<void()> show) { m_echovaneUpdate = std::move(show); }

    // Lists `window` while it is shown; `documentWindow` is set for an analysis or editor
    // window of that database's main window. Windows leave the list when destroyed.
    void addWindow(QWidget *window, QWidget *documentWindow = nullptr);
    // Adds the Window menu to `bar` (before its Help menu when it has one).
    QMenu *attach(QMenuBar *bar);

    // Coalesces changes: one arrangement 0.1 s after the last.
    void scheduleRearrange();
    bool isRearrangePending() const { return m_timer.isActive(); }
    // Arranges now and refills every attached menu.
    void rearrange();
    // The window entries as last arranged.
    const QList<WindowMenuItem> &arrangement() const { return m_arrangement; }

    static constexpr int RearrangeDelayMs = 100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QWidget> documentWindow;
    };
    void fill(QMenu *menu);
    QWidget *windowOf(const void *identity) const;

    QList<Entry> m_windows;
    QList<QPointer<QMenu>> m_menus;
    QList<WindowMenuItem> m_arrangement;
    QTimer m_timer;
    std::function<void()> m_showStart;
    std::function<void()> m_showMerkliste;
    std::function<void()> m_echovaneUpdate;
};

} // namespace tessivar
