#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace tessivar {

class ProgressRowModel;

// One row of the activity pane: the caption (greyed while idle), a determinate progress
// bar and a small button that is enabled only while the row's queue works. Shows what its
// ProgressRowModel says and follows its changes. Owned by the document window; GUI
// thread only.
class ProgressRowWidget : public QWidget {
    Q_OBJECT
public:
    // `buttonToolTip` empty: the row has no button.
    ProgressRowWidget(ProgressRowModel *model, const QString &buttonToolTip,
                      QWidget *parent = nullptr);

    QLabel *caption() const { return m_caption; }
    QProgressBar *indicator() const { return m_indicator; }
    QToolButton *button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

private:
    void update();

    QPointer<ProgressRowModel> m_model;
    QLabel *m_caption;
    QProgressBar *m_indicator;
    QToolButton *m_button = nullptr;
};

} // namespace tessivar
