#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace tessivar {

// Keeps windows on the screen: a window that would open larger than the available area of
// its screen (the screen less panels and docks), or partly beyond it, is shrunk (never
// below its minimum size) and moved so that its frame lies within that area. Installed on
// the application, it does this for every top-level window as it shows, and moves the window
// in again should the window manager place it partly beyond the screen; windows that change
// their own size while open (the preferences panes) call fitOnScreen() again.
// Made once by the program entry; GUI thread only.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacement(QObject *parent = nullptr);

    // Watches every window of the application from now on.
    void install();

    // Fits `window` into the available area of the screen it is on (the primary screen when
    // it is on none). Popups, maximised and full-screen windows are left alone.
    static void fitOnScreen(QWidget *window);

    // The client geometry of a window whose client area is `geometry` and whose frame adds
    // `frame`, fitted into `available`: no larger than the room left there (and no smaller
    // than `minimum`), moved in by the least distance. A window larger than the room even
    // at its minimum keeps its top-left corner, and so its title bar, on the screen.
    static QRect fittedGeometry(const QRect &geometry, const QMargins &frame,
                                const QSize &minimum, const QRect &available);

    // How long after showing a window follows where the window manager put it (ms).
    static constexpr int SettleMs = 500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr const char *SettlingProperty = "tessivarWindowSettling";
    // Fits the size, and the position too when `mayMove`.
    static void fit(QWidget *window, bool mayMove);
};

} // namespace tessivar
