/*
 * Draws the sidebar outline and handles its interaction. GroupDelegate styles each row from
 * SidebarTreeModel roles: title fonts, images from the view's imageNamed cache, and a count badge
 * sized by badgeWidth. SidebarView accepts drags only from its own window and turns Delete and
 * double-click edits into signals. It notes the selected group's ObjectId before a model reset and
 * reselects it in reset(). It writes the open groups to a SidebarExpansion when any row opens or
 * closes. restoreExpansion reapplies them after resets, row insertions, a new model or a new
 * store. m_restoring keeps the expansions made while restoring from being stored back.
 */
#include "mainwindow/sidebar/ui/SidebarView.h"

#include "mainwindow/tables/SessionTableDrag.h"
#include "mainwindow/sidebar/SidebarExpansion.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "store/ObjectId.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace tessivar {

namespace {

// The country flags of the system's flag collection, by lower-case ISO code.
const QString CountryFlagFolder = QStringLiteral("/usr/share/flags/countries/16x11/");

// Draws the group's image and name and, for groups that count sessions, a badge with the
// count. Top-level groups are drawn as small-caps section titles.
class GroupDelegate : public QStyledItemDelegate {
public:
    // The view, which is also the delegate's parent, is kept so images come from its shared cache
    // through imageNamed.
    explicit GroupDelegate(SidebarView *view) : QStyledItemDelegate(view), m_view(view) {}

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Section titles get a bold font at 0.92 of the normal size with 106% letter spacing, in
        // the placeholder colour. They return early and never get an image; an 11 point font, for
        // example, becomes about 10.1 points.
        if (index.data(SidebarTreeModel::IsHeaderRole).toBool()) {
            option->font.setBold(true);
            option->font.setPointSizeF(option->font.pointSizeF() * 0.92);
            option->font.setLetterSpacing(QFont::PercentageSpacing, 106);
            option->palette.setColor(QPalette::Text,
                                     option->palette.color(QPalette::PlaceholderText));
            return;
        }
        // A name that yields a null icon draws no decoration; any other image is drawn at 16 by
        // 16.
        const QIcon icon = m_view->imageNamed(
            index.data(SidebarTreeModel::ImageRole).toString());
        if (!icon.isNull()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = icon;
            option->decorationSize = QSize(16, 16);
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Section titles and counts of 0 or less give width 0, and so no badge.
        const qint64 count = badgeCount(index);
        const int width = SidebarView::badgeWidth(count);
        QStyleOptionViewItem textOption(option);
        QRect badge;
        if (width > 0) {
            // The badge sits 8 in from the row's right edge, centred vertically and nudged down by
            // 1. For a row whose right edge is 199 and a count of 12 (width 28), the badge spans x
            // 163 to 190 and the text ends at 159.
            badge = QRect(option.rect.right() - 8 - width,
                          option.rect.center().y() - SidebarView::BadgeHeight / 2 + 1, width,
                          SidebarView::BadgeHeight);
            // The name stops before the badge.
            textOption.rect.setRight(option.rect.right() - width - 12);
        }
        // The base paint draws the selection, image and name into the narrowed rect first, so the
        // badge is painted on top of it.
        QStyledItemDelegate::paint(painter, textOption, index);
        if (badge.isNull())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // On a selected row the badge takes the highlight colours the other way round, so it
        // stands out against the selection.
        const bool selected = option.state & QStyle::State_Selected;
        QColor fill(0x8e, 0x96, 0xa4);
        QColor text(Qt::white);
        if (selected) {
            fill = option.palette.color(QPalette::HighlightedText);
            text = option.palette.color(QPalette::Highlight);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        // A corner radius of half the height gives the badge fully round ends.
        painter->drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        QFont font = option.font;
        font.setBold(true);
        font.setPixelSize(11);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(badge, Qt::AlignCenter, QString::number(count));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only IsLeafRole decides the height: leaves get LeafRowHeight, and every other row,
        // section titles included, gets FolderRowHeight. The width stays the base class's.
        size.setHeight(index.data(SidebarTreeModel::IsLeafRole).toBool()
                           ? SidebarView::LeafRowHeight
                           : SidebarView::FolderRowHeight);
        return size;
    }

private:
    static qint64 badgeCount(const QModelIndex &index)
    {
        // Section titles count nothing.
        if (index.data(SidebarTreeModel::IsHeaderRole).toBool())
            return 0;
        return index.data(SidebarTreeModel::SessionCountRole).toLongLong();
    }

    SidebarView *m_view;
};

} // namespace

// Drops are carried out by the model through canDropMimeData and dropMimeData. Renaming starts on
// the platform edit key or on a click on the row that is already selected.
SidebarView::SidebarView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("groupView"));
    setHeaderHidden(true);
    setItemDelegate(new GroupDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setIndentation(14);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Painting the view's background in the window colour lets the sidebar blend into the window.
    QPalette sidebar = palette();
    sidebar.setColor(QPalette::Base, sidebar.color(QPalette::Window));
    setPalette(sidebar);
    // Opening or closing any row rewrites the whole set of open groups, not just that row.
    connect(this, &QTreeView::expanded, this, &SidebarView::storeExpansion);
    connect(this, &QTreeView::collapsed, this, &SidebarView::storeExpansion);
}

SidebarView::~SidebarView() = default;

int SidebarView::badgeWidth(qint64 count)
{
    // For example, 5 sessions give BadgeWidth and 1000 give WideBadgeWidth.
    if (count <= 0)
        return 0;
    return count > 999 ? WideBadgeWidth : BadgeWidth;
}

QIcon SidebarView::imageNamed(const QString &name) const
{
    if (name.isEmpty())
        return {};
    // Every result is cached by name, null icons included, so each non-empty name is resolved once
    // per view.
    if (const auto it = m_icons.constFind(name); it != m_icons.cend())
        return *it;
    QIcon icon;
    if (name.startsWith(QLatin1String("flag:"))) {
        // The text after the five-character "flag:" prefix is put into a bundled resource path.
        icon = QIcon(QStringLiteral(":/icons/flag%1.svg").arg(name.mid(5)));
    } else if (name.startsWith(QLatin1String("country:"))) {
        // The code after "country:" is lower-cased to match the file names. A code with no file on
        // disk falls back to the network image, which goes through this cache as well.
        const QString file = CountryFlagFolder + name.mid(8).toLower() + QStringLiteral(".png");
        if (QFile::exists(file))
            icon = QIcon(file);
        else
            icon = imageNamed(QStringLiteral("network"));
    } else if (name == QLatin1String("network")) {
        // The desktop theme's icon is used when the theme has one; otherwise the style's network
        // drive icon.
        icon = QIcon::fromTheme(QStringLiteral("network-workgroup"),
                                style()->standardIcon(QStyle::SP_DriveNetIcon));
    } else if (name == QLatin1String("action")) {
        icon = QIcon(QStringLiteral(":/icons/ActionIcon.svg"));
    } else {
        // Any other name is treated as the name of a bundled SVG.
        icon = QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
    }
    m_icons.insert(name, icon);
    return icon;
}

void SidebarView::setModel(QAbstractItemModel *model)
{
    // Drops every connection from the old model to this view, so its resets and insertions no
    // longer reach keepSelection or restoreExpansion.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(model);
    if (model) {
        // The selection is noted before a reset clears it. Expansion is reapplied after resets and
        // after inserted rows, since a new row may be one of the stored open groups.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                &SidebarView::keepSelection);
        connect(model, &QAbstractItemModel::modelReset, this, &SidebarView::restoreExpansion);
        connect(model, &QAbstractItemModel::rowsInserted, this,
                &SidebarView::restoreExpansion);
    }
    // Runs at once so that a new model shows its stored or default expansion right away.
    restoreExpansion();
}

void SidebarView::reset()
{
    QTreeView::reset();
    // Acts only when a group was noted before the reset and the reset left nothing selected.
    if (!selectionModel() || selectionModel()->hasSelection() || !m_keptSelection.isValid())
        return;
    // The group that was selected, found again in the new tree; quietly, since the
    // selection chain already holds it as selected.
    QList<QModelIndex> pending{QModelIndex()};
    // Walks the whole tree breadth first for the row whose ObjectIdRole equals the kept id; the
    // first match ends the walk.
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex at = model()->index(row, 0, parent);
            if (at.data(SidebarTreeModel::ObjectIdRole).value<ObjectId>() == m_keptSelection) {
                // The blocker stops selection-model signals, so no listener reacts to the
                // reselection. The view itself hears nothing either, so the viewport is repainted
                // by hand.
                const QSignalBlocker quiet(selectionModel());
                selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
                viewport()->update();
                return;
            }
            pending << at;
        }
    }
}

void SidebarView::keepSelection()
{
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    // Only the first selected index is kept, since the view allows a single selection. An empty
    // selection stores an invalid id, which reset() then ignores.
    m_keptSelection = selected.isEmpty()
                          ? ObjectId()
                          : selected.first().data(SidebarTreeModel::ObjectIdRole).value<ObjectId>();
}

void SidebarView::setExpansionStore(SidebarExpansion *store)
{
    // Reapplies at once so a newly attached store shapes the current tree; a null store falls back
    // to opening the top level.
    m_expansion = store;
    restoreExpansion();
}

QStringList SidebarView::expandedGroups() const
{
    QStringList uris;
    if (!model())
        return uris;
    // Only open rows are descended into, so a group left open under a closed parent is never
    // listed.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex at = model()->index(row, 0, parent);
            if (!isExpanded(at))
                continue;
            const auto id = at.data(SidebarTreeModel::ObjectIdRole).value<ObjectId>();
            // A group never saved has no lasting name yet.
            if (id.isValid() && !id.isTemporary())
                uris << id.uri().toString();
            // An open row whose id is temporary is still walked, so its saved children can still
            // be listed.
            pending << at;
        }
    }
    return uris;
}

void SidebarView::storeExpansion()
{
    // Skips the expand and collapse signals that restoreExpansion itself causes, and does nothing
    // without a store.
    if (m_restoring || !m_expansion)
        return;
    m_expansion->setExpandedGroups(expandedGroups());
}

void SidebarView::restoreExpansion()
{
    if (!model())
        return;
    m_restoring = true;
    // On this path nothing is collapsed first, so rows opened earlier stay open.
    if (!m_expansion || !m_expansion->isStored()) {
        // The section titles start open; deeper folders keep the user's choice.
        for (int row = 0; row < model()->rowCount(); ++row)
            expand(model()->index(row, 0));
    } else {
        // Otherwise the tree is collapsed and reopened from the stored URIs. Children are only
        // visited under rows that opened, so a stored group whose parent is not stored stays
        // closed.
        collapseAll();
        const QStringList stored = m_expansion->expandedGroups();
        const QSet<QString> open(stored.cbegin(), stored.cend());
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < model()->rowCount(parent); ++row) {
                const QModelIndex at = model()->index(row, 0, parent);
                const auto id = at.data(SidebarTreeModel::ObjectIdRole).value<ObjectId>();
                if (open.contains(id.uri().toString())) {
                    expand(at);
                    pending << at;
                }
            }
        }
    }
    // Cleared only after every expand, so none of the expansions above are written back to the
    // store.
    m_restoring = false;
}

QItemSelectionModel::SelectionFlags SidebarView::selectionCommand(const QModelIndex &index,
                                                                 const QEvent *event) const
{
    // Section titles can't be selected by click or key; every other row uses the base behaviour.
    if (index.data(SidebarTreeModel::IsHeaderRole).toBool())
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void SidebarView::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace belong to the view unless a rename editor is open, where they edit the
    // text. With nothing selected the view beeps instead of emitting deleteRequested.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && state() != QAbstractItemView::EditingState) {
        if (selectionModel() && selectionModel()->hasSelection())
            Q_EMIT deleteRequested();
        else
            QApplication::beep();
        // The event is accepted in both cases, so the keys never reach the parent widget.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void SidebarView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Saved filters and what lies under PROJECTS; not the section titles themselves.
    const QModelIndex row = indexAt(event->position().toPoint());
    // An editable row is a filter or a project below the top level. A click on empty space gives
    // an invalid index and falls through to the base class.
    const bool editable = row.parent().isValid()
                          && (row.data(SidebarTreeModel::IsFilterRole).toBool()
                              || row.data(SidebarTreeModel::IsProjectRole).toBool());
    if (editable && event->button() == Qt::LeftButton && selectionModel()
        && selectionModel()->isSelected(row)) {
        // Stops the rename that the first click on the selected row has scheduled.
        (void)edit(row, QAbstractItemView::DoubleClicked, event);
        Q_EMIT editRequested();
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void SidebarView::startDrag(Qt::DropActions)
{
    // The model moves the group itself; no rows are removed after the drag.
    const QModelIndexList selected = selectedIndexes();
    // The model decides what the drag carries. A null payload, such as a selection with nothing
    // draggable, starts no drag.
    QMimeData *mime = model() ? model()->mimeData(selected) : nullptr;
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // Only a move is offered, whatever actions were passed in, matching the model's
    // supportedDragActions. exec blocks until the drop ends, and its result is not read.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool SidebarView::fromThisWindow(const QDropEvent *event) const
{
    // A drag from another application has no source widget, so it counts as foreign.
    const auto *source = qobject_cast<const QWidget *>(event->source());
    return source && source->window() == window();
}

void SidebarView::dragEnterEvent(QDragEnterEvent *event)
{
    // The same window check runs at enter, move and drop, so a foreign drag is refused at every
    // stage.
    if (!fromThisWindow(event)) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void SidebarView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!fromThisWindow(event)) {
        event->ignore();
        return;
    }
    // The base class asks the model's canDropMimeData first. Only an accepted session drag whose
    // source allows linking is switched to a link.
    QTreeView::dragMoveEvent(event);
    // Sessions dropped on a group are linked to it, not moved out of their table.
    if (event->isAccepted() && event->mimeData()->hasFormat(SessionTableDrag::MimeType)
        && (event->possibleActions() & Qt::LinkAction))
        event->setDropAction(Qt::LinkAction);
}

void SidebarView::dropEvent(QDropEvent *event)
{
    if (!fromThisWindow(event)) {
        event->ignore();
        return;
    }
    QTreeView::dropEvent(event);
}

} // namespace tessivar
