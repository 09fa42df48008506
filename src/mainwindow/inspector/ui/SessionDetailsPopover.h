#pragma once

#include <QPointer>
#include <QWidget>

namespace tessivar {

// The frameless pop-over that shows the session inspector beside the session table: a
// top strip to drag it off into its own window, and the inspector below. Escape or a
// click outside closes it, except while it is kept open (its panel or alert is up, or a
// modal window is). Not a Qt::Popup, which would close as soon as a panel opens. Owned by
// SessionDetailsController; GUI thread only.
class SessionDetailsPopover : public QWidget {
    Q_OBJECT
public:
    explicit SessionDetailsPopover(QWidget *parent = nullptr);
    ~SessionDetailsPopover() override;

    // Takes `content` (the inspector) as its contents; the previous contents are
    // deleted later.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // Shows the pop-over with its left edge at `anchor` (global), vertically centred on
    // it, kept on the anchor's screen.
    void showAt(const QPoint &anchor);
    // Nested: open while any caller keeps it open.
    void setKeepOpen(bool keep);
    bool isKeptOpen() const { return m_keepOpen > 0; }
    QWidget *detachStrip() const { return m_strip; }

    // How far the strip must be dragged before the pop-over detaches (px).
    static constexpr int DetachDistance = 12;

Q_SIGNALS:
    void aboutToShow();
    void closed();
    // The strip was dragged off; `globalPos` is where the pointer is.
    void detachRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool contains(const QWidget *widget) const;

    QWidget *m_strip;
    QPointer<QWidget> m_content;
    QPoint m_pressAt;
    bool m_pressed = false;
    int m_keepOpen = 0;
};

} // namespace tessivar
