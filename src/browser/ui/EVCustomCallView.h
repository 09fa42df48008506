#pragma once

#include "browser/CallDisplayLayout.h"
#include "browser/CallViewKeys.h"
#include "browser/RecordingFlags.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>

class QVariantAnimation;

namespace tessivar {

// The call browser's call display: the calls of the shown recording one after another on
// a virtual width that scrolls, drawn from their stored points at the current scales, and
// only those in view. Back to front: the selection frame, species labels, interval labels,
// the frequency axis (grid, help lines, kHz labels, 5 ms bar, flag buttons; kept over the
// visible part), the calls, the "No calls found" box, the key-info panel and the frequency
// read-out under the pointer. Keys and flag clicks go to its controller as requests.
// Owned by the browser; GUI thread.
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
        std::function<void(CallViewKeys::Request request, QKeyEvent *event)> request;
        std::function<void(RecordingFlags::Flag flag)> flagClicked;
    };
    using FlagState = RecordingFlags::State;
    using Flag = RecordingFlags::Flag;

    static constexpr int ReadOutShowMs = 500;
    static constexpr int ReadOutHideMs = 3500;

    explicit EVCustomCallView(QWidget *parent = nullptr);

    void setController(Controller controller) { m_controller = std::move(controller); }
    CallDisplayLayout &layout() { return m_layout; }
    const CallDisplayLayout &layout() const { return m_layout; }

    void setContent(Content content);
    Content content() const { return m_content; }
    void setHelpLines(bool on);
    bool helpLines() const { return m_helpLines; }

    // The flag buttons: opacity 1.0 with the flag's colour (all set), 0.6 in grey (none),
    // 0.5 with the flag's colour (some).
    void setFlagState(Flag flag, FlagState state);
    FlagState flagState(Flag flag) const { return m_flags[int(flag) - 1]; }
    // A button's frame in the view's viewport, and its text box (what a click hits).
    QRectF flagButtonRect(Flag flag) const;
    QRectF flagTextRect(Flag flag) const;

    // The key-info panel over the calls; the calls, axis and selection dim to 0.1 while it
    // shows.
    void setKeyInfo(bool shown, const QString &text);
    bool keyInfoShown() const { return m_keyInfoShown; }
    QString keyInfoText() const { return m_keyInfoText; }
    QRectF keyInfoRect() const;

    // The read-out under the pointer: shown after the pointer rested 0.5 s, hidden 3.5 s
    // after its last move.
    bool readOutVisible() const { return m_readOutVisible; }
    QString readOutText() const { return m_readOutText; }
    QRectF readOutRect() const { return m_readOutRect; }
    // "%.2f kHz" for a viewport y: 150 kHz at the top, 0 at the bottom.
    QString frequencyText(double y) const;

    // After the layout changed: scroll range and a repaint.
    void layoutChanged();
    // Scrolls the selected call (and 20 pixels right of it) into view and pulses its frame.
    void showSelection();
    // The display's x at the left edge of the view.
    int scrollX() const;

    // The whole display (every call, the axis across it, no selection) for image export:
    // `size` is layout().width() x the viewport's height.
    QSizeF displaySize() const;
    void paintWholeDisplay(QPainter &painter) const;

    // What one paint drew, for tests of the paint's reach.
    int lastPaintedCallCount() const { return m_lastPainted; }

    QSize sizeHint() const override { return {700, 330}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct PaintArea {
        double offset = 0.0; // display x at the left edge
        double width = 0.0;
        double height = 0.0;
        bool selection = true;
    };
    int paintDisplay(QPainter &painter, const PaintArea &area) const;
    void paintAxis(QPainter &painter, double width, double height) const;
    void paintCalls(QPainter &painter, int first, int last) const;
    void paintLabels(QPainter &painter, int first, int last) const;
    void paintOverlays(QPainter &painter) const;
    void mouseMovedTo(const QPointF &position);
    void hideReadOut();

    Controller m_controller;
    CallDisplayLayout m_layout;
    Content m_content = Content::NotOneRecording;
    bool m_helpLines = true;
    FlagState m_flags[3] = {FlagState::None, FlagState::None, FlagState::None};
    bool m_keyInfoShown = false;
    QString m_keyInfoText;
    double m_pulse = 0.0;
    QVariantAnimation *m_pulseAnimation = nullptr;
    QTimer m_readOutTimer;
    bool m_readOutVisible = false;
    QString m_readOutText;
    QRectF m_readOutRect;
    mutable int m_lastPainted = 0;
};

} // namespace tessivar
