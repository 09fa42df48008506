#include "mainwindow/ui/SidebarView.h"

#include "mainwindow/SidebarTreeModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tessivar {

namespace {

// Draws the group's name and, for groups that count sessions, a rounded badge with the
// count. Top-level groups are drawn as small-caps section titles.
class GroupDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.parent().isValid()) {
            option->font.setBold(true);
            option->font.setPointSizeF(option->font.pointSizeF() * 0.92);
            option->font.setLetterSpacing(QFont::PercentageSpacing, 106);
            if (!(option->state & QStyle::State_Selected))
                option->palette.setColor(QPalette::Text,
                                         option->palette.color(QPalette::PlaceholderText));
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString count = badgeText(index);
        QStyleOptionViewItem textOption(option);
        QRect badge;
        if (!count.isEmpty()) {
            const QFontMetrics metrics(option.font);
            const int width = std::max(metrics.horizontalAdvance(count) + 12, 22);
            const int height = metrics.height() + 2;
            badge = QRect(option.rect.right() - width - 6,
                          option.rect.center().y() - height / 2, width, height);
            textOption.rect.setRight(badge.left() - 4);
        }
        QStyledItemDelegate::paint(painter, textOption, index);
        if (badge.isNull())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        QColor fill = option.palette.color(QPalette::Mid);
        QColor text = option.palette.color(QPalette::Base);
        if (selected) {
            fill = option.palette.color(QPalette::HighlightedText);
            text = option.palette.color(QPalette::Highlight);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(badge, Qt::AlignCenter, count);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 8));
        return size;
    }

private:
    static QString badgeText(const QModelIndex &index)
    {
        // Folders and section titles count nothing of their own.
        if (!index.parent().isValid() && index.row() != 0)
            return {};
        if (index.data(SidebarTreeModel::IsFolderRole).toBool())
            return {};
        const QVariant count = index.data(SidebarTreeModel::SessionCountRole);
        return count.isValid() ? QString::number(count.toLongLong()) : QString();
    }
};

} // namespace

SidebarView::SidebarView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("groupView"));
    setHeaderHidden(true);
    setItemDelegate(new GroupDelegate(this));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(14);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette sidebar = palette();
    sidebar.setColor(QPalette::Base, sidebar.color(QPalette::Window));
    setPalette(sidebar);
}

void SidebarView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &SidebarView::expandTopLevel);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SidebarView::expandTopLevel);
    }
    expandTopLevel();
}

void SidebarView::expandTopLevel()
{
    if (!model())
        return;
    // The section titles stay open; deeper folders keep the user's choice.
    for (int row = 0; row < model()->rowCount(); ++row)
        expand(model()->index(row, 0));
}

} // namespace tessivar
