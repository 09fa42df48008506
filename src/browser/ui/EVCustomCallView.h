#pragma once

#include "browser/CallDisplayLayout.h"

#include <QAbstractScrollArea>

#include <functional>

class QVariantAnimation;

namespace tessivar {

// The call browser's call display: the calls of the shown recording one after another on
// a virtual width that scrolls, drawn from their stored points at the current scales, and
// only those in view. Back to front: the selection frame, species labels, interval labels,
// the frequency axis (grid, help lines, kHz labels, 5 ms bar, flag buttons; kept over the
// visible part), the calls, and the "No calls found" box. Keys go to its controller. Owned
// by the browser; GUI thread.
class EVCustomCallView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Content {
        NotOneRecording, // more or fewer than one recording selected
        NoCalls,
        Calls,
    };
    // Requests to the controller: the view never changes the selection itself.
    struct Controller {
        std::function<void()> selectNextCall;
        std::function<void()> selectPreviousCall;
        std::function<void(QKeyEvent *event)> keyDown; // every other key
    };

    explicit EVCustomCallView(QWidget *parent = nullptr);

    void setController(Controller controller) { m_controller = std::move(controller); }
    CallDisplayLayout &layout() { return m_layout; }
    const CallDisplayLayout &layout() const { return m_layout; }

    void setContent(Content content);
    Content content() const { return m_content; }
    void setHelpLines(bool on);
    bool helpLines() const { return m_helpLines; }

    // After the layout changed: scroll range and a repaint.
    void layoutChanged();
    // Scrolls the selected call (and 20 pixels right of it) into view and pulses its frame.
    void showSelection();
    // The display's x at the left edge of the view.
    int scrollX() const;

    // What one paint drew, for tests of the paint's reach.
    int lastPaintedCallCount() const { return m_lastPainted; }

    QSize sizeHint() const override { return {700, 330}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void paintAxis(QPainter &painter) const;
    void paintCalls(QPainter &painter, int first, int last);
    void paintLabels(QPainter &painter, int first, int last) const;

    Controller m_controller;
    CallDisplayLayout m_layout;
    Content m_content = Content::NotOneRecording;
    bool m_helpLines = true;
    double m_pulse = 0.0;
    QVariantAnimation *m_pulseAnimation = nullptr;
    int m_lastPainted = 0;
};

} // namespace tessivar
