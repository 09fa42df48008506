#pragma once

#include "taxa/IDTreeLayout.h"

#include <QWidget>

namespace tessivar {

// The identification tree of the species tree window and, as its child, the pie overlay
// laid over it. Both paint the scene the window lays out for the view's size; the overlay
// is one widget for the window's life, shown or hidden with the pies. GUI thread.
class IDTreeView : public QWidget {
    Q_OBJECT
public:
    explicit IDTreeView(QWidget *parent = nullptr);

    void setScene(IDTreeScene scene);
    const IDTreeScene &scene() const { return m_scene; }
    QWidget *pieView() const { return m_pieView; }
    // Shows the overlay at the view's size, or hides it.
    void setPiesShown(bool shown);

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    IDTreeScene m_scene;
    QWidget *m_pieView = nullptr;
};

} // namespace tessivar
