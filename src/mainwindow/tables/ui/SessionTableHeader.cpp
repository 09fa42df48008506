/*
 * Replaces the session table's column header with one painted bar that opens a sort menu on a left
 * click. The menu holds one checkable action per sortItems entry plus Ascending and Descending;
 * triggering either updates m_item or m_ascending, refreshes the checks and emits sortRequested
 * with descriptors from SessionTableModel::sortDescriptorsForKey. showSortDescriptors goes the
 * other way, matching menu and title to an order set elsewhere without emitting. paintSection
 * draws the title, direction mark and chevron across the whole viewport width.
 */
#include "mainwindow/tables/ui/SessionTableHeader.h"

#include "mainwindow/tables/SessionTableModel.h"

#include <QActionGroup>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace tessivar {

// The order fixes the menu numbering: entry i + 1 is element i, and each key is the model key path
// passed to sortDescriptorsForKey.
QList<SessionTableHeader::SortItem> SessionTableHeader::sortItems()
{
    return {
        {tr("Sort by Sampledate"), QStringLiteral("sampledate")},
        {tr("Sort by Filecode"), QStringLiteral("filecode")},
        {tr("Sort by Location"), QStringLiteral("myLocation.locationName")},
        {tr("Sort by Project"), QStringLiteral("project")},
        {tr("Sort by last changed"), QStringLiteral("changedate")},
        {tr("Sort by recordings count"), QStringLiteral("recordingsCount")},
        {tr("Sort by flag"), QStringLiteral("flagged")},
    };
}

SessionTableHeader::SessionTableHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_menu(new QMenu(this))
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(true);

    const QList<SortItem> items = sortItems();
    for (int i = 0; i < items.size(); ++i) {
        QAction *action = m_menu->addAction(items.at(i).title);
        action->setCheckable(true);
        // Captures the 1-based number, so the first action chooses item 1.
        connect(action, &QAction::triggered, this, [this, i] { chooseItem(i + 1); });
        m_itemActions << action;
    }
    m_menu->addSeparator();
    m_ascendingAction = m_menu->addAction(tr("Ascending"));
    m_descendingAction = m_menu->addAction(tr("Descending"));
    m_ascendingAction->setCheckable(true);
    m_descendingAction->setCheckable(true);
    connect(m_ascendingAction, &QAction::triggered, this, [this] { chooseAscending(true); });
    connect(m_descendingAction, &QAction::triggered, this, [this] { chooseAscending(false); });
    // At start no entry is checked, since m_item is 0, and Ascending is checked.
    updateChecks();
}

QString SessionTableHeader::title() const
{
    // Any number out of range, including 0 before a choice, shows the generic title.
    if (m_item < 1 || m_item > m_itemActions.size())
        return tr("Sort Sessions");
    return m_itemActions.at(m_item - 1)->text();
}

QList<SortDescriptor> SessionTableHeader::sortDescriptors() const
{
    const QList<SortItem> items = sortItems();
    // With no choice yet the descriptors fall back to entry 1, so choosing a direction first sorts
    // by sampledate.
    const int item = m_item >= 1 && m_item <= items.size() ? m_item : 1;
    return SessionTableModel::sortDescriptorsForKey(items.at(item - 1).key, m_ascending);
}

void SessionTableHeader::chooseItem(int item)
{
    // Out-of-range numbers change nothing and emit no signal.
    if (item < 1 || item > m_itemActions.size())
        return;
    m_item = item;
    updateChecks();
    Q_EMIT sortRequested(sortDescriptors());
}

void SessionTableHeader::chooseAscending(bool ascending)
{
    // Unlike an entry, the direction flips the whole current order, second keys included.
    m_ascending = ascending;
    updateChecks();
    Q_EMIT sortRequested(sortDescriptors());
}

void SessionTableHeader::showSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    // An empty list keeps the current state; a first key not in sortItems leaves the entry
    // unchanged but still adopts its direction.
    if (descriptors.isEmpty())
        return;
    const QList<SortItem> items = sortItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).key == descriptors.first().keyPath) {
            m_item = i + 1;
            break;
        }
    }
    m_ascending = descriptors.first().ascending;
    updateChecks();
}

void SessionTableHeader::updateChecks()
{
    for (int i = 0; i < m_itemActions.size(); ++i)
        m_itemActions.at(i)->setChecked(i + 1 == m_item);
    m_ascendingAction->setChecked(m_ascending);
    m_descendingAction->setChecked(!m_ascending);
    // Repaints the header because its title and direction mark depend on this state.
    viewport()->update();
}

QSize SessionTableHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // At least one line of text plus 8 pixels of padding.
    size.setHeight(std::max(size.height(), fontMetrics().height() + 8));
    return size;
}

void SessionTableHeader::paintSection(QPainter *painter, const QRect &rect, int) const
{
    painter->save();
    // One header over the whole width, whatever section is asked for.
    const QRect all(0, rect.top(), viewport()->width(), rect.height());
    // The bottom pixel row is kept for the separator line drawn below.
    const QRect body = all.adjusted(0, 0, 0, -1);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, QColor::fromRgbF(0.9, 0.9, 0.9));
    painter->fillRect(body, gradient);
    // Darkened for as long as the menu is open.
    if (m_pressed)
        painter->fillRect(body, QColor::fromRgbF(0.0, 0.0, 0.0, 0.1));
    painter->fillRect(QRect(all.left(), all.bottom(), all.width(), 1),
                      QColor::fromRgbF(0.8, 0.8, 0.8));

    QFont font = painter->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    painter->setFont(font);
    painter->setPen(QColor(60, 60, 67));
    const QString arrow = m_ascending ? QStringLiteral("\u25b4") : QStringLiteral("\u25be");
    // The direction mark follows the title only after an entry has been chosen.
    const QString text = m_item > 0 ? title() + QStringLiteral("  ") + arrow : title();
    painter->drawText(body.adjusted(8, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The pull-down's chevron.
    painter->drawText(body.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("\u2304"));
    painter->restore();
}

void SessionTableHeader::mousePressEvent(QMouseEvent *event)
{
    // Other buttons keep QHeaderView's own handling.
    if (event->button() != Qt::LeftButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    viewport()->update();
    // exec blocks until the menu closes, so m_pressed covers the whole time the menu, placed at
    // the header's bottom-left, is shown.
    m_menu->exec(viewport()->mapToGlobal(QPoint(0, viewport()->height())));
    m_pressed = false;
    viewport()->update();
}

} // namespace tessivar
