/*
 * Shows an identification tree scene drawn by IDTreePainter::paintTree, with a child overlay that
 * draws the same scene's pies on top. The overlay starts hidden and passes mouse events through.
 * It takes the view's full rect when shown and again on each resize while visible. setScene
 * repaints both, and resized() tells the owner after each resize.
 */
#include "taxa/ui/IDTreeView.h"

#include "taxa/IDTreePainter.h"

#include <QPainter>

namespace tessivar {

namespace {

class PieOverlay : public QWidget {
public:
    PieOverlay(IDTreeView *tree) : QWidget(tree), m_tree(tree)
    {
        // Clicks go through to the tree widget underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("pieView"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        IDTreePainter::paintPies(painter, m_tree->scene());
    }

private:
    IDTreeView *m_tree;
};

} // namespace

IDTreeView::IDTreeView(QWidget *parent) : QWidget(parent), m_pieView(new PieOverlay(this))
{
    setObjectName(QStringLiteral("treeView"));
    setMinimumSize(320, 240);
    m_pieView->hide();
}

void IDTreeView::setScene(IDTreeScene scene)
{
    m_scene = std::move(scene);
    update();
    // A hidden overlay is not repainted here; setPiesShown updates it when it is shown.
    if (m_pieView->isVisible())
        m_pieView->update();
}

void IDTreeView::setPiesShown(bool shown)
{
    if (shown) {
        m_pieView->setGeometry(rect());
        m_pieView->show();
        m_pieView->update();
    } else {
        m_pieView->hide();
    }
}

void IDTreeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    IDTreePainter::paintTree(painter, m_scene);
}

void IDTreeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_pieView->isVisible())
        m_pieView->setGeometry(rect());
    // Emitted after the overlay's geometry has been updated, so listeners see both widgets at the
    // new size.
    Q_EMIT resized();
}

} // namespace tessivar
